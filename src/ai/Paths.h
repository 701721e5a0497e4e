// Where a character can walk in time: the earliest frame at which it can stand on each
// cell's centre, walking the corridors the rules let it walk and never being on a cell
// in a frame in which a blast hits it there.
#pragma once

#include <array>
#include <cstdint>

#include "ai/DangerMap.h"

// A character walks 4 pixels a frame: 8 frames from one cell's centre to the next.
constexpr int FramesPerCell = 8;
constexpr int16_t Unreached = -1;

struct TPathSearch {
  int32_t Start = 0;
  // The frame of arrival on each cell's centre (Unreached: cannot get there in time),
  // the frame in which the step onto it began, and the cell it was entered from (-1 at
  // the start).
  std::array<int16_t, FieldCells> Arrive{};
  std::array<int16_t, FieldCells> Depart{};
  std::array<int16_t, FieldCells> From{};
  // Cells other than the start found to stay on, in the order of arrival.
  int Shelters = 0;

  bool Reached(int32_t cell) const { return Arrive[static_cast<std::size_t>(cell)] != Unreached; }
  // The cell after the start on the way to `goal` (the start itself if goal is it).
  int32_t FirstStep(int32_t goal) const;
  // Steps from the start to `goal`.
  int Steps(int32_t goal) const;
};

// For a character whose centre is (x, y) at the end of frame t0 and whose buttons act
// from frame t0 + 1: bombs and blocks bar the way (the cell it stands on does not), a
// step from cell to cell takes 8 frames, and it may wait on a cell while the cell is not
// hit. Searches no further than `limit` frames. `slack` frames more on each side of
// every stay are kept clear of blasts, for an input that acts a frame late. With
// `enoughShelters` above 0 the search ends once it has found that many cells other than
// the start to stay on (so only those, and the cells on the way, are labelled).
void SearchPaths(TPathSearch& search, const TDangerMap& map, int32_t x, int32_t y, int t0, int limit, int slack,
                 int enoughShelters = 0);

// A cell on which a character that arrives in frame `arrive` can then stay, as far as
// the map looks ahead.
inline bool SafeToStay(const TDangerMap& map, int32_t cell, int arrive) {
  return map.FirstHit(cell, arrive) == NoDanger;
}

// The held direction button that walks from cell `from` to its neighbour `to`.
uint16_t DirectionButton(int32_t from, int32_t to);
