#include "screens/Lobby.h"

#include <string>

#include "common/Graphics.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int32_t PracticeCount = 3;
int32_t PracticeLevel = 1;
const std::array<const char*, 3> PracticeLevelKeys = {"easy", "normal", "hard"};
bool PracticeRequested = false;
int32_t LobbyCursor = 0;

namespace {

const std::array<const char*, 3> LevelNames = {TrMark("よわい"), TrMark("ふつう"), TrMark("つよい")};
const std::array<const char*, 10> WideDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
constexpr int32_t RowY[LobbyPracticeRows] = {48, 64, 80};

// Where the fade-out leads: back to the title, or into practice.
bool StartPractice = false;

void ListStep() {
  TextColour = 0xFFFFFF;
  const uint16_t pressed = LocalPlayer.Pressed;
  if (pressed & btnUp) {
    LobbyCursor = LobbyCursor == 0 ? LobbyPracticeRows - 1 : LobbyCursor - 1;
  } else if (pressed & btnDown) {
    LobbyCursor = LobbyCursor == LobbyPracticeRows - 1 ? 0 : LobbyCursor + 1;
  }
  const int step = (pressed & btnLeft) ? -1 : (pressed & btnRight) ? 1 : 0;
  if (LobbyCursor == 1 && step != 0) {
    PracticeCount += step;
    if (PracticeCount < PracticeMinCount) PracticeCount = PracticeMaxCount;
    if (PracticeCount > PracticeMaxCount) PracticeCount = PracticeMinCount;
  } else if (LobbyCursor == 2 && step != 0) {
    PracticeLevel = (PracticeLevel + 3 + step) % 3;
  }
  if (pressed & btnA) {
    StartPractice = true;
    ScreenPhase = 2;
  } else if (pressed & btnB) {
    StartPractice = false;
    ScreenPhase = 2;
  }
}

void Leave() {
  RememberPractice(PracticeCount, static_cast<TPracticeLevel>(PracticeLevel % 3));
  if (StartPractice) {
    PracticeRequested = true;
    Scene = scHostStart;
  } else {
    Scene = scTitle;
  }
  StartPractice = false;
}

void Draw() {
  if (DX == nullptr) return;
  DrawLogoScene();

  BeginText();
  TextOut(2, 8, Tr("ロビー"));
  TextOut(2, 24, Tr("※カーソル上下で選択、左右で設定変更、Zで決定、Xでタイトルへ"));
  TextOut(16, RowY[0], Tr("コンピュータと練習する"));
  // Japanese writes the count in a full-width digit, English in its own.
  const std::string digit = ScreenLanguage() == TLanguage::Japanese
                                ? WideDigits[static_cast<size_t>(PracticeCount) % WideDigits.size()]
                                : std::to_string(PracticeCount);
  TextOut(32, RowY[1], TrFill("コンピュータの数　＜ %s人 ＞", digit).c_str());
  const std::string level = TrFill("強さ　　　　　　　＜ %s ＞", Tr(LevelNames[static_cast<size_t>(PracticeLevel) % 3]));
  TextOut(32, RowY[2], level.c_str());
  TextOut(LobbyCursor == 0 ? 2 : 18, RowY[LobbyCursor % LobbyPracticeRows], "●");
  EndText();
}

}  // namespace

void LobbyFrame() {
  if (ScreenPhase == 0) {
    FadeInStep({}, nullptr);
  } else if (ScreenPhase == 1) {
    ListStep();
  } else {
    FadeOutStep({}, Leave);
  }
  Draw();
}
