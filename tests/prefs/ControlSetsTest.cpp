// The keyboard's control sets: every key offered to a button is taken or refused as it
// should be, with what the screen says about it, and the sets a file holds are used only
// when they can be played with.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "prefs/ControlSets.h"
#include "prefs/KeyNames.h"
#include "platform/Gamepads.h"
#include "prefs/Language.h"
#include "types/Types.h"

namespace {

// Every key the defaults give a set, its fixed second keys included.
std::set<int> KeysOf(const TControlBindings& b, int set) {
  std::set<int> keys(b.Keyboard[set].begin(), b.Keyboard[set].end());
  for (int button = 0; button < GameButtonCount; ++button) {
    // FixedSecondKey gives 0 for a button without one, and 0 must stay out of the set because it
    // means no key.
    if (const int k = FixedSecondKey(set, static_cast<TGameButton>(button))) keys.insert(k);
  }
  return keys;
}

// Every key of SDL's range offered to every button of both sets, from the defaults: the
// game's own keys and the other set's are refused, a key of the same set swaps, the key
// already there stays, any other is taken; nothing changes when it is refused.
TEST(ControlSets, EveryKeyOfferedToEveryButtonIsTakenOrRefusedAsItShould) {
  // The keys held back from both sets, with the reason Rebind should give. Enter is also the first
  // set's fixed second key for the bomb, yet for either set the reason expected is the reserved
  // one.
  const std::map<int, TReservedKey> reserved = {
      {keys::Escape, TReservedKey::Leave},       {keys::F11, TReservedKey::FullScreen},
      {keys::Return, TReservedKey::Enter},       {keys::KeypadEnter, TReservedKey::Enter},
      {keys::M, TReservedKey::Sound},            {keys::LeftGui, TReservedKey::Desktop},
      {keys::LeftAlt, TReservedKey::Alt},        {keys::RightAlt, TReservedKey::Alt},
      {keys::RightGui, TReservedKey::Desktop},
  };
  const TControlBindings defaults = DefaultControlBindings();
  for (int set = 0; set < KeyboardSetCount; ++set) {
    // 1 - set names the other set only while there are exactly two.
    const std::set<int> own = KeysOf(defaults, set), other = KeysOf(defaults, 1 - set);
    for (int b = 0; b < GameButtonCount; ++b) {
      const auto button = static_cast<TGameButton>(b);
      // Starts at 0, which is no key, and runs to KeyCount + 1, so both ends of the valid range 1
      // to KeyCount - 1 are crossed.
      for (int key = 0; key < TKeyboard::KeyCount + 2; ++key) {
        SCOPED_TRACE("set " + std::to_string(set) + " button " + std::to_string(b) + " key " + std::to_string(key));
        // A fresh copy for each offer, so no outcome depends on a key taken earlier in the loop.
        TControlBindings b2 = defaults;
        const TRebindResult r = Rebind(b2, set, button, key);
        // The order of these cases is the precedence Rebind must keep: range, reserved keys, the
        // other set, the same button, then the same set. The button's present key is also in own,
        // so Unchanged has to be tested before Swapped or it would be expected as a swap with
        // itself.
        TRebind expected = TRebind::Bound;
        if (key <= 0 || key >= TKeyboard::KeyCount) {
          expected = TRebind::NoKey;
        } else if (reserved.count(key)) {
          expected = TRebind::Reserved;
        } else if (other.count(key)) {
          expected = TRebind::UsedByOtherSet;
        } else if (defaults.Keyboard[set][b] == key) {
          expected = TRebind::Unchanged;
        } else if (own.count(key)) {
          expected = TRebind::Swapped;
        }
        ASSERT_EQ(r.Outcome, expected);
        // Keeping the present key leaves the bindings as a refusal does, so both are compared
        // whole with the defaults.
        if (!r.Accepted() || expected == TRebind::Unchanged) {
          EXPECT_EQ(b2, defaults) << "a refused key changes nothing";
          continue;
        }
        EXPECT_EQ(b2.Keyboard[set][b], key);
        EXPECT_EQ(b2.Keyboard[1 - set], defaults.Keyboard[1 - set]) << "the other set is untouched";
        EXPECT_TRUE(UsableControlBindings(b2)) << "what is taken can be played with";
        // A swap loses no key: when the second set's Up is offered Tab, which Back holds, Up gets
        // Tab and Back gets Up's old key.
        if (expected == TRebind::Swapped) {
          // The button that had the key now has this one's old key.
          for (int c = 0; c < GameButtonCount; ++c) {
            if (defaults.Keyboard[set][c] == key) {
              EXPECT_EQ(b2.Keyboard[set][c], defaults.Keyboard[set][b]);
            }
          }
        }
        if (expected == TRebind::Reserved) {
          EXPECT_EQ(r.Reserved, reserved.at(key));
        }
        if (expected == TRebind::UsedByOtherSet) {
          EXPECT_EQ(r.OtherSet, 1 - set);
        }
      }
    }
  }
}

// Every raw pad number (and some past SDL's) offered to every game button, from the
// defaults: the directions take none, the D-pad's are no single button, the other
// action's button (and, for the bomb, the fixed Back) is refused, any other is taken.
TEST(ControlSets, EveryPadButtonOfferedToEveryButtonIsTakenOrRefusedAsItShould) {
  const TControlBindings defaults = DefaultControlBindings();
  // The expectations below are written for the bomb on South and back on East, so other defaults
  // stop the test here.
  ASSERT_EQ(defaults.Pad, (TPadButtons{pad::RawSouth, pad::RawEast}));
  for (int b = 0; b < GameButtonCount; ++b) {
    const auto button = static_cast<TGameButton>(b);
    // From -2 to RawButtonCount + 1, two numbers beyond each end of the valid range.
    for (int raw = -2; raw < pad::RawButtonCount + 2; ++raw) {
      SCOPED_TRACE("button " + std::to_string(b) + " raw " + std::to_string(raw));
      const bool dpad = raw >= pad::RawDpadFirst && raw <= pad::RawDpadLast;
      TRebind expected = TRebind::Bound;
      TGameButton other = gbUp;
      // Relies on the enum listing the directions before gbBomb. Their pad inputs are fixed, so
      // whatever number is offered to a direction is no key.
      if (button < gbBomb || raw < 0 || raw >= pad::RawButtonCount || dpad) {
        expected = TRebind::NoKey;
      } else if (button == gbBomb && (raw == pad::RawEast || raw == pad::RawBack)) {
        expected = TRebind::UsedByOtherButton;
        // Back is refused only to the bomb. Offered to gbBack itself it matches none of these
        // cases and is expected as Bound, since that button's default is East.
        other = gbBack;
      } else if (button == gbBack && raw == pad::RawSouth) {
        // Pads do not swap as keys do: South offered to gbBack is refused and the bomb keeps it.
        expected = TRebind::UsedByOtherButton;
        other = gbBomb;
      } else if (raw == PadButtonOf(defaults.Pad, button)) {
        expected = TRebind::Unchanged;
      }
      TControlBindings b2 = defaults;
      const TRebindResult r = RebindPad(b2, button, raw);
      ASSERT_EQ(r.Outcome, expected);
      if (expected == TRebind::UsedByOtherButton) {
        EXPECT_EQ(r.OtherButton, other);
      }
      if (expected != TRebind::Bound) {
        EXPECT_EQ(b2, defaults) << "a refused button changes nothing";
        continue;
      }
      EXPECT_EQ(PadButtonOf(b2.Pad, button), raw);
      EXPECT_EQ(b2.Keyboard, defaults.Keyboard) << "the keys are untouched";
      // The action that was not rebound keeps its button.
      EXPECT_EQ(PadButtonOf(b2.Pad, button == gbBomb ? gbBack : gbBomb),
                PadButtonOf(defaults.Pad, button == gbBomb ? gbBack : gbBomb));
      EXPECT_TRUE(UsableControlBindings(b2)) << "what is taken can be played with";
      // pad::Button turns the raw number into its bit in the pad's input mask, and PadSetButtons
      // maps that mask to game buttons. Equality also shows that the new button triggers nothing
      // else.
      EXPECT_EQ(PadSetButtons(b2.Pad, pad::Button(raw)), GameButtonBit(button)) << "and the pads read it so";
    }
  }
}

// What the page says, in Japanese (the screens' own language here), for each kind.
TEST(ControlSets, EachOutcomeSaysWhatHappenedToTheKey) {
  struct Case {
    int Set;
    TGameButton Button;
    int Key;
    std::string Message;
  };
  // Sets count from 0 in the code and from 1 on the screen, so Z, held by set 0, is reported as
  // used by キーボード１. The Tab row is the swap; the rows with Enter and M show that the reserved
  // reason depends on the key.
  const Case cases[] = {
      {1, gbBomb, keys::Space, "スペースにしました"},
      {1, gbBomb, keys::LeftShift, "左シフトのままです"},
      {1, gbUp, keys::Tab, "Tabを使っていたボタンと入れ替えました"},
      {1, gbUp, keys::Z, "Zはキーボード１が使っています"},
      {1, gbUp, keys::Return, "Enterは決定と全画面（Alt+Enter）のキーなので使えません"},
      {0, gbUp, keys::W, "Wはキーボード２が使っています"},
      {0, gbUp, keys::Escape, "Escは戻るためのキーなので使えません"},
      {0, gbBack, keys::F11, "F11は全画面の切り替えなので使えません"},
      {0, gbBomb, keys::M, "Mは音のオン・オフなので使えません"},
      {1, gbBomb, keys::LeftAlt, "左のAltはAlt+Enter（全画面）のキーなので使えません"},
      {0, gbBomb, keys::RightGui, "Right GUIはデスクトップのキーなので使えません"},
      {0, gbUp, keys::Up, "↑のままです"},
      {0, gbUp, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    TControlBindings b = DefaultControlBindings();
    EXPECT_EQ(RebindMessage(Rebind(b, c.Set, c.Button, c.Key), c.Key), c.Message);
  }
  // Here Key holds a raw pad button number instead of a keyboard key, and Set is unused because
  // RebindPad takes no set.
  const Case padCases[] = {
      {0, gbBomb, pad::RawWest, "Ｘ（左）にしました"},
      {0, gbBomb, pad::RawSouth, "Ａ（下）のままです"},
      {0, gbBomb, pad::RawEast, "Ｂ（右）は戻るに使っています"},
      {0, gbBomb, pad::RawBack, "Backは戻るに使っています"},
      {0, gbBack, pad::RawSouth, "Ａ（下）はボムを置くのに使っています"},
      {0, gbBack, pad::RawLeftShoulder, "Ｌにしました"},
      {0, gbBack, pad::RawFirstPaddle, "ボタン 16にしました"},
      {0, gbBack, pad::RawDpadFirst, ""},
  };
  for (const Case& c : padCases) {
    SCOPED_TRACE(c.Message);
    // Each row starts from the defaults, so the rows can be reordered or extended freely.
    TControlBindings b = DefaultControlBindings();
    EXPECT_EQ(PadRebindMessage(RebindPad(b, c.Button, c.Key), c.Key), c.Message);
  }
}

// The lookup runs the other way from binding: from a key to its set and button. Enter and Escape
// find the first set's bomb and back although both are reserved against rebinding.
TEST(ControlSets, AKeyIsKnownBySetAndButtonWithTheFixedOnes) {
  const TControlBindings b = DefaultControlBindings();
  EXPECT_EQ(KeyMeaning(b, keys::Up), (TKeyMeaning{0, gbUp}));
  EXPECT_EQ(KeyMeaning(b, keys::Return), (TKeyMeaning{0, gbBomb}));
  EXPECT_EQ(KeyMeaning(b, keys::Escape), (TKeyMeaning{0, gbBack}));
  EXPECT_EQ(KeyMeaning(b, keys::D), (TKeyMeaning{1, gbRight}));
  EXPECT_EQ(KeyMeaning(b, keys::LeftShift), (TKeyMeaning{1, gbBomb}));
  EXPECT_EQ(KeyMeaning(b, keys::Tab), (TKeyMeaning{1, gbBack}));
  // A reserved key that serves no button has no meaning here, and neither do 0 and KeyCount, the
  // numbers just outside the valid keys.
  EXPECT_FALSE(KeyMeaning(b, keys::M));
  EXPECT_FALSE(KeyMeaning(b, 0));
  EXPECT_FALSE(KeyMeaning(b, TKeyboard::KeyCount));
}

TEST(ControlSets, SetsThatShareAKeyOrHoldAGameKeyAreNotUsable) {
  TControlBindings b = DefaultControlBindings();
  EXPECT_TRUE(UsableControlBindings(b));
  // Z already belongs to the first set. Each set could pass alone, so only the check over both can
  // find this clash.
  b.Keyboard[1][gbUp] = keys::Z;
  EXPECT_FALSE(UsableControlBindings(b)) << "a key in both sets";
  // Starts again from the defaults, or the Z clash above would still be there and hide what Enter
  // does.
  b = DefaultControlBindings();
  b.Keyboard[1][gbUp] = keys::Return;
  EXPECT_FALSE(UsableControlBindings(b)) << "the first set's fixed Enter";
  // UsableKeyBindings judges one set on its own, with the keys listed in button order.
  EXPECT_FALSE(UsableKeyBindings({keys::W, keys::W, keys::A, keys::D, keys::Space, keys::Tab})) << "a key twice";
  EXPECT_FALSE(UsableKeyBindings({keys::W, keys::S, keys::A, keys::D, keys::M, keys::Tab})) << "the sound key";
  // KeyCount is one past the last valid key.
  EXPECT_FALSE(UsableKeyBindings({keys::W, keys::S, keys::A, keys::D, TKeyboard::KeyCount, keys::Tab}));
  // Two zeros are not a duplicate: 0 stands for no key and may repeat.
  EXPECT_TRUE(UsableKeyBindings({keys::W, 0, 0, keys::D, keys::Space, keys::Tab})) << "buttons without a key";
}

TEST(ControlSets, APadsInputsAreItsButtons) {
  EXPECT_EQ(PadSetButtons(TPadButtons{}, 0), 0);
  // The argument is a mask of inputs held together, and the result is the mask of game buttons
  // they make, so Up with South gives btnUp and btnA at once.
  EXPECT_EQ(PadSetButtons(TPadButtons{}, pad::Up | pad::South), btnUp | btnA);
  EXPECT_EQ(PadSetButtons(TPadButtons{}, pad::Back), btnB);
  // Opposite directions held together both come through; neither cancels the other.
  EXPECT_EQ(PadSetButtons(TPadButtons{}, pad::East | pad::Left | pad::Right | pad::Down), btnB | btnLeft | btnRight | btnDown);
  // The first member is the bomb's button and the second is back's, so the right shoulder now
  // gives btnA and North gives btnB.
  const TPadButtons moved{pad::RawRightShoulder, pad::RawNorth};
  EXPECT_EQ(PadSetButtons(moved, pad::South | pad::East), 0) << "the old buttons do nothing";
  EXPECT_EQ(PadSetButtons(moved, pad::Button(pad::RawRightShoulder)), btnA);
  EXPECT_EQ(PadSetButtons(moved, pad::Button(pad::RawNorth)), btnB);
  EXPECT_EQ(PadSetButtons(moved, pad::Back), btnB) << "Back always goes back";
  EXPECT_FALSE(UsablePadButtons({pad::RawSouth, pad::RawSouth}));
  // Back as the bomb's button would mean two actions for one press, because it goes back under any
  // binding. As back's own button, in the last line, it is allowed.
  EXPECT_FALSE(UsablePadButtons({pad::RawBack, pad::RawEast}));
  EXPECT_FALSE(UsablePadButtons({pad::RawDpadLast, pad::RawEast}));
  EXPECT_TRUE(UsablePadButtons({pad::RawEast, pad::RawBack}));
}

TEST(ControlSets, SetsAreNamedInTheScreensLanguage) {
  // The index counts from 0 and the label from 1. The keyboard label has a full-width digit and
  // the pad label an ASCII one, and the comparison tells them apart.
  EXPECT_EQ(ControlSetLabel(KeyboardSet(0)), "キーボード１");
  EXPECT_EQ(ControlSetLabel(PadSet(1)), "パッド2");
  // Key 0 has a label of its own, so a button left without a key can still be shown.
  EXPECT_EQ(KeyLabel(0), "キーなし");
  EXPECT_EQ(KeyLabel(keys::W), "W");
  EXPECT_EQ(KeyLabel(keys::RightShift), "右シフト");
}

}  // namespace
