/*
 * Writes text and boxes straight into the device's back buffer, and steps the fades that front-end
 * screens share. BeginText opens the layer; TextOut, ShadeRect and FillRect return at once unless
 * it is open. The font is loaded on first need if InitTextLayer has not been called. Both fades
 * count their frames in FadeCount, which must be 0 when one starts, and change ScreenPhase on
 * their last frame.
 */
#include "screens/TextLayer.h"

#include <algorithm>
#include <cstdio>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "screens/MenuInput.h"
#include "types/GameState.h"

uint32_t TextColour = 0;
void (*OnTextOut)(int x, int y, const char* utf8) = nullptr;

namespace {

TFont Face;
bool FaceTried = false;
bool TextOpen = false;

// Fifteen steps of 0x11 (17) make exactly 255, so a fade ends at full or at zero without clamping.
constexpr int FadeRisingFrames = 15;
constexpr int FadeBlackFrames = 2;
constexpr uint32_t AlphaStep = 0x11000000u;
constexpr uint32_t GreyStep = 0x111111u;

// InitTextLayer sets the flag before it loads, so a failed search is neither repeated nor reported
// again on later frames.
void EnsureFace() {
  if (FaceTried) return;
  if (!InitTextLayer()) {
    std::fprintf(stderr, "kerblam: no Japanese font found (install fonts-ipafont-gothic); text is not shown\n");
  }
}

// Quads become white with the fade's alpha; colours keep their RGB and take it as alpha.
void DriveTargets(const TFadeTargets& extra, uint32_t alpha) {
  for (TQuad* q : extra.Quads) {
    if (!q) continue;
    for (TQuadVertex& v : q->V) v.diffuse = (alpha << 24) | 0x00FFFFFFu;
  }
  for (uint32_t* c : extra.Colours) {
    if (c) *c = (*c & 0x00FFFFFFu) | (alpha << 24);
  }
}

// The text colour's order, 0x00BBGGRR, to the back buffer's 0x00RRGGBB.
uint32_t BufferRgb(uint32_t colour) {
  // 0x0040E0FF becomes 0x00FFE040: red and blue change places, green stays.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void SetLogoDiffuse(uint32_t diffuse) {
  for (TQuadVertex& v : LogoQuad.V) v.diffuse = diffuse;
}

}  // namespace

bool InitTextLayer(const TFontRequest& request) {
  FaceTried = true;
  return Face.Init(request);
}

const TFont* TextFont() {
  EnsureFace();
  return Face.Ready() ? &Face : nullptr;
}

void BeginText() {
  EnsureFace();
  // A missing face does not close the layer: boxes are still drawn and OnTextOut is still told.
  TextOpen = DX != nullptr && !DX->Discarding();
}

void TextOut(int x, int y, const char* utf8) {
  if (!TextOpen || DX == nullptr || utf8 == nullptr) return;
  if (OnTextOut != nullptr) OnTextOut(x, y, utf8);
  Face.Draw(DX->BackBuffer(), TDevice::Width, TDevice::Height, x, y, utf8, BufferRgb(TextColour));
}

void EndText() { TextOpen = false; }

int TextWidth(const char* utf8) {
  EnsureFace();
  return utf8 == nullptr || !Face.Ready() ? 0 : Face.TextWidth(utf8);
}

// The box is clipped to the buffer, so its corners may lie outside. The mask drops the bits that
// the shift carries in from the neighbouring channel: 0xFF8040 becomes 0x3F2010.
void ShadeRect(int x0, int y0, int x1, int y1) {
  if (!TextOpen || DX == nullptr) return;
  uint32_t* pixels = DX->BackBuffer();
  for (int y = std::max(y0, 0); y < std::min(y1, TDevice::Height); ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * TDevice::Width;
    for (int x = std::max(x0, 0); x < std::min(x1, TDevice::Width); ++x) {
      // A quarter of the brightness: text stays readable over any part of the field.
      row[x] = (row[x] & 0xFF000000u) | ((row[x] >> 2) & 0x003F3F3Fu);
    }
  }
}

void FillRect(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (!TextOpen || DX == nullptr) return;
  const uint32_t rgb = BufferRgb(colour);
  uint32_t* pixels = DX->BackBuffer();
  for (int y = std::max(y0, 0); y < std::min(y1, TDevice::Height); ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * TDevice::Width;
    for (int x = std::max(x0, 0); x < std::min(x1, TDevice::Width); ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
  }
}

// At step 8 the logo's alpha is 0x88, the text is 0x888888 and the extra targets' alpha is 136,
// all the same level.
void FadeInStep(const TFadeTargets& extra, const std::function<void()>& complete) {
  KeepMenuPresses();
  if (FadeCount < FadeRisingFrames) {
    ++FadeCount;
    const uint32_t n = static_cast<uint32_t>(FadeCount);
    SetLogoDiffuse(0x00FFFFFFu + n * AlphaStep);
    TextColour = n * GreyStep;
    DriveTargets(extra, 17 * n);
    return;
  }
  // The completing frame is drawn at full brightness; the logo keeps alpha 255.
  TextColour = 0xFFFFFF;
  FadeCount = 0;
  if (complete) complete();
  ++ScreenPhase;
}

// FadeCount runs on through the black frames, up to 17, and the 18th call leaves.
void FadeOutStep(const TFadeTargets& extra, const std::function<void()>& leave) {
  KeepMenuPresses();
  if (FadeCount < FadeRisingFrames) {
    ++FadeCount;
    const uint32_t n = static_cast<uint32_t>(FadeCount);
    SetLogoDiffuse(0xFFFFFFFFu - n * AlphaStep);
    TextColour = 0xFFFFFF - n * GreyStep;
    DriveTargets(extra, 255 - 17 * n);
    return;
  }
  TextColour = 0;
  if (FadeCount < FadeRisingFrames + FadeBlackFrames) {
    ++FadeCount;
    DriveTargets(extra, 0);
    return;
  }
  // The leaving frame is still drawn, black; the next scene starts at its own step 0.
  FadeCount = 0;
  // Set before `leave` runs, so that a `leave` which picks another step has the last word.
  ScreenPhase = 0;
  if (leave) leave();
}

void DrawLogoScene() {
  if (DX == nullptr) return;
  DX->BeginScene();
  DX->SetTexture(0, TexLogo);
  DrawQuad(*DX, LogoQuad);
  DX->EndScene();
}
