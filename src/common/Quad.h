// Vertex and draw-mode helpers: every picture reaches the device as one quad.
#pragma once

#include <cstdint>

#include "platform/Device.h"
#include "types/Types.h"

enum : uint16_t {
  dmBlendInvSrcAlpha = 0x0001,
  dmBlendDestAlpha = 0x0002,
  dmColorTexture = 0x0100,
  dmColorDiffuse = 0x0200,
  dmSprite = 0x0101,      // alpha-blended texture colour
  dmSilhouette = 0x0201,  // alpha-blended vertex colour: the first pass of a tinted sprite
};

void SetVertex(TQuadVertex& v, float x, float y, float z, float rhw, uint32_t diffuse, uint32_t specular,
               float tu, float tv);

// A quad from its screen rectangle and texel rectangle (texels over 255), one colour.
void SetRectQuad(TQuad& q, float left, float top, float right, float bottom, int uL, int vT, int uR, int vB,
                 uint32_t diffuse);
// Rewrites only the positions, or only the texture coordinates, of a quad.
void SetQuadRect(TQuad& q, float left, float top, float right, float bottom);
void SetQuadTexels(TQuad& q, int uL, int vT, int uR, int vB);
void SetQuadDiffuse(TQuad& q, uint32_t diffuse);

void SetDrawMode(TDevice& device, uint16_t flags);

// Sends one quad as a four-vertex triangle strip.
void DrawQuad(TDevice& device, const TQuad& q);
// The two-pass tinted sprite: the shape in the vertex colour, then the texture
// multiplied onto it. Leaves the source blend at SRCALPHA.
void DrawTintedSprite(TDevice& device, const TTexture* texture, const TQuad& q);
