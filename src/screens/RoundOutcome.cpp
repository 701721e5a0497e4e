/*
 * Draws the texts shown between rounds: who won, the table of rounds won, and the labels of the
 * round buttons. Each part puts its shade down before its text and sets TextColour for itself,
 * without restoring it. The players' rows are read from the shared Players slots, and the
 * highlight and enabled state come from the round buttons' own code.
 */
#include "screens/RoundOutcome.h"

#include <algorithm>
#include <string>

#include "platform/Device.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "screens/RoundButtons.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

constexpr int WinnerLineY = 184;
constexpr int TableTop = 292;
constexpr int LabelTop = 268;
const char* const ButtonLabels[3] = {TrMark("参加する"), TrMark("今回は休む"), TrMark("抜ける")};
constexpr uint32_t HighlightColour = 0x40E0FF;  // 0x00BBGGRR, the title's yellow
constexpr int TableLeft = 160;
constexpr int TableRight = 480;
constexpr int RowHeight = 16;

void CentredText(int y, const std::string& text) {
  const int w = TextWidth(text.c_str());
  TextOut((TDevice::Width - w) / 2, y, text.c_str());
}

}  // namespace

// Adds the same amount to all three channels, which keeps the differences between them, then swaps
// red and blue for the text layer. For 0xFF402010 the brightest channel is 0x40, so 0x40 is added
// to each, giving red 0x80, green 0x60 and blue 0x50, returned as 0x00506080.
uint32_t PlayerTextColour(uint32_t argb) {
  uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // A dark colour is lifted until its brightest channel reaches 0x80.
  const uint32_t top = std::max({r, g, b});
  if (top < 0x80) {
    const uint32_t lift = 0x80 - top;
    r += lift;
    g += lift;
    b += lift;
  }
  return r | (g << 8) | (b << 16);
}

int32_t PlayersTakingPart() {
  int32_t n = 0;
  for (const TPlayer& p : Players) n += p.State == psPlaying;
  return n;
}

void DrawWinnerLine(const TRoundOutcome& outcome) {
  if (!outcome.Shown) return;
  std::string text;
  // Tested before the winner, because the survivor of a round played alone is not announced as
  // having won.
  if (outcome.Alone) {
    text = Tr("ひとりだけのラウンドでした");
    TextColour = 0xFFFFFF;
  } else if (outcome.Winner >= 0) {
    text = TrFill("%s の勝ち！", NameToUtf8(outcome.WinnerName));
    TextColour = PlayerTextColour(outcome.WinnerColour);
  } else {
    text = Tr("だれも残りませんでした");
    TextColour = 0xFFFFFF;
  }
  const int w = TextWidth(text.c_str());
  ShadeRect((TDevice::Width - w) / 2 - 12, WinnerLineY - 4, (TDevice::Width + w) / 2 + 12, WinnerLineY + 20);
  CentredText(WinnerLineY, text);
}

void DrawScoreTable(const int32_t wins[MaxPlayers], bool lastRoundAlone) {
  int rows = 0;
  // The rows are counted first because the shade must be drawn, at its full height, before any
  // text. Four players with the header and the note make 16 * 6 + 8 = 104 pixels.
  for (const TPlayer& p : Players) rows += p.State != psEmpty;
  if (rows == 0) return;
  const int noteRows = lastRoundAlone ? 1 : 0;
  ShadeRect(TableLeft, TableTop - 4, TableRight, TableTop + RowHeight * (rows + 1 + noteRows) + 4);
  TextColour = 0xFFFFFF;
  TextOut(TableLeft + 12, TableTop, Tr("プレイヤー"));
  const char* header = Tr("勝ち");
  TextOut(TableRight - 12 - TextWidth(header), TableTop, header);
  int y = TableTop + RowHeight;
  for (int s = 0; s < MaxPlayers; ++s) {
    const TPlayer& p = Players[static_cast<size_t>(s)];
    if (p.State == psEmpty) continue;
    TextColour = PlayerTextColour(p.Colour);
    TextOut(TableLeft + 12, y, NameToUtf8(p.Name).c_str());
    // Wins are looked up by slot and not by table row, since empty slots take no row.
    const std::string count = std::to_string(wins[s]);
    TextOut(TableRight - 12 - TextWidth(count.c_str()), y, count.c_str());
    y += RowHeight;
  }
  if (lastRoundAlone) {
    TextColour = 0xFFFFFF;
    TextOut(TableLeft + 12, y, Tr("※ひとりだけのラウンドは勝ちに数えません"));
  }
}

void DrawRoundButtonLabels() {
  // These are the same numbers as ButtonLeft, ButtonTop and ButtonSize in RoundButtons.cpp, which
  // the mouse is tested against; change both together, or the labels and the frame drift away from
  // the buttons.
  constexpr int left[3] = {184, 296, 408}, top = 216, size = 48;
  const int lit = RoundButtonHighlighted();
  for (int b = 0; b < 3; ++b) {
    if (!RoundButtonShown(b)) continue;
    const char* label = Tr(ButtonLabels[b]);
    const int w = TextWidth(label);
    const int x = left[b] + (size - w) / 2;
    ShadeRect(x - 4, LabelTop - 2, x + w + 4, LabelTop + 18);
    // The highlight is tested first, then whether the button can be taken; a disabled one is grey.
    TextColour = b == lit ? HighlightColour : RoundButtonEnabled(b) ? 0xFFFFFF : 0x808080;
    TextOut(x, LabelTop, label);
    if (b == lit) {
      // A frame of three pixels around the button the keys or the mouse stand on.
      FillRect(left[b] - 4, top - 4, left[b] + size + 4, top - 1, HighlightColour);
      FillRect(left[b] - 4, top + size + 1, left[b] + size + 4, top + size + 4, HighlightColour);
      FillRect(left[b] - 4, top - 1, left[b] - 1, top + size + 1, HighlightColour);
      FillRect(left[b] + size + 1, top - 1, left[b] + size + 4, top + size + 1, HighlightColour);
    }
  }
}
