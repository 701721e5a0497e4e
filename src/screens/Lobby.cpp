#include "screens/Lobby.h"

#include "common/Graphics.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

void Draw() {
  if (DX == nullptr) return;
  DrawLogoScene();

  BeginText();
  TextOut(2, 8, "仮ROBBYパート(開発中)");
  TextOut(2, 32, "マッチング用の鯖に接続する画面");
  TextOut(2, 48, "予定は未定");
  TextOut(2, 64, "Z or X キーでタイトルへ戻ります。");
  EndText();
}

}  // namespace

void LobbyFrame() {
  if (ScreenPhase == 0) {
    FadeInStep({}, nullptr);
  } else if (ScreenPhase == 1) {
    TextColour = 0xFFFFFF;
    if (LocalPlayer.Pressed & (btnA | btnB)) ScreenPhase = 2;
  } else {
    FadeOutStep({}, [] { Scene = scTitle; });
  }
  Draw();
}
