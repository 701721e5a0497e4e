/*
 * Fills the character records for a new player, a new round or the local user. SpawnPlayer and
 * RestartPlayers set the start values before the looks, because WriteLooks computes the quads from
 * X and Y. SetLocalPlayer gives no start cell, so LocalPlayer's quads are built around whatever
 * position it holds.
 */
#include "battle/Characters.h"

#include <cstring>

#include "common/PlayerQuads.h"
#include "common/Quad.h"

namespace {

void ClearRecord(TPlayer& p) {
  p = TPlayer{};
  // WriteLooks never writes the shadow quad, so its texels have to be set here.
  SetRectQuad(p.ShadowQuad, 0, 0, 32, 32, 96, 0, 128, 32, 0xFFFFFFFFu);
}

// Body and face around X, Y in the row-0 pictures, until the facing is applied.
void WriteLooks(TPlayer& p, uint8_t bodyType, uint32_t colour) {
  const float left = static_cast<float>(p.X - 16);
  const float right = static_cast<float>(p.X + 16);
  SetRectQuad(p.BodyQuad, left, static_cast<float>(p.Y - 28), right, static_cast<float>(p.Y + 4), 0, 0, 32, 32,
              colour);
  // Each body type has its own 32-texel face column: type 2 uses 64 to 96.
  const int u = bodyType * 32;
  SetRectQuad(p.FaceQuad, left, static_cast<float>(p.Y - 43), right, static_cast<float>(p.Y - 11), u, 0, u + 32,
              32, colour);
}

void StartRoundValues(TPlayer& p, const TCellPos& cell) {
  p.Facing = fcDown;
  p.StartCol = cell.Col;
  p.StartRow = cell.Row;
  // The centre of the cell: column 17 gives 560. The step functions need a remainder of 16 to let
  // a character turn.
  p.X = cell.Col * CellSize + 16;
  p.Y = cell.Row * CellSize + 16;
  p.BombCapacity = 2;
  p.BombsOut = 0;
  p.Power = 2;
  p.BombKind = 0;
}

}  // namespace

void ResetPlayers() {
  for (TPlayer& p : Players) ClearRecord(p);
}

void SpawnPlayer(uint8_t slot, const uint8_t* name, uint8_t bodyType, uint32_t colour) {
  if (slot >= MaxPlayers) return;
  TPlayer& p = Players[slot];
  // A null name leaves the slot's present name in place.
  if (name != nullptr) std::memcpy(p.Name, name, NameBytes);
  p.BodyType = bodyType;
  p.Colour = colour;
  StartRoundValues(p, StartCells[slot]);
  WriteLooks(p, bodyType, colour);
  p.State = psPlaying;
}

void RestartPlayers() {
  for (size_t s = 0; s < Players.size(); ++s) {
    TPlayer& p = Players[s];
    if (p.State == psEmpty) continue;
    StartRoundValues(p, RestartCells[s]);
    WriteLooks(p, p.BodyType, p.Colour);
    // The dying, ghosts and those already out all return to play here.
    if (p.State != psSitOut) p.State = psPlaying;
    UpdatePlayerQuads(p);
    ApplyPlayerColour(p);
  }
}

void SetLocalPlayer(const uint8_t* name, uint8_t bodyType, uint32_t colour) {
  TPlayer& p = LocalPlayer;
  std::memset(p.Name, 0, NameBytes);
  if (name != nullptr) {
    // A name that fills all NameBytes is stored without a closing zero.
    for (int i = 0; i < NameBytes && name[i] != 0; ++i) p.Name[i] = name[i];
  }
  p.State = psPlaying;
  p.BodyType = bodyType;
  p.Facing = fcDown;
  p.Colour = colour;
  WriteLooks(p, bodyType, colour);
}

void ClearLocalPlayer() { ClearRecord(LocalPlayer); }
