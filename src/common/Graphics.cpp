/*
 * Holds the device and texture pointers the scenes share, and sets the device's starting state.
 * The texture names point into the caller's array, so that array must stay in place for as long as
 * anything draws.
 */
#include "common/Graphics.h"

#include "common/Quad.h"

TDevice* DX = nullptr;
TTexture* TexField = nullptr;
TTexture* TexItem = nullptr;
TTexture* TexBomb = nullptr;
TTexture* TexFace = nullptr;
TTexture* TexBody = nullptr;
TTexture* TexLogo = nullptr;
std::array<TTexture*, 6> TexFloor{};

void UseTextures(std::array<TTexture, 12>& textures) {
  TexField = &textures[0];
  TexItem = &textures[1];
  TexBomb = &textures[2];
  TexFace = &textures[3];
  TexBody = &textures[4];
  TexLogo = &textures[5];
  for (size_t k = 0; k < TexFloor.size(); ++k) TexFloor[k] = &textures[6 + k];
}

void SetInitialDeviceState(TDevice& device) {
  device.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
  device.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  // Colour comes from the texture alone, while alpha is texture times vertex alpha, so a vertex
  // can fade a sprite without tinting it. SetDrawMode later switches only the operation and relies
  // on the arguments set here.
  device.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG1);
  device.SetTextureStageState(0, d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
  device.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
  device.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
  device.SetRenderState(d3d::RS_COLORKEYENABLE, 1);
  device.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
  device.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
  device.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
  SetDrawMode(device, dmSprite);
}
