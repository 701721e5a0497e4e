#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "common/Buttons.h"
#include "types/Types.h"

namespace {

// A keyboard whose keys are set by the test; `focused` false makes the read fail.
struct ScriptedKeyboard {
  TKeyboard keyboard;
  std::set<int> down;
  uint32_t pads = 0;  // what the pads hold now
  bool focused = true;
  uint16_t pressed = 0, held = 0;

  ScriptedKeyboard() {
    AssignButtonKeys(keyboard);
    keyboard.SetSource([this](std::array<uint8_t, TKeyboard::KeyCount>& keys) {
      if (!focused) return false;
      for (int k : down) keys[k] = 1;
      return true;
    });
    keyboard.SetPadSource([this] { return pads; });
  }
  void Frame() { ReadButtons(keyboard, pressed, held); }
  // A key going down (and, for a tap, up again) between two frames, as the window tells.
  void KeyEvent(int scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    keyboard.NoteEvent(e);
  }
};

TEST(Buttons, KeyHeldTenFramesIsPressedInTheFirstOnly) {
  ScriptedKeyboard kb;
  kb.down = {keys::Z};
  for (int frame = 1; frame <= 10; ++frame) {
    kb.Frame();
    EXPECT_EQ(kb.held, btnA) << frame;
    EXPECT_EQ(kb.pressed, frame == 1 ? btnA : 0) << frame;
  }
  kb.down.clear();
  kb.Frame();
  kb.down = {keys::Z};
  kb.Frame();
  EXPECT_EQ(kb.pressed, btnA) << "released and pressed again";
}

TEST(Buttons, EachKeyByPositionAndOppositesTogether) {
  struct Case {
    std::set<int> keys;
    uint16_t mask;
  };
  const std::vector<Case> cases = {
      {{keys::Up}, btnUp},       {{keys::Down}, btnDown}, {{keys::Left}, btnLeft},
      {{keys::Right}, btnRight}, {{keys::Z}, btnA},       {{keys::X}, btnB},
      {{keys::Up, keys::Down}, btnUp | btnDown},
      // Enter confirms and Escape cancels as Z and X do.
      {{keys::Return}, btnA},    {{keys::Escape}, btnB},  {{keys::Return, keys::Z}, btnA},
      {{4 /* A */, 44 /* Space */, 88 /* keypad Enter */}, 0},
  };
  for (const Case& c : cases) {
    ScriptedKeyboard kb;
    kb.down = c.keys;
    kb.Frame();
    EXPECT_EQ(kb.held, c.mask);
    EXPECT_EQ(kb.pressed, c.mask);
  }
}

TEST(Buttons, FocusLostReadsReleasedAndPressesAgainOnReturn) {
  ScriptedKeyboard kb;
  kb.down = {keys::Right};
  kb.Frame();
  kb.Frame();
  EXPECT_EQ(kb.pressed, 0);
  kb.focused = false;
  kb.Frame();
  EXPECT_EQ(kb.held, 0);
  EXPECT_EQ(kb.pressed, 0);
  kb.focused = true;
  kb.Frame();
  EXPECT_EQ(kb.held, btnRight);
  EXPECT_EQ(kb.pressed, btnRight);
}

// A key pressed and released between two reads counts as down in the next read: held
// and pressed in that frame, released in the one after.
TEST(Buttons, ATapBetweenTwoFramesIsHeldAndPressedInTheNextFrameOnly) {
  struct Case {
    const char* What;
    int Key;
    std::set<int> AlsoHeld;
    uint16_t Held, Pressed;
  };
  const Case cases[] = {
      {"Z alone", keys::Z, {}, btnA, btnA},
      {"X while Left is held", keys::X, {keys::Left}, btnB | btnLeft, btnB},
      {"a key of none of the buttons", 4 /* A */, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScriptedKeyboard kb;
    kb.down = c.AlsoHeld;
    kb.Frame();
    kb.KeyEvent(c.Key);  // down and up again: the key state reads it released
    kb.Frame();
    EXPECT_EQ(kb.held, c.Held);
    EXPECT_EQ(kb.pressed, c.Pressed);
    kb.Frame();
    EXPECT_EQ(kb.held, c.Held & ~c.Pressed) << "released in the frame after";
    EXPECT_EQ(kb.pressed, 0);
  }

  // Released and pressed again between two frames that both read it down: up in the
  // next frame, and pressed once more in the one after.
  ScriptedKeyboard again;
  again.down = {keys::Z};
  again.Frame();
  again.KeyEvent(keys::Z);
  again.Frame();
  EXPECT_EQ(again.held, 0);
  again.Frame();
  EXPECT_EQ(again.held, btnA);
  EXPECT_EQ(again.pressed, btnA);

  // A key held on: its repeats are no new taps.
  ScriptedKeyboard held;
  held.down = {keys::Z};
  held.Frame();
  held.KeyEvent(keys::Z, true);
  held.Frame();
  EXPECT_EQ(held.pressed, 0);

  // A tap while the window is away is dropped with the read.
  ScriptedKeyboard away;
  away.focused = false;
  away.KeyEvent(keys::Z);
  away.Frame();
  EXPECT_EQ(away.held, 0);
  away.focused = true;
  away.Frame();
  EXPECT_EQ(away.held, 0) << "not kept for the frame after the failed read";
}

TEST(Buttons, PadsGiveTheSameSixButtonsAsTheKeysAndBothCountTogether) {
  struct Case {
    uint32_t Pads;
    std::set<int> Keys;
    uint16_t Mask;
    uint16_t PadMask;  // what the pad alone holds, told apart from the keys
  };
  const Case cases[] = {
      {pad::Up, {}, btnUp, btnUp},
      {pad::Down, {}, btnDown, btnDown},
      {pad::Left, {}, btnLeft, btnLeft},
      {pad::Right, {}, btnRight, btnRight},
      {pad::South, {}, btnA, btnA},
      {pad::East, {}, btnB, btnB},
      {pad::Back, {}, btnB, btnB},
      {pad::Left | pad::South, {keys::Up}, btnLeft | btnA | btnUp, btnLeft | btnA},
      {pad::South, {keys::Z}, btnA, btnA},
      {0, {keys::Z, keys::Return}, btnA, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pads " << c.Pads);
    ScriptedKeyboard kb;
    kb.pads = c.Pads;
    kb.down = c.Keys;
    kb.Frame();
    EXPECT_EQ(kb.held, c.Mask);
    EXPECT_EQ(kb.pressed, c.Mask);
    uint16_t padPressed = 0, padHeld = 0;
    ReadPadButtons(kb.keyboard, padPressed, padHeld);
    EXPECT_EQ(padHeld, c.PadMask);
    EXPECT_EQ(padPressed, c.PadMask);
    kb.Frame();
    ReadPadButtons(kb.keyboard, padPressed, padHeld);
    EXPECT_EQ(padPressed, 0) << "held on, no new press";
  }
  // Pad and keyboard are read from the same foreground-only input: away, all released.
  ScriptedKeyboard kb;
  kb.pads = pad::South;
  kb.focused = false;
  kb.Frame();
  EXPECT_EQ(kb.held, 0);
}

// A pad layout of the player's: the buttons it names hold the game's, the old ones
// nothing; a button just pressed is told once, and one just bound is swallowed (reads
// released, told as no press) until it is let go.
TEST(Buttons, APadLayoutChosenHoldsAndTheButtonJustBoundIsSwallowed) {
  ScriptedKeyboard kb;
  TControlBindings moved = DefaultControlBindings();
  moved.Pad = {pad::RawWest, pad::RawNorth};
  AssignButtonKeys(kb.keyboard, moved);
  const uint32_t west = pad::Button(pad::RawWest);
  kb.pads = pad::South | pad::East;
  kb.Frame();
  EXPECT_EQ(kb.held, 0) << "the old buttons";
  EXPECT_EQ(kb.keyboard.PressedPadInputs(), pad::South | pad::East) << "yet told as pressed";
  kb.pads = pad::Button(pad::RawNorth) | west;
  kb.Frame();
  EXPECT_EQ(kb.held, btnA | btnB);
  EXPECT_EQ(kb.keyboard.PressedPadInputs(), kb.pads);
  kb.Frame();
  EXPECT_EQ(kb.keyboard.PressedPadInputs(), 0u) << "held on, no new press";
  kb.keyboard.SwallowPad(west);
  kb.Frame();
  EXPECT_EQ(kb.held, btnB) << "west swallowed";
  kb.pads = 0;
  kb.Frame();
  kb.pads = west;
  kb.Frame();
  EXPECT_EQ(kb.held, btnA) << "let go and pressed again";
  EXPECT_EQ(kb.keyboard.PressedPadInputs(), west);
}

}  // namespace
