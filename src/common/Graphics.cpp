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

void SetInitialDeviceState(TDevice& device) {
  device.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
  device.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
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
