/*
 * Runs the title screen: a menu with a yes/no question before quitting, drawn over scenery, with a
 * notice and the last scores when there are some. TitleFrame advances one step by ScreenPhase (0
 * fades in, 1 reads the menu, 2 fades out) and then draws, so a press shows in its own frame.
 * Choosing an entry other than quit just sets phase 2; Leave reads TitleCursor when the fade ends
 * and picks the next scene. The fade's brightness reaches the drawing through LogoQuad's alpha and
 * TextColour.
 */
#include "screens/Title.h"

#include <string>

#include "common/Form.h"
#include "common/Graphics.h"
#include "common/Quad.h"
#include "platform/MessagePump.h"
#include "prefs/Language.h"
#include "screens/Lobby.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "screens/TitleScenery.h"
#include "types/GameState.h"

int32_t TitleCursor = 0;
bool TitleQuitAsked = false;
int32_t TitleQuitCursor = 0;
// Kept as a pointer, so the text must outlive its showing. With a TitleNoticeValue it goes through
// TrFill instead of Tr; Leave clears both.
const char* TitleNotice = nullptr;
std::string TitleNoticeValue;
std::vector<TTitleScoreRow> TitleLastScores;
const std::array<const char*, TitleEntryCount> TitleEntries = {
    TrMark("コンピュータと練習"), TrMark("ロビー"),         TrMark("ホストになる"),
    TrMark("ホストに参加する"),   TrMark("キャラセッティング"), TrMark("終了する")};

int32_t TitleSceneryFrame = 0;

