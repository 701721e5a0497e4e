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
  bool focused = true;
  uint16_t pressed = 0, held = 0;

  ScriptedKeyboard() {
    AssignButtonKeys(keyboard);
    keyboard.SetSource([this](std::array<uint8_t, TKeyboard::KeyCount>& keys) {
      if (!focused) return false;
      for (int k : down) keys[k] = 1;
      return true;
    });
  }
  void Frame() { ReadButtons(keyboard, pressed, held); }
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
      {{4 /* A */, 40 /* Return */, 44 /* Space */}, 0},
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

}  // namespace
