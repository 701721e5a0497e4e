/*
 * Fills quads and sends them to the device. The vertices run top left, top right, bottom left,
 * bottom right, the order a triangle strip needs to cover the rectangle with two triangles. Draw
 * modes are device state that stays set until changed, so a routine that alters it has to put it
 * back.
 */
#include "common/Quad.h"

void SetVertex(TQuadVertex& v, float x, float y, float z, float rhw, uint32_t diffuse, uint32_t specular,
               float tu, float tv) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.rhw = rhw;
  v.diffuse = diffuse;
  v.specular = specular;
  v.tu = tu;
  v.tv = tv;
}

void SetRectQuad(TQuad& q, float left, float top, float right, float bottom, int uL, int vT, int uR, int vB,
                 uint32_t diffuse) {
  SetVertex(q.V[0], left, top, QuadZ, QuadRhw, diffuse, 0, Texel(uL), Texel(vT));
  SetVertex(q.V[1], right, top, QuadZ, QuadRhw, diffuse, 0, Texel(uR), Texel(vT));
  SetVertex(q.V[2], left, bottom, QuadZ, QuadRhw, diffuse, 0, Texel(uL), Texel(vB));
  SetVertex(q.V[3], right, bottom, QuadZ, QuadRhw, diffuse, 0, Texel(uR), Texel(vB));
}

void SetQuadRect(TQuad& q, float left, float top, float right, float bottom) {
  q.V[0].x = left;
  q.V[0].y = top;
  q.V[1].x = right;
  q.V[1].y = top;
  q.V[2].x = left;
  q.V[2].y = bottom;
  q.V[3].x = right;
  q.V[3].y = bottom;
}

void SetQuadTexels(TQuad& q, int uL, int vT, int uR, int vB) {
  q.V[0].tu = Texel(uL);
  q.V[0].tv = Texel(vT);
  q.V[1].tu = Texel(uR);
  q.V[1].tv = Texel(vT);
  q.V[2].tu = Texel(uL);
  q.V[2].tv = Texel(vB);
  q.V[3].tu = Texel(uR);
  q.V[3].tv = Texel(vB);
}

void SetQuadDiffuse(TQuad& q, uint32_t diffuse) {
  for (TQuadVertex& v : q.V) v.diffuse = diffuse;
}

// In each group the first flag that matches wins, and a group without a flag gets BLEND_ZERO or
// TOP_DISABLE, not the previous setting. The source blend is left untouched.
void SetDrawMode(TDevice& device, uint16_t flags) {
  if (flags & dmBlendInvSrcAlpha) {
    device.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
  } else if (flags & dmBlendDestAlpha) {
    device.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_DESTALPHA);
  } else {
    device.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ZERO);
  }
  if (flags & dmColorTexture) {
    device.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG1);
  } else if (flags & dmColorDiffuse) {
    device.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
  } else {
    device.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_DISABLE);
  }
}

void DrawQuad(TDevice& device, const TQuad& q) {
  // The vertices are handed over as they lie in memory, so the two structures must agree in field
  // order as well as in size.
  static_assert(sizeof(TQuadVertex) == sizeof(TTLVertex));
  device.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, q.V, 4, 0);
}

void DrawTintedSprite(TDevice& device, const TTexture* texture, const TQuad& q) {
  SetDrawMode(device, dmSilhouette);
  device.SetTexture(0, texture);
  DrawQuad(device, q);
  SetDrawMode(device, dmSprite);
  // The second pass multiplies the texture by what the first one left: where alpha is full, a
  // vertex colour of 0.8 and a texel of 0.5 give 0.4. This has to follow SetDrawMode, which sets
  // the rest of the sprite state.
  device.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_DESTCOLOR);
  device.SetTexture(0, texture);
  DrawQuad(device, q);
  device.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
}
