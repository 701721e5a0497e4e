// The join screen, frame by frame: the fade-in, an attempt that fails (at once for an
// empty address or a bad port, from the socket for a name that does not resolve), the
// cancel, attempts that connect to a server of our own on 127.0.0.1, started by the
// button or by Enter in the address box, by IPv4 and IPv6 address and by name, with and
// without a port, and a game chosen in the lobby.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "common/Form.h"
#include "scenes/JoinScreen.h"
#include "platform/ServerSocket.h"
#include "prefs/Settings.h"
#include "prefs/TempFolder.h"
#include "screens/Lobby.h"
#include "screens/MenuInput.h"
#include "SessionFixture.h"
#include "link/Sockets.h"

namespace {

const std::string Failed = "接続に失敗しました。";

class JoinScreenTest : public ::testing::Test {
 protected:
  TDrawTarget Draw;

  static void SetUpTestSuite() { InstallSocketHandlers(); }

  void SetUp() override {
    ResetGameState();
    ResetFormControls();
    InputBox.TextInput = [](bool, int, int, int, int) {};
    Scene = scJoin;
    ScreenPhase = 0;
    FadeCount = 0;
    DropMenuPresses();
  }
  void TearDown() override {
    CloseClient();
    SessionPort = GamePort;
    ResetFormControls();
    InputBox.TextInput = SdlTextInput;
    ResetGameState();
  }