namespace {

// How bright the scenery stands behind the menu, of 255.
constexpr uint32_t SceneryAlpha = 0x48;
// The logo, twice its size, centred at the top.
constexpr int LogoTop = 40, LogoWidth = 384, LogoHeight = 128;
constexpr int NoticeY = TitleMenuTop + TitleEntryCount * TitleMenuStep + 16;
constexpr int HintY = 440;
// The last battle's scores, right of the menu: its box and the height of a row.
constexpr int ScoresLeft = 488, ScoresRight = 632, ScoresTop = TitleMenuTop - 8, ScoreRow = 16;
constexpr int QuitBoxTop = 212, QuitBoxBottom = 292;
// The highlighted entry's colour, 0x00BBGGRR: the logo's yellow.
constexpr uint32_t HighlightColour = 0x40E0FF;

void ChooseEntry() {
  if (TitleCursor == teQuit) {
    TitleQuitAsked = true;
    TitleQuitCursor = 0;
  } else {
    ScreenPhase = 2;
  }
}

// Any direction flips between 0 (yes) and 1 (no), once per frame even with two pressed. Going back
// wins over confirming when both arrive together.
void QuitStep(uint16_t pressed) {
  if (pressed & (btnLeft | btnRight | btnUp | btnDown)) TitleQuitCursor = 1 - TitleQuitCursor;
  if (pressed & btnB) {
    TitleQuitAsked = false;
  } else if (pressed & btnA) {
    TitleQuitAsked = false;
    if (TitleQuitCursor == 0) {
      // The back button can open the question from any row, and Leave goes by TitleCursor, so the
      // cursor has to be moved to quit.
      TitleCursor = teQuit;
      ScreenPhase = 2;
    }
  }
}

void MenuStep() {
  TextColour = 0xFFFFFF;
  const uint16_t pressed = TakeMenuPress().Pressed;
  if (TitleQuitAsked) {
    QuitStep(pressed);
    return;
  }
  // Both ends wrap, so up from row 0 lands on the last row; up wins if down comes with it.
  if (pressed & btnUp) {
    TitleCursor = TitleCursor <= 0 ? TitleEntryCount - 1 : TitleCursor - 1;
  } else if (pressed & btnDown) {
    TitleCursor = TitleCursor >= TitleEntryCount - 1 ? 0 : TitleCursor + 1;
  }
  // A move and a choice in one frame both count: the choice takes the moved cursor.
  if (pressed & btnA) {
    ChooseEntry();
  } else if (pressed & btnB) {
    // X, Escape and the pad's back button leave the game, once the player says so.
    TitleQuitAsked = true;
    TitleQuitCursor = 0;
  }
}

// Runs on the fade's last frame, before Draw, so the notice and scores stay through the fade and
// are gone from that black frame.
void Leave() {
  RoundRunning = false;
  Disconnected = false;
  TitleNotice = nullptr;
  TitleNoticeValue.clear();
  TitleLastScores.clear();
  switch (TitleCursor) {
    // Practice and hosting enter the same scene; PracticeRequested sets practice apart.
    case tePractice:
      PracticeRequested = true;
      Scene = scHostStart;
      break;
    case teLobby:
      Scene = scLobby;
      break;
    case teHost:
      Scene = scHostStart;
      break;
    case teJoin:
      Scene = scJoin;
      break;
    case teSetting:
      Scene = scSetting;
      break;
    default:
      QuitRequested = true;
      break;
  }
}

// The frame's text colour with another hue: the same brightness as the fade's grey.
uint32_t Tinted(uint32_t colour) {
  // TextColour must be a grey here, since one channel stands for its level. At 0x888888 the
  // highlight 0x40E0FF becomes 0x227788.
  const uint32_t level = TextColour & 0xFF;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= (((colour >> shift) & 0xFF) * level / 255) << shift;
  return out;
}

void CentredText(int y, const char* text) { TextOut((TDevice::Width - TextWidth(text)) / 2, y, text); }

void DrawPicture(TDevice& dx) {
  // The fades drive LogoQuad, not this larger logo, so its alpha is borrowed here. At 255 the
  // scenery gets 72, at 136 it gets 38.
  const uint32_t fade = LogoQuad.V[0].diffuse >> 24;
  dx.BeginScene();
  DrawTitleScenery(dx, TitleSceneryFrame, fade * SceneryAlpha / 255);
  SetDrawMode(dx, dmSprite);
  dx.SetTexture(0, TexLogo);
  TQuad logo{};
  SetRectQuad(logo, (TDevice::Width - LogoWidth) / 2, LogoTop, (TDevice::Width + LogoWidth) / 2, LogoTop + LogoHeight,
              0, 0, 192, 64, (fade << 24) | 0x00FFFFFFu);
  DrawQuad(dx, logo);
  dx.EndScene();
}

void DrawMenu() {
  const uint32_t white = TextColour;
  ShadeRect(160, TitleMenuTop - 8, 480, TitleMenuTop + TitleEntryCount * TitleMenuStep);
  for (int i = 0; i < TitleEntryCount; ++i) {
    const char* text = Tr(TitleEntries[static_cast<size_t>(i)]);
    const int y = TitleMenuTop + TitleMenuStep * i;
    const int x = (TDevice::Width - TextWidth(text)) / 2;
    TextColour = i == TitleCursor ? Tinted(HighlightColour) : white;
    TextOut(x, y, text);
    if (i == TitleCursor) TextOut(x - 22, y, "●");
  }
  // With the last row highlighted the loop ends on the tint; later texts, and Tinted itself, need
  // the grey back.
  TextColour = white;
}

void DrawQuitQuestion() {
  const uint32_t white = TextColour;
  ShadeRect(176, QuitBoxTop, 464, QuitBoxBottom);
  CentredText(QuitBoxTop + 14, Tr("ゲームを終了しますか？"));
  const char* answers[2] = {Tr("はい"), Tr("いいえ")};
  for (int i = 0; i < 2; ++i) {
    const int x = i == 0 ? 240 : 360;
    TextColour = i == TitleQuitCursor ? Tinted(HighlightColour) : white;
    TextOut(x, QuitBoxTop + 46, answers[i]);
    if (i == TitleQuitCursor) TextOut(x - 20, QuitBoxTop + 46, "●");
  }
  TextColour = white;
}

// `text` cut at a character's end so that it is no wider than `width`.
std::string Fitted(const std::string& text, int width) {
  std::string out = text;
  // Without a font TextWidth is 0, so the text comes back whole. A three-byte character loses two
  // continuation bytes, then its lead byte, so no part of one is left.
  while (!out.empty() && TextWidth(out.c_str()) > width) {
    // The last character: its continuation bytes, then its first.
    while (out.size() > 1 && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    out.pop_back();
  }
  return out;
}

void DrawLastScores() {
  const uint32_t white = TextColour;
  const int rows = static_cast<int>(TitleLastScores.size());
  // The extra row is the heading: four score rows make 16 * 5 + 8 = 88 pixels.
  ShadeRect(ScoresLeft, ScoresTop, ScoresRight, ScoresTop + ScoreRow * (rows + 1) + 8);
  TextOut(ScoresLeft + 6, ScoresTop + 4, Tr("前回の勝ち数"));
  int y = ScoresTop + 4 + ScoreRow;
  for (const TTitleScoreRow& row : TitleLastScores) {
    const std::string wins = std::to_string(row.Wins);
    const int winsX = ScoresRight - 6 - TextWidth(wins.c_str());
    TextColour = Tinted(row.Colour);
    // Keeps 8 pixels free before the wins: a count 8 wide starts at 618, so the name gets 116,
    // from 494 to 610.
    TextOut(ScoresLeft + 6, y, Fitted(row.Name, winsX - 8 - ScoresLeft - 6).c_str());
    TextColour = white;
    TextOut(winsX, y, wins.c_str());
    y += ScoreRow;
  }
}

void Draw() {
  if (DX == nullptr) return;
  DrawPicture(*DX);
  BeginText();
  if (TitleQuitAsked) {
    DrawQuitQuestion();
  } else {
    DrawMenu();
  }
  if (TitleNotice != nullptr) {
    const std::string notice = TitleNoticeValue.empty() ? Tr(TitleNotice) : TrFill(TitleNotice, TitleNoticeValue);
    const int w = TextWidth(notice.c_str());
    ShadeRect((TDevice::Width - w) / 2 - 12, NoticeY - 4, (TDevice::Width + w) / 2 + 12, NoticeY + 20);
    CentredText(NoticeY, notice.c_str());
  }
  if (!TitleLastScores.empty()) DrawLastScores();
  ShadeRect(0, HintY - 4, TDevice::Width, HintY + 20);
  CentredText(HintY, TitleQuitAsked ? Tr("左右：選ぶ　Z・Enter・Ａ：決定　X・Esc・Ｂ：もどる")
                                    : Tr("上下：選ぶ　Z・Enter・Ａ：決定　X・Esc・Ｂ：終了"));
  const char* version = "v" KERBLAM_VERSION;
  TextOut(TDevice::Width - 8 - TextWidth(version), TDevice::Height - 18, version);
  EndText();
}

}  // namespace

void TitleFrame() {
  // In phase 0 FadeCount is 0 just on the first frame, so the controls are reset once per visit.
  if (ScreenPhase == 0) {
    // A connection that closed before the join screen handed over leaves its controls
    // up; the title puts them away.
    if (FadeCount == 0) ResetFormControls();
    TitleQuitAsked = false;
    FadeInStep({}, nullptr);
  } else if (ScreenPhase == 1) {
    MenuStep();
  } else {
    FadeOutStep({}, Leave);
  }
  ++TitleSceneryFrame;
  Draw();
}
