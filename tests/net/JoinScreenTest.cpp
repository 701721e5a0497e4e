// The join screen, frame by frame: the fade-in, an attempt that fails (at once for an
// empty address, from the socket for a text that is no address), the cancel, and an
// attempt that connects to a server of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "common/Form.h"
#include "net/JoinScreen.h"
#include "platform/ServerSocket.h"
#include "SessionFixture.h"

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
  // The fade-in, with X held all along: it cannot cancel yet.
  static void FadeIn() {
    for (int i = 0; i < 40 && ScreenPhase == 0; ++i) Frame(btnB);
    ASSERT_EQ(ScreenPhase, 1);
    ASSERT_EQ(Scene, scJoin);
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
  const Case cases[] = {{"", true}, {"no.such.address", false}};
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

TEST_F(JoinScreenTest, OpenConnectionEntersTheBattle) {
  TServerSocket host;
  ASSERT_TRUE(host.Open(0)) << host.LastError();
  SessionPort = host.Port();
  FadeIn();
  InputBox.SetText("127.0.0.1");
  JoinNameButtonClick();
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

}  // namespace