  static void Frame(uint16_t pressed = 0) {
    LocalPlayer.Pressed = pressed;
    JoinFrame();
  }
  // The fade-in. (An X tapped in it would be kept and cancel once the screen reads keys.)
  static void FadeIn() {
    for (int i = 0; i < 40 && ScreenPhase == 0; ++i) Frame();
    ASSERT_EQ(ScreenPhase, 1);
    ASSERT_EQ(Scene, scJoin);
  }
  // The attempt started by the button or by Enter opens and enters the battle.
  static void ExpectConnectsAndEntersTheBattle() {
    Frame();
    EXPECT_EQ(ScreenPhase, 2);
    ASSERT_TRUE(PumpUntil([] { return ConnState == cnConnected; }));
    Frame();
    EXPECT_EQ(JoinStatus, "入室します");
    ExpectControlsPutAway();
    EXPECT_EQ(Scene, scBattle);
    EXPECT_EQ(ScreenPhase, 0);
    EXPECT_EQ(LocalPlayerId, 1);
    EXPECT_EQ(ConnState, cnSendProfile);
    EXPECT_FALSE(RoundRunning);
  }
  static void ExpectControlsPutAway() {
    EXPECT_FALSE(InputBox.Visible());
    EXPECT_FALSE(bNameChange.Visible());
    EXPECT_TRUE(bNameChange.Enabled());
    EXPECT_EQ(bNameChange.Caption, "変更");
    EXPECT_EQ(InputBox.Text(), "");
  }
};

TEST_F(JoinScreenTest, FadeInOffersAnEmptyBoxAndTheConnectButton) {
  InputBox.SetText("typed earlier");
  FadeIn();
  EXPECT_TRUE(InputBox.Visible());
  EXPECT_TRUE(InputBox.Focused());
  EXPECT_EQ(InputBox.Text(), "");
  EXPECT_TRUE(bNameChange.Visible());
  EXPECT_TRUE(bNameChange.Enabled());
  EXPECT_EQ(bNameChange.Caption, "接続");
  EXPECT_EQ(ConnState, cnIdle);
  EXPECT_EQ(JoinStatus, "");
}

// A failed attempt shows the failure, keeps the text and gives the button back; X
// then leaves through the fade-out with the controls put away.
TEST_F(JoinScreenTest, FailedAttemptCanBeRetriedOrCancelled) {
  struct Case {
    const char* Address;
    bool AtOnce;  // no attempt can start, so it fails before any message is handled
  };
  const Case cases[] = {{"", true},           {"127.0.0.1:0", true}, {"localhost:65536", true}, {"[::1", true},
                        {"[::1]x", true},     {":8931", true},       {"no-such-host.invalid", false},
                        {"no-such-host.invalid:8931", false},        {"300.1.2.3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "address '" << c.Address << "'");
    SetUp();
    FadeIn();
    InputBox.SetText(c.Address);
    JoinNameButtonClick();
    if (c.AtOnce) {
      EXPECT_EQ(ConnState, cnFailed);
    } else {
      EXPECT_FALSE(bNameChange.Enabled());
      Frame(btnB);  // X while connecting does nothing
      EXPECT_EQ(ScreenPhase, 2);
      EXPECT_EQ(Scene, scJoin);
      EXPECT_EQ(JoinStatus, std::string(c.Address) + "へ接続しています・・・");
      ASSERT_TRUE(PumpUntil([] { return ConnState == cnFailed; }));
    }
    Frame();
    EXPECT_EQ(JoinStatus, Failed);
    EXPECT_EQ(ScreenPhase, 1);
    EXPECT_TRUE(bNameChange.Enabled());
    EXPECT_TRUE(InputBox.Visible());
    EXPECT_EQ(InputBox.Text(), c.Address);

    Frame(btnB);
    ExpectControlsPutAway();
    for (int i = 0; i < 40 && Scene == scJoin; ++i) Frame();
    EXPECT_EQ(Scene, scTitle);
  }
}

SDL_Event EnterKey() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_RETURN;
  return e;
}

// Enter in the box starts the attempt the button would, and like the button it cannot
// start a second one while the first runs; before the box is shown, or once the screen
// is left, Enter starts nothing.
TEST_F(JoinScreenTest, EnterInTheAddressBoxConnectsAsTheButtonDoes) {
  Frame();
  RouteFormEvent(EnterKey());  // during the fade-in: the box is not shown yet
  EXPECT_EQ(ConnState, cnIdle);

  FadeIn();
  InputBox.SetText("no-such-host.invalid");
  EXPECT_TRUE(RouteFormEvent(EnterKey()));
  EXPECT_EQ(ConnState, cnConnecting);
  EXPECT_FALSE(bNameChange.Enabled());
  EXPECT_EQ(InputBox.Text(), "no-such-host.invalid");
  ASSERT_TRUE(PumpUntil([] { return ConnState == cnFailed; }));
  RouteFormEvent(EnterKey());  // the failure is not yet shown: the button is still disabled
  EXPECT_EQ(ConnState, cnFailed);
  Frame();
  EXPECT_EQ(JoinStatus, Failed);

  // X leaves; Enter on the way out and afterwards does nothing.
  Frame(btnB);
  RouteFormEvent(EnterKey());
  EXPECT_EQ(ConnState, cnFailed);
  InputBox.SetVisible(true);
  InputBox.SetFocus();
  RouteFormEvent(EnterKey());
  EXPECT_EQ(ConnState, cnFailed);
}

TEST_F(JoinScreenTest, OpenConnectionEntersTheBattle) {
  for (const bool byEnter : {false, true}) {
    SCOPED_TRACE(byEnter ? "Enter in the box" : "the button");
    SetUp();
    TServerSocket host;
    ASSERT_TRUE(host.Open(0)) << host.LastError();
    SessionPort = host.Port();
    FadeIn();
    InputBox.SetText("127.0.0.1");
    if (byEnter) {
      RouteFormEvent(EnterKey());
    } else {
      JoinNameButtonClick();
    }
    ExpectConnectsAndEntersTheBattle();
    TearDown();
  }
}

TEST_F(JoinScreenTest, ConnectsByIPv4AndIPv6AddressAndByNameWithOrWithoutAPort) {
  TServerSocket host;
  ASSERT_TRUE(host.Open(0)) << host.LastError();
  const std::string port = std::to_string(host.Port());
  // Typed with no port, the address is tried on the session's port; with one, on it.
  struct Case {
    std::string Text;
    bool SessionPortIsHosts;
  };
  const Case cases[] = {{"127.0.0.1", true},  {"localhost", true},          {"::1", true},
                        {"[::1]", true},      {"127.0.0.1:" + port, false}, {"localhost:" + port, false},
                        {"[::1]:" + port, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    SetUp();
    SessionPort = c.SessionPortIsHosts ? host.Port() : GamePort;
    FadeIn();
    InputBox.SetText(c.Text);
    JoinNameButtonClick();
    ExpectConnectsAndEntersTheBattle();
    CloseClient();
  }
}

// A game chosen in the lobby is connected to at the end of the fade-in, through the same
// button as a typed address: the box shows it and the status line follows the attempt.
TEST_F(JoinScreenTest, AGameChosenInTheLobbyIsConnectedToAsIfTyped) {
  TServerSocket host;
  ASSERT_TRUE(host.Open(0)) << host.LastError();
  LobbyJoinText = "127.0.0.1:" + std::to_string(host.Port());
  FadeIn();
  EXPECT_EQ(LobbyJoinText, "");
  EXPECT_EQ(InputBox.Text(), "127.0.0.1:" + std::to_string(host.Port()));
  EXPECT_FALSE(bNameChange.Enabled());
  Frame();
  EXPECT_EQ(JoinStatus, InputBox.Text() + "へ接続しています・・・");
  ASSERT_TRUE(PumpUntil([] { return ConnState == cnConnected; }));
  Frame();
  EXPECT_EQ(Scene, scBattle);
  EXPECT_EQ(ConnState, cnSendProfile);
}


// The address tried last is remembered (also one that failed) and offered in the box
// when the screen opens again, in this run and the next; an empty box tries nothing
// and forgets nothing.
TEST_F(JoinScreenTest, TheAddressTriedLastIsOfferedNextTime) {
  TTempFolder dir;
  const std::string file = dir / "settings.ini";
  OpenSettings(file, false);
  FadeIn();
  InputBox.SetText("no.such.address");
  JoinNameButtonClick();
  EXPECT_EQ(RememberedSettings().JoinAddress, "no.such.address");
  ASSERT_TRUE(PumpUntil([] { return ConnState == cnFailed; }));
  Frame();
  InputBox.SetText("");
  JoinNameButtonClick();
  EXPECT_EQ(RememberedSettings().JoinAddress, "no.such.address");

  OpenSettings(file, false);  // the next run
  SetUp();
  FadeIn();
  EXPECT_EQ(InputBox.Text(), "no.such.address");
  EXPECT_TRUE(InputBox.Focused());
  OpenSettings("", false);
}

}  // namespace
