// What the title shows behind its menu: the arena, dimmed, with a few bombs going off
// in turn, as a loop of fixed frames (no rules run, nothing random).
#pragma once

#include <cstdint>

class TDevice;

// The frames of one loop of the scenery.
constexpr int32_t SceneryLoopFrames = 240;

// Draws frame `frame` of the loop (taken modulo the loop) inside an open 3D scene, its
// quads at `alpha` (0..255): the caller's fade and dimming in one.
void DrawTitleScenery(TDevice& dx, int32_t frame, uint32_t alpha);

// The blast piece (0 centre, 1 and 4 the middles, 2 3 5 6 the ends, -1 none) the
// scenery shows on a cell in a frame; the fixed plan of bombs, for tests.
int TitleSceneryBlastAt(int32_t frame, int col, int row);
