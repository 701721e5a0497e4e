/*
 * Places a character's shadow, body and face around its position and picks their texture cells.
 * The helpers write one coordinate of all four vertices, in the order top left, top right, bottom
 * left, bottom right. UpdatePlayerQuads goes through MovePlayerQuads, so both place the quads
 * alike.
 */
#include "common/PlayerQuads.h"

namespace {

void SetQuadX(TQuad& q, float left, float right) {
  q.V[0].x = left;
  q.V[1].x = right;
  q.V[2].x = left;
  q.V[3].x = right;
}

void SetQuadY(TQuad& q, float top, float bottom) {
  q.V[0].y = top;
  q.V[1].y = top;
  q.V[2].y = bottom;
  q.V[3].y = bottom;
}

void SetQuadU(TQuad& q, int uL, int uR) {
  q.V[0].tu = Texel(uL);
  q.V[1].tu = Texel(uR);
  q.V[2].tu = Texel(uL);
  q.V[3].tu = Texel(uR);
}

void SetQuadV(TQuad& q, int vT, int vB) {
  q.V[0].tv = Texel(vT);
  q.V[1].tv = Texel(vT);
  q.V[2].tv = Texel(vB);
  q.V[3].tv = Texel(vB);
}

}  // namespace

void MovePlayerQuads(TPlayer& p) {
  const float left = static_cast<float>(p.X - 16);
  const float right = static_cast<float>(p.X + 16);
  SetQuadX(p.ShadowQuad, left, right);
  SetQuadX(p.BodyQuad, left, right);
  SetQuadX(p.FaceQuad, left, right);

  // Each quad is 32 pixels high. The face ends at Y - 11 and the body starts at Y - 28, so they
  // overlap by 17 pixels.
  SetQuadY(p.ShadowQuad, static_cast<float>(p.Y - 20), static_cast<float>(p.Y + 12));
  SetQuadY(p.BodyQuad, static_cast<float>(p.Y - 28), static_cast<float>(p.Y + 4));
  SetQuadY(p.FaceQuad, static_cast<float>(p.Y - 43), static_cast<float>(p.Y - 11));
}

void UpdatePlayerQuads(TPlayer& p) {
  MovePlayerQuads(p);

  // Texture rows and columns are plain products, never table lookups, so a facing or
  // body type from a faulty peer only picks an odd picture.
  const int row = p.Facing * 32;
  // Facing 2 gives rows 64 to 96.
  SetQuadV(p.BodyQuad, row, row + 32);
  SetQuadV(p.FaceQuad, row, row + 32);
  const int col = p.BodyType * 32;
  SetQuadU(p.FaceQuad, col, col + 32);
}

// The shadow keeps its own colour.
void ApplyPlayerColour(TPlayer& p) {
  for (TQuadVertex& v : p.FaceQuad.V) v.diffuse = p.Colour;
  for (TQuadVertex& v : p.BodyQuad.V) v.diffuse = p.Colour;
}
