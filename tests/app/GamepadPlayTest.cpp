// A game pad alone plays the game: SDL's virtual controller drives the real frame loop
// over the title, the setting screen and a battle hosted against a client of our own
// on loopback. Its presses are taps between two frames, as short as a player's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FrontEndDriver.h"
#include "app/FrameLoop.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "common/Form.h"
#include "link/Sockets.h"
#include "scenes/HostStart.h"
#include "platform/Sjis.h"
#include "platform/VirtualPad.h"
#include "scenes/LoopbackPeer.h"
#include "scenes/SessionFixture.h"
#include "screens/RoundButtons.h"
#include "screens/ControlsPage.h"
#include "screens/Setting.h"
#include "screens/Title.h"
#include "prefs/Settings.h"
#include "types/GameState.h"

namespace {

std::unique_ptr<TVirtualPad> Pad;
int PeerSlot = -1;  // the client of the battle, once admitted

// The client's input, sent once the host has read its own buttons of the frame.
void SendInputs() {
  DefaultFrameSteps().SendInput();
  if (RoundRunning && PeerSlot > 0 && !FrameReady) HostReceives(PeerSlot, Input(0, 0, static_cast<int16_t>(PeerSlot)));
}

TFrameSteps Steps() {
  TFrameSteps s = DefaultFrameSteps();
  s.SendInput = SendInputs;
  return s;
}

class PadPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TMain form;
    StartHeadless(form);
    SessionPort = 0;  // the system picks the host's port
    // The keyboard is there and idle: the pad alone plays.
    form.DI.SetSource([](std::array<uint8_t, TKeyboard::KeyCount>&) { return true; });
    ASSERT_TRUE(form.Pads.Open()) << SDL_GetError();
    form.DI.SetPadSource([] { return Main->Pads.Read(); });
    SetWindowEventHandler([](const SDL_Event& e) { Main->Pads.HandleEvent(e); });
    Pad = std::make_unique<TVirtualPad>();
    ASSERT_TRUE(Pad->Plugged()) << SDL_GetError();
  }

  // What the other tests of this program take as a fresh start.
  static void TearDownTestSuite() {
    SetWindowEventHandler(nullptr);
    Pad.reset();
    Main->Pads.Close();
    CloseHosting();
    SessionPort = GamePort;
    TitleCursor = 0;
    ResetGameState();
  }

  // One turn of the message loop: the pump, then a frame. A client that owes an
  // acknowledgement gives it.
  static void Frame() {
    PumpMessages(0);
    if (PeerSlot > 0 && SlotAck[PeerSlot] == ackWaiting) HostReceives(PeerSlot, Command(cmdReady));
    bool done = false;
    AppIdle(Steps(), done);
  }
  static bool FramesUntil(const std::function<bool()>& done, int limit = 300) {
    return RunFramesUntil(Frame, done, limit);
  }
  // Pressed and released again 5 ms later, both between two frames; then the frame
  // that sees it and the one that sees it released.
  static void TapButton(int button) {
    Pad->Button(button, true);
    PumpMessages(0);
    SDL_Delay(5);
    Pad->Button(button, false);
    PumpMessages(0);
    Frame();
    Frame();
  }
  static void TapStick(int axis, int value) {
    Pad->Axis(axis, value);
    PumpMessages(0);
    SDL_Delay(5);
    Pad->Axis(axis, 0);
    PumpMessages(0);
    Frame();
    Frame();
  }
  static void ToTitleMenu() { ASSERT_TRUE(FramesUntil([] { return Scene == scTitle && ScreenPhase == 1; })); }
};

