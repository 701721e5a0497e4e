#include "screens/Title.h"

#include "common/Form.h"
#include "common/Graphics.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int32_t TitleCursor = 0;
const char* TitleNotice = nullptr;
const std::array<const char*, 4> TitleEntries = {"Lobby", "Host", "Client", "Setting"};
const std::array<TScene, 4> TitleTargets = {scLobby, scHostStart, scJoin, scSetting};

namespace {

void MenuStep() {
  TextColour = 0xFFFFFF;
  const uint16_t pressed = LocalPlayer.Pressed;
  if (pressed & btnUp) {
    TitleCursor = TitleCursor == 0 ? 3 : TitleCursor - 1;
  } else if (pressed & btnDown) {
    TitleCursor = TitleCursor == 3 ? 0 : TitleCursor + 1;
  }
  // A move and a choice in one frame both count: the choice takes the moved cursor.
  if (pressed & btnA) ScreenPhase = 2;
}

void Leave() {
  RoundRunning = false;
  Disconnected = false;
  TitleNotice = nullptr;
  Scene = TitleTargets[static_cast<size_t>(TitleCursor) & 3];
}

void Draw() {
  if (DX == nullptr) return;
  DrawLogoScene();

  BeginText();
  TextOut(2, 8, Tr("仮TITLE(開発中)"));
  for (int i = 0; i < 4; ++i) TextOut(16, 32 + 16 * i, TitleEntries[static_cast<size_t>(i)]);
  TextOut(2, 32 + 16 * TitleCursor, "●");
  if (TitleNotice != nullptr) TextOut(16, 112, Tr(TitleNotice));
  EndText();
}

}  // namespace

void TitleFrame() {
  if (ScreenPhase == 0) {
    // A connection that closed before the join screen handed over leaves its controls
    // up; the title puts them away.
    if (FadeCount == 0) ResetFormControls();
    FadeInStep({}, nullptr);
  } else if (ScreenPhase == 1) {
    MenuStep();
  } else {
    FadeOutStep({}, Leave);
  }
  Draw();
}
