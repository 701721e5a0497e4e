/*
 * Shows a timed full-screen picture, painted in layers: the shaded battle, confetti, the band,
 * then the name and the score table, each over what came before. FramesLeft is the only clock:
 * StartCrowning sets it, StopCrowning clears it, and DrawCrowning both draws and counts down, so
 * it must be called exactly once a frame. The confetti keeps no state, as each piece's place
 * follows from its index and the frame number.
 */
#include "screens/Crowning.h"

#include <algorithm>
#include <string>

#include "common/Graphics.h"
#include "platform/Device.h"
#include "platform/Font.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

int FramesLeft = 0;
TFont NameFace;  // the champion's name, four times the screens' height
// Set before the face is loaded, so a failure is not retried every frame.
bool NameFaceTried = false;

constexpr int BandTop = 112, BandBottom = 200;

// Works on each channel with the fraction rounded down: a quarter of 0xFFD040 is 0x3F3410. num
// must not exceed den, or a channel could spill into the next.
uint32_t Scale(uint32_t rgb, int num, int den) {
  const uint32_t r = ((rgb >> 16) & 0xFF) * num / den, g = ((rgb >> 8) & 0xFF) * num / den, b = (rgb & 0xFF) * num / den;
  return (r << 16) | (g << 8) | b;
}

// x1 and y1 are exclusive. Clipping to the screen lets confetti start above the top or run past
// the right edge without writing outside the buffer.
void Fill(int x0, int y0, int x1, int y1, uint32_t rgb) {
  uint32_t* px = DX->BackBuffer();
  for (int y = std::max(y0, 0); y < std::min(y1, TDevice::Height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, TDevice::Width); ++x) {
      px[static_cast<size_t>(y) * TDevice::Width + x] = 0xFF000000u | rgb;
    }
  }
}

// 0x00BBGGRR, as the text layer takes it, to 0x00RRGGBB.
uint32_t Rgb(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

void CentredText(int y, const char* text) { TextOut((TDevice::Width - TextWidth(text)) / 2, y, text); }

void DrawName(const std::string& name, uint32_t rgb) {
  if (!NameFaceTried) {
    NameFaceTried = true;
    TFontRequest big;
    big.PixelHeight = 44;
    NameFace.Init(big);
  }
  if (!NameFace.Ready()) {  // no large face: the screens' own
    CentredText(144, name.c_str());
    return;
  }
  const int w = NameFace.TextWidth(name);
  const int x = (TDevice::Width - w) / 2, y = 134;
  // NameFace.Draw bypasses TextOut, so the hook is told of the name here.
  if (OnTextOut != nullptr) OnTextOut(x, y, name.c_str());
  NameFace.Draw(DX->BackBuffer(), TDevice::Width, TDevice::Height, x + 2, y + 2, name, 0x000000);
  NameFace.Draw(DX->BackBuffer(), TDevice::Width, TDevice::Height, x, y, name, rgb);
}

// Confetti in the champion's colour and gold, falling at their own speeds.
void DrawConfetti(int frame, uint32_t rgb) {
  for (int i = 0; i < 48; ++i) {
    // Scatters neighbouring pieces; the unsigned product wraps in a defined way, so a piece keeps
    // its column and speed in every frame.
    const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    const int x = static_cast<int>(h % 640u);
    const int speed = 2 + static_cast<int>((h >> 8) % 4u);
    // Runs from -20 to 499, then starts again above the top: piece 0 has h = 0 and speed 2, so it
    // is at -20 in frame 0 and at 180 in frame 100.
    const int y = (static_cast<int>((h >> 12) % 480u) + frame * speed) % 520 - 20;
    const int sway = ((frame + i * 7) / 6) % 2 == 0 ? 0 : 2;
    Fill(x + sway, y, x + sway + 5, y + 3, i % 3 == 0 ? 0xFFD040 : rgb);
  }
}

}  // namespace

void StartCrowning() { FramesLeft = CrowningFrames; }
void StopCrowning() { FramesLeft = 0; }
bool CrowningShown() { return FramesLeft > 0; }

void DrawCrowning(const TRoundOutcome& outcome, const int32_t wins[MaxPlayers]) {
  if (FramesLeft <= 0 || DX == nullptr || DX->Discarding()) {
    // Time passes even when nothing can be drawn, so discarded frames do not prolong the moment.
    if (FramesLeft > 0) --FramesLeft;
    return;
  }
  // Taken before the countdown, so it runs from 0 to 149.
  const int frame = CrowningFrames - FramesLeft;
  --FramesLeft;
  const uint32_t text = PlayerTextColour(outcome.WinnerColour);
  // The text layer and the back buffer order red and blue differently, so both forms are needed.
  const uint32_t rgb = Rgb(text);
  ShadeRect(0, 0, TDevice::Width, TDevice::Height);
  ShadeRect(0, 0, TDevice::Width, TDevice::Height);
  DrawConfetti(frame, rgb);
  // A quarter of the champion's colour, dark enough for the name in full colour to stand out.
  Fill(0, BandTop, TDevice::Width, BandBottom, Scale(rgb, 1, 4));
  Fill(0, BandTop, TDevice::Width, BandTop + 3, rgb);
  Fill(0, BandBottom - 3, TDevice::Width, BandBottom, rgb);
  TextColour = 0x40D0FF;  // gold
  CentredText(BandTop + 6, Tr("マッチ優勝"));
  DrawName(NameToUtf8(outcome.WinnerName), rgb);
  DrawScoreTable(wins);
  TextColour = 0xC0C0C0;
  CentredText(440, Tr("次のラウンドから新しいマッチ"));
}
