#include "scenes/JoinScreen.h"

#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "common/Form.h"
#include "scenes/BattleScene.h"
#include "link/Sockets.h"
#include "platform/Resolver.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/Lobby.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

std::string JoinStatus;

namespace {

constexpr int FadeOutPhase = 255;

// Enter in the address box connects, as the button does, whenever the button could be
// clicked (shown and enabled: not while an attempt runs).
void AddressBoxEnter() {
  if (Scene == scJoin && bNameChange.Visible() && bNameChange.Enabled()) JoinNameButtonClick();
}

void LeaveJoin();

// Escape in the address box goes back to the title, as X does outside it.
void AddressBoxEscape() {
  if (Scene == scJoin && ScreenPhase == 1) LeaveJoin();
}

// Both controls hidden, the caption back to "変更", the box empty, the button enabled.
void HideJoinControls() {
  InputBox.OnEnter = nullptr;
  InputBox.OnEscape = nullptr;
  bNameChange.SetVisible(false);
  InputBox.SetVisible(false);
  bNameChange.Caption = Tr("変更");
  InputBox.SetText("");
  bNameChange.SetEnabled(true);
}

void LeaveJoin() {
  HideJoinControls();
  CloseClient();
  ScreenPhase = FadeOutPhase;
}

void StepJoin() {
  if (ScreenPhase == 0) {
    JoinStatus.clear();
    FadeInStep({}, [] {
      ResetPlayers();
      ClearBombsAndBlasts();
      // The address tried last time, when the game remembers one.
      InputBox.SetText(RememberedSettings().JoinAddress.value_or(""));
      bNameChange.Caption = Tr("接続");
      InputBox.SetVisible(true);
      bNameChange.SetVisible(true);
      InputBox.SetFocus();
      InputBox.OnEnter = AddressBoxEnter;
      InputBox.OnEscape = AddressBoxEscape;
      ConnState = cnIdle;
      // A game chosen in the lobby: connect to it as if its address had been typed.
      if (!LobbyJoinText.empty()) {
        InputBox.SetText(LobbyJoinText);
        LobbyJoinText.clear();
        JoinNameButtonClick();
      }
    });
    return;
  }
  if (ScreenPhase >= FadeOutPhase) {
    FadeOutStep({}, [] { Scene = scTitle; });
    return;
  }
  if (ConnState == cnConnecting) {
    JoinStatus = TrFill("%sへ接続しています・・・", InputBox.Text());
    ScreenPhase = 2;
  } else if (ConnState == cnConnected) {
    JoinStatus = Tr("入室します");
    ScreenPhase = 7;
  } else if (ConnState == cnFailed) {
    JoinStatus = Tr("接続に失敗しました。");
    bNameChange.SetEnabled(true);
    ScreenPhase = 1;
  }
  // The keys typed into the box never reach the buttons: there Escape goes back.
  const uint16_t pressed = TakeMenuPress().Pressed;
  if (ScreenPhase == 1) {
    if (pressed & btnB) LeaveJoin();
  } else if (ScreenPhase == 7) {
    HideJoinControls();
    EnterBattleAsClient();
  }
  TextColour = 0xFFFFFF;
}

}  // namespace

void JoinFrame() {
  StepJoin();
  DrawLogoScene();
  BeginText();
  TextOut(2, 8, Tr("接続するHOSTのIPアドレスを入力して[接続]を押して下さい"));
  if (!JoinStatus.empty()) TextOut(2, 24, JoinStatus.c_str());
  EndText();
}

void JoinNameButtonClick() {
  bNameChange.SetEnabled(false);
  ConnState = cnConnecting;
  CloseClient();
  const std::string& address = InputBox.Text();
  if (address.empty()) {
    // No address, no attempt: fail at once so the button comes back.
    ConnState = cnFailed;
    return;
  }
  // HOST or HOST:PORT; the host is an IPv4 or IPv6 address or a name. A text that is
  // neither fails as any other attempt that finds no host.
  std::string host;
  int port = SessionPort;
  if (!SplitHostPort(address, SessionPort, host, port)) {
    ConnState = cnFailed;
    return;
  }
  RememberJoinAddress(address);
  OpenClient(host.c_str(), port);
}
