// The three quads that draw a character, following its position and looks.
// Shared by the battle and the setting screen's preview.
#pragma once

#include "types/Types.h"

// Screen positions of the shadow, body and face from X and Y; the v rows of body
// and face from Facing; the u columns of the face from BodyType. The walk column
// (u of the body) and all colours stay as they are.
void UpdatePlayerQuads(TPlayer& p);

// Only the screen positions of the three quads, from X and Y.
void MovePlayerQuads(TPlayer& p);

// Copies Colour into the diffuse of the face and body vertices.
void ApplyPlayerColour(TPlayer& p);
