// Game pads through SDL's own virtual controllers: plugged in and out while running,
// read through the message pump as the game reads them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Gamepads.h"
#include "platform/MessagePump.h"
#include "platform/VirtualPad.h"

namespace {

class Gamepads : public ::testing::Test {
 protected:
  TGamepads Pads;
  void SetUp() override {
    ASSERT_TRUE(Pads.Open()) << SDL_GetError();
    SetWindowEventHandler([this](const SDL_Event& e) { Pads.HandleEvent(e); });
  }
  void TearDown() override {
    SetWindowEventHandler(nullptr);
    Pads.Close();
  }
  // What a frame reads after the message pump has run.
  uint32_t Frame() {
    PumpMessages(0);
    return Pads.Read();
  }
};

TEST_F(Gamepads, PadsPluggedInAndOutWhileRunningAllCount) {
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Pads.Count(), 0);
  auto first = std::make_unique<TVirtualPad>();
  auto second = std::make_unique<TVirtualPad>();
  first->Button(SDL_CONTROLLER_BUTTON_A, true);
  second->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(Frame(), pad::South | pad::Left);
  EXPECT_EQ(Pads.Count(), 2);

  first->Unplug();
  EXPECT_EQ(Frame(), pad::Left) << "the unplugged pad's button no longer counts";
  EXPECT_EQ(Pads.Count(), 1);
  second.reset();
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Pads.Count(), 0);

  TVirtualPad again;
  again.Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(Frame(), pad::East) << "a pad plugged in again";
}

TEST_F(Gamepads, DirectionsFromTheDPadOrTheLeftStickPastItsDeadZone) {
  TVirtualPad p;
  struct Case {
    const char* What;
    int Button;  // or -1
    int Axis;    // or -1
    int Value;
    uint32_t Want;
  };
  const int lean = pad::StickDeadZone + 1, within = pad::StickDeadZone;
  const Case cases[] = {
      {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, pad::Up},
      {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, pad::Down},
      {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, pad::Left},
      {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, pad::Right},
      {"south", SDL_CONTROLLER_BUTTON_A, -1, 0, pad::South},
      {"east", SDL_CONTROLLER_BUTTON_B, -1, 0, pad::East},
      {"west", SDL_CONTROLLER_BUTTON_X, -1, 0, pad::Button(pad::RawWest)},
      {"north", SDL_CONTROLLER_BUTTON_Y, -1, 0, pad::Button(pad::RawNorth)},
      {"back", SDL_CONTROLLER_BUTTON_BACK, -1, 0, pad::Back},
      {"start", SDL_CONTROLLER_BUTTON_START, -1, 0, pad::Button(pad::RawStart)},
      {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, 0, pad::Button(pad::RawRightShoulder)},
      {"left stick pressed", SDL_CONTROLLER_BUTTON_LEFTSTICK, -1, 0, pad::Button(pad::RawLeftStick)},
      {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -lean, pad::Left},
      {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, lean, pad::Right},
      {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -lean, pad::Up},
      {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, pad::Down},
      {"stick resting left of centre", -1, SDL_CONTROLLER_AXIS_LEFTX, -within, 0},
      {"stick resting below centre", -1, SDL_CONTROLLER_AXIS_LEFTY, within, 0},
      {"right stick", -1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
      {"trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Button >= 0) p.Button(c.Button, true);
    if (c.Axis >= 0) p.Axis(c.Axis, c.Value);
    EXPECT_EQ(Frame(), c.Want);
    EXPECT_EQ(Frame(), c.Want) << "held";
    if (c.Button >= 0) p.Button(c.Button, false);
    if (c.Axis >= 0) p.Axis(c.Axis, 0);
    Frame();  // the release, and what went down in the frame before
    EXPECT_EQ(Frame(), 0u) << "released";
  }
}

// A button pressed and released 5 ms later, between two frames, counts in the next.
TEST_F(Gamepads, ATapBetweenTwoFramesIsReadInTheNextFrameOnly) {
  TVirtualPad p;
  Frame();
  struct Case {
    const char* What;
    int Button, Axis;
    uint32_t Want;
  };
  const Case cases[] = {
      {"south button", SDL_CONTROLLER_BUTTON_A, -1, pad::South},
      {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, pad::Right},
      {"stick flicked up", -1, SDL_CONTROLLER_AXIS_LEFTY, pad::Up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Pads.Read(), 0u);  // frame N
    if (c.Button >= 0) p.Button(c.Button, true);
    if (c.Axis >= 0) p.Axis(c.Axis, -32768);
    PumpMessages(0);  // the pump runs in the frame's pacing wait
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (c.Button >= 0) p.Button(c.Button, false);
    if (c.Axis >= 0) p.Axis(c.Axis, 0);
    PumpMessages(0);
    EXPECT_EQ(Pads.Read(), c.Want) << "frame N + 1";
    EXPECT_EQ(Frame(), 0u) << "frame N + 2";
  }

  // Held, then released and pressed again between two frames: up in the next frame,
  // down in the one after, so the second press is not lost in a held mask.
  p.Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(Frame(), pad::South);
  p.Button(SDL_CONTROLLER_BUTTON_A, false);
  PumpMessages(0);
  p.Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Frame(), pad::South);
  EXPECT_EQ(Frame(), pad::South) << "still held";
  // A stick that leans on and wavers past its dead zone is one press.
  p.Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
  EXPECT_EQ(Frame(), pad::South | pad::Right);
  p.Axis(SDL_CONTROLLER_AXIS_LEFTX, 25000);
  EXPECT_EQ(Frame(), pad::South | pad::Right);
  p.Axis(SDL_CONTROLLER_AXIS_LEFTX, 21000);
  EXPECT_EQ(Frame(), pad::South | pad::Right);
}

}  // namespace