TEST_F(PadPlay, TitleAndSettingScreen) {
  ToTitleMenu();
  for (int i = 0; i < TitleEntryCount && TitleCursor != teSetting; ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_UP);
  ASSERT_EQ(TitleCursor, teSetting);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FramesUntil([] { return Scene == scSetting && ScreenPhase == 2; }));

  // The south button on the name row: the on-screen keyboard, which the D-pad walks
  // and the east button puts away, the name as it was.
  const std::string name = NameToUtf8(LocalPlayer.Name);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(SettingNameEntry, TNameEntry::OnScreen);
  TapButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(SettingNameKeyboard.Col, 1);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_NE(InputBox.Text(), name) << "a character typed";
  TapButton(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(SettingNameEntry, TNameEntry::None);
  EXPECT_EQ(NameToUtf8(LocalPlayer.Name), name);
  ASSERT_EQ(ScreenPhase, 2);

  TapStick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  ASSERT_EQ(SettingCursor, srBody) << "the stick moves the cursor";
  const uint8_t body = LocalPlayer.BodyType;
  TapButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(LocalPlayer.BodyType, (body + 1) % 4) << "the D-pad changes the body type";
  TapStick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  TapStick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  ASSERT_EQ(SettingCursor, srRed);
  const int red = EditRed;
  Pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
  for (int i = 0; i < 10; ++i) Frame();
  Pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, pad::StickDeadZone);  // let go, not quite centred
  Frame();
  EXPECT_EQ(EditRed, red - 10) << "the stick held left for ten frames";
  Frame();
  EXPECT_EQ(EditRed, red - 10) << "within the dead zone it rests";
  Pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);

  // The Controls page: the pad opens it and chooses a cell, but only a key is bound;
  // its east button gives up the choosing, then leaves the page.
  for (int i = srRed; i < srControls; ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(SettingCursor, srControls);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(ControlsPage.Open);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(ControlsPage.Waiting);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(ControlsPage.Waiting) << "a pad's button is no key";
  TapButton(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(ControlsPage.Waiting);
  EXPECT_TRUE(ControlsPage.Open);
  EXPECT_EQ(ControlsPage.Bindings, DefaultControlBindings());

  // The pads' column, left of the first set round the row: the directions stay; the
  // bomb takes the button pressed, refusing the back ones; the new button chooses at
  // once and the old one no more; the defaults row puts the pads back too.
  TapButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  ASSERT_EQ(ControlsPage.Column, PadColumn);
  ASSERT_EQ(ControlsPage.Row, gbUp);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(ControlsPage.Waiting);
  EXPECT_EQ(ControlsPage.Message, "パッドの方向はいつも十字とスティックです");
  for (int i = gbUp; i < gbBomb; ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(ControlsPage.Waiting);
  TapButton(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(ControlsPage.Waiting);
  EXPECT_TRUE(ControlsPage.Open) << "B, the back button, was offered, not pressed as back";
  EXPECT_EQ(ControlsPage.Message, "Ｂ（右）は戻るに使っています");
  EXPECT_EQ(ControlsPage.Bindings, DefaultControlBindings());
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(ControlsPage.Waiting);
  TapButton(SDL_CONTROLLER_BUTTON_X);
  EXPECT_FALSE(ControlsPage.Waiting) << "X, just bound, does not choose the cell again";
  EXPECT_EQ(ControlsPage.Message, "Ｘ（左）にしました");
  EXPECT_EQ(RememberedControlBindings().Pad, (TPadButtons{pad::RawWest, pad::RawEast}));
  EXPECT_NE(FormatSettings(RememberedSettings()).find("pad_buttons=2 1\n"), std::string::npos) << "for the file";
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(ControlsPage.Waiting) << "A chooses no more";
  TapButton(SDL_CONTROLLER_BUTTON_X);
  ASSERT_TRUE(ControlsPage.Waiting) << "X chooses";
  TapButton(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(ControlsPage.Message, "Backは戻るに使っています");
  EXPECT_TRUE(ControlsPage.Open);
  for (int i = gbBomb; i < crDefaults; ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TapButton(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(ControlsPage.Message, "初期設定に戻しました");
  EXPECT_EQ(RememberedControlBindings(), DefaultControlBindings());
  TapButton(SDL_CONTROLLER_BUTTON_X);
  EXPECT_TRUE(ControlsPage.Open) << "X is nothing again";

  TapButton(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(ControlsPage.Open);
  ASSERT_EQ(SettingCursor, srControls);
  ASSERT_EQ(Scene, scSetting);

  for (int i = srControls; i < SettingLastRow(); ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(SettingCursor, SettingLastRow());
  TapButton(SDL_CONTROLLER_BUTTON_B);  // east: back
  EXPECT_TRUE(FramesUntil([] { return Scene == scTitle; }));
}

TEST_F(PadPlay, HostsABattleChoosesAtTheRoundButtonsWalksAndLaysABomb) {
  ToTitleMenu();
  for (int i = 0; i < TitleEntryCount && TitleCursor != teHost; ++i) TapButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(TitleCursor, teHost);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FramesUntil([] { return Scene == scBattle && RoundMenuLive(); }));

  TLoopbackPeer peer(ServerPort());
  ASSERT_TRUE(PumpUntil([&] { return peer.Connected; }));
  peer.Send(Command(cmdPlayerId));  // introduces itself
  ASSERT_TRUE(PumpUntil([] {
    for (int s = 1; s < MaxPlayers; ++s)
      if (SlotSocket[s] > 0) PeerSlot = s;
    return PeerSlot > 0;
  }));
  HostReceives(PeerSlot, Command(cmdProfile, 0, 0xFF00FF00, 0));
  HostReceives(PeerSlot, Command(cmdChoice, PeerSlot, psPlaying));
  HostReceives(PeerSlot, Command(cmdReady));
  ASSERT_TRUE(FramesUntil([] { return RoundMenuLive() && RoundButtonEnabled(0); }));

  FormMouseMove(0, 0);  // no highlight left over
  TapButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(RoundButtonHighlighted(), 0);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(LocalPlayer.State, psPlaying);
  ASSERT_TRUE(FramesUntil([] { return RoundRunning; }));
  for (const TBomb& b : Bombs) EXPECT_FALSE(b.Active) << "the south button that chose lays no bomb";

  const int32_t x = Players[0].X;
  Pad->Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  for (int i = 0; i < 16; ++i) Frame();
  Pad->Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  Frame();
  EXPECT_GT(Players[0].X, x) << "walked right";

  TapButton(SDL_CONTROLLER_BUTTON_A);  // its inputs applied in the frame after
  EXPECT_EQ(Players[0].BombsOut, 1) << "a tap of the south button laid a bomb";

  peer.Leave();
  PeerSlot = -1;
  CloseHosting();
}

}  // namespace
