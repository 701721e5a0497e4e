/*
 * Feeds hand-made SDL events to TEditBox and TPushButton and checks the text, caret, focus,
 * callbacks and pixels that result. Small helpers build the events, and most tests pass them
 * straight to HandleEvent, so they need no window. The drawing tests paint into a 640 by 480
 * buffer in memory and look for exact colours at positions worked out from the control's rectangle
 * and the font's measurements. The last test sends its events through SDL's queue and PumpMessages
 * instead. Controls start hidden, so a test has to show one before it can take input or draw.
 */
#include "platform/FormControls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/MessagePump.h"

namespace {

// Left, top, width and height. The box covers x 112 to 248 and y 62 to 84, the button below x 72
// to 104 on the same rows. Tests use these edge pixels as plain numbers, so changing a rectangle
// means changing them too.
constexpr TControlRect BoxRect{112, 62, 137, 23};
constexpr TControlRect ButtonRect{72, 62, 33, 23};

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the last byte is left alone, so the text stays terminated. Longer
  // text would be cut, perhaps inside a character; Typing splits it first.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event Editing(const char* utf8, int start) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
  // The position inside the composition counts characters, not bytes: 1 in "にほん" is after に.
  e.edit.start = start;
  return e;
}

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event Mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  // Motion and button events keep their coordinates in different members of the SDL_Event union,
  // so the type decides which one is filled.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

using TEvents = std::vector<SDL_Event>;

// Text as the window delivers it: in events of at most 31 bytes, split between characters.
TEvents Typing(const std::string& utf8) {
  TEvents out;
  size_t at = 0;
  while (at < utf8.size()) {
    // The end then moves back while it points at a continuation byte. For a run of three-byte
    // characters the first end is 31, inside the eleventh character, and drops to 30, giving ten
    // whole characters.
    size_t end = std::min(utf8.size(), at + 31);
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    out.push_back(Text(utf8.substr(at, end - at).c_str()));
    at = end;
  }
  return out;
}

// Lets a table case mix events made by Typing with ones written out by hand.
TEvents Join(std::initializer_list<TEvents> parts) {
  TEvents out;
  for (const TEvents& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One call of the box's TextInput hook: whether text input goes on or off, and the rectangle
// passed with it.
struct THookCall {
  bool On;
  int X, Y, W, H;
};

// A box as the form has it, shown and focused, recording what it tells the window.
struct TBoxFixture {
  TEditBox Box{BoxRect, 60};
  std::vector<THookCall> Calls;
  TBoxFixture() {
    // The hook holds a pointer to this fixture, so the fixture must not be copied or moved. It is
    // set before the box is shown and focused so that those steps are recorded too.
    Box.TextInput = [this](bool on, int x, int y, int w, int h) { Calls.push_back({on, x, y, w, h}); };
    // Showing comes first because a hidden box ignores SetFocus.
    Box.SetVisible(true);
    Box.SetFocus();
  }
};

struct TEditCase {
  const char* What;
  std::vector<SDL_Event> Events;
  std::string Text;
  // Counted in characters: after "中の人", nine bytes, the caret is 3.
  size_t Caret;
};

TEST(EditBox, EditsTextFromInputAndKeys) {
  // One short of the box's limit of 60, so typing "bcd" after it keeps b and drops c and d.
  const std::string a59 = Times("a", 59);
  // In the full-box case, Home and Delete leave 58 a's and b, 59 characters. Of "日本" only 日 then
  // fits, which gives 60 characters with the caret at 1.
  const std::vector<TEditCase> cases = {
      {"typing appends", {Text("ab"), Text("c")}, "abc", 3},
      {"Japanese characters", {Text("中の"), Text("人")}, "中の人", 3},
      {"backspace after moving left", {Text("abc"), Key(SDLK_LEFT), Key(SDLK_LEFT), Key(SDLK_BACKSPACE)}, "bc", 0},
      {"delete at home", {Text("中の人"), Key(SDLK_HOME), Key(SDLK_DELETE)}, "の人", 0},
      {"insert in the middle", {Text("人"), Key(SDLK_HOME), Text("中の")}, "中の人", 2},
      {"end after home", {Text("xyz"), Key(SDLK_HOME), Key(SDLK_END), Text("!")}, "xyz!", 4},
      {"left stops at the start, right at the end",
       {Text("ab"), Key(SDLK_RIGHT), Key(SDLK_HOME), Key(SDLK_LEFT), Key(SDLK_BACKSPACE)},
       "ab",
       0},
      {"delete at the end and backspace at the start do nothing",
       {Text("ab"), Key(SDLK_DELETE), Key(SDLK_HOME), Key(SDLK_BACKSPACE)},
       "ab",
       0},
      {"Enter inserts nothing", {Text("ab"), Key(SDLK_RETURN), Key(SDLK_KP_ENTER), Text("c")}, "abc", 3},
      {"control characters are dropped", {Text("a\tb\r\nc")}, "abc", 3},
      {"bytes that are not UTF-8 are dropped", {Text("a\xFF\xE4\xB8z")}, "az", 2},
      {"60 ASCII characters at most", Typing(a59 + "bcd"), a59 + "b", 60},
      {"the limit counts characters, not bytes", Typing(Times("日本語", 20) + "余"), Times("日本語", 20), 60},
      {"a full box still deletes and then takes one more",
       Join({Typing(a59 + "b"), {Key(SDLK_HOME), Key(SDLK_DELETE), Text("日本")}}),
       "日" + Times("a", 58) + "b",
       1},
      {"composition is not text until committed", {Text("a"), Editing("にほん", 3)}, "a", 1},
      {"keys during a composition belong to the input method",
       {Text("ab"), Editing("に", 1), Key(SDLK_BACKSPACE), Key(SDLK_HOME)},
       "ab",
       2},
      {"committing replaces the composition", {Text("a"), Editing("にほん", 3), Text("日本")}, "a日本", 3},
  };
  for (const TEditCase& c : cases) {
    TBoxFixture f;
    // A focused box reports an event as taken even when it changes nothing, such as Delete at the
    // end or a key pressed during a composition.
    for (const SDL_Event& e : c.Events) EXPECT_TRUE(f.Box.HandleEvent(e)) << c.What;
    EXPECT_EQ(f.Box.Text(), c.Text) << c.What;
    EXPECT_EQ(f.Box.CaretPos(), c.Caret) << c.What;
  }
}

// Enter, on the main keys or the keypad, reaches OnEnter once a press, and only while
// the box takes keys and no composition is under way.
TEST(EditBox, EnterCallsItsHandlerOnlyWhenTheBoxTakesTheKey) {
  struct Case {
    const char* What;
    // Runs after the fixture has shown and focused the box, so a case only undoes what it needs
    // to.
    std::function<void(TEditBox&)> Prepare;
    TEvents Events;
    int Calls;
  };
  const Case cases[] = {
      {"Enter", [](TEditBox&) {}, {Text("1.2"), Key(SDLK_RETURN)}, 1},
      {"keypad Enter, twice", [](TEditBox&) {}, {Key(SDLK_KP_ENTER), Key(SDLK_KP_ENTER)}, 2},
      {"other keys", [](TEditBox&) {}, {Key(SDLK_a), Key(SDLK_BACKSPACE), Key(SDLK_TAB)}, 0},
      {"while composing", [](TEditBox&) {}, {Editing("に", 1), Key(SDLK_RETURN)}, 0},
      {"after the composition is committed", [](TEditBox&) {}, {Editing("に", 1), Text("に"), Key(SDLK_RETURN)}, 1},
      {"without the focus", [](TEditBox& b) { b.KillFocus(); }, {Key(SDLK_RETURN)}, 0},
      {"hidden", [](TEditBox& b) { b.SetVisible(false); }, {Key(SDLK_RETURN)}, 0},
  };
  for (const Case& c : cases) {
    TBoxFixture f;
    int calls = 0;
    f.Box.OnEnter = [&] { ++calls; };
    c.Prepare(f.Box);
    for (const SDL_Event& e : c.Events) f.Box.HandleEvent(e);
    EXPECT_EQ(calls, c.Calls) << c.What;
  }
}

TEST(EditBox, CompositionFollowsTheInputMethod) {
  TBoxFixture f;
  // Each editing event replaces the whole composition, and an empty one clears it. Losing the
  // focus discards it as well.
  f.Box.HandleEvent(Editing("にほ", 2));
  EXPECT_EQ(f.Box.Composition(), "にほ");
  f.Box.HandleEvent(Editing("", 0));
  EXPECT_EQ(f.Box.Composition(), "");
  f.Box.HandleEvent(Editing("ご", 1));
  f.Box.KillFocus();
  EXPECT_EQ(f.Box.Composition(), "");
}

TEST(EditBox, TakesInputOnlyWhenShownAndFocused) {
  // Built without TBoxFixture because this test needs the box in its starting state, hidden and
  // without focus.
  TEditBox box{BoxRect, 60};
  std::vector<THookCall> calls;
  box.TextInput = [&](bool on, int x, int y, int w, int h) { calls.push_back({on, x, y, w, h}); };
  box.SyncTextInput();  // hidden at start: the window's text input goes off
  // The count is a fatal check because the next line indexes the vector. Later counts include this
  // first call.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].On);

  EXPECT_FALSE(box.HandleEvent(Text("x")));
  EXPECT_FALSE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 150, 70)));  // hidden: no focus
  // Asking for the focus while hidden is ignored and not remembered: showing the box later does
  // not grant it.
  box.SetFocus();
  EXPECT_FALSE(box.Focused());

  box.SetVisible(true);  // shown, focus not moved
  EXPECT_FALSE(box.HandleEvent(Text("x")));
  EXPECT_FALSE(box.HandleEvent(Key(SDLK_BACKSPACE)));
  // Showing the box without focusing it does not call the hook.
  EXPECT_EQ(calls.size(), 1u);

  // A click outside does nothing; a click inside gives the focus and turns input on.
  EXPECT_FALSE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 111, 70)));
  // Row 85 is the first one below the box, since 62 + 23 = 85 is exclusive. The click at 248, 84
  // further down hits the last pixel inside.
  EXPECT_FALSE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 150, 85)));
  EXPECT_FALSE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 150, 70, SDL_BUTTON_RIGHT)));
  EXPECT_FALSE(box.Focused());
  EXPECT_TRUE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 248, 84)));
  EXPECT_TRUE(box.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 248, 84)));
  EXPECT_TRUE(box.Focused());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].On);
  // Turning input on passes the box's own rectangle.
  EXPECT_EQ((std::vector<int>{calls[1].X, calls[1].Y, calls[1].W, calls[1].H}), (std::vector<int>{112, 62, 137, 23}));
  EXPECT_TRUE(box.HandleEvent(Text("x")));
  EXPECT_EQ(box.Text(), "x");

  box.SetVisible(false);  // hiding takes the focus and turns input off
  EXPECT_FALSE(box.Focused());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[2].On);
  box.SetVisible(true);
  EXPECT_FALSE(box.Focused());
  // Showing the box again neither restores the focus nor calls the hook.
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(box.Text(), "x");  // hiding keeps the text
}

TEST(EditBox, SetTextKeepsWhatTheBoxCanHold) {
  TEditBox box{BoxRect, 60};
  box.SetText("中の人123");
  EXPECT_EQ(box.Text(), "中の人123");
  // SetText leaves the caret after the last character: six characters here, though they take
  // twelve bytes.
  EXPECT_EQ(box.CaretPos(), 6u);
  // Text over the limit is cut to the first 60 characters, not refused.
  box.SetText(Times("名", 70) + "\n");
  EXPECT_EQ(box.Text(), Times("名", 60));
  box.SetText("");
  EXPECT_EQ(box.Text(), "");
  EXPECT_EQ(box.CaretPos(), 0u);
}

struct TClickCase {
  const char* What;
  bool Enabled;
  std::vector<SDL_Event> Events;
  int Clicks;
};

TEST(PushButton, ClicksWhenTheMouseGoesDownAndUpInside) {
  // A click needs both the press and the release inside; movement in between does not matter. The
  // first case uses opposite corner pixels, while x 71 and x 105 are the first columns outside.
  const std::vector<TClickCase> cases = {
      {"down and up inside", true, {Mouse(SDL_MOUSEBUTTONDOWN, 72, 62), Mouse(SDL_MOUSEBUTTONUP, 104, 84)}, 1},
      {"out and back in before the release", true,
       {Mouse(SDL_MOUSEBUTTONDOWN, 80, 70), Mouse(SDL_MOUSEMOTION, 200, 70), Mouse(SDL_MOUSEMOTION, 90, 70),
        Mouse(SDL_MOUSEBUTTONUP, 90, 70)},
       1},
      {"released outside", true, {Mouse(SDL_MOUSEBUTTONDOWN, 80, 70), Mouse(SDL_MOUSEBUTTONUP, 105, 70)}, 0},
      {"pressed outside, released inside", true,
       {Mouse(SDL_MOUSEBUTTONDOWN, 71, 70), Mouse(SDL_MOUSEBUTTONUP, 80, 70)}, 0},
      {"right button", true,
       {Mouse(SDL_MOUSEBUTTONDOWN, 80, 70, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 80, 70, SDL_BUTTON_RIGHT)}, 0},
      {"disabled", false, {Mouse(SDL_MOUSEBUTTONDOWN, 80, 70), Mouse(SDL_MOUSEBUTTONUP, 80, 70)}, 0},
      {"two clicks", true,
       {Mouse(SDL_MOUSEBUTTONDOWN, 80, 70), Mouse(SDL_MOUSEBUTTONUP, 80, 70), Mouse(SDL_MOUSEBUTTONDOWN, 80, 70),
        Mouse(SDL_MOUSEBUTTONUP, 80, 70)},
       2},
  };
  for (const TClickCase& c : cases) {
    TPushButton button{ButtonRect, "変更"};
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.SetVisible(true);
    button.SetEnabled(c.Enabled);
    for (const SDL_Event& e : c.Events) button.HandleEvent(e);
    EXPECT_EQ(clicks, c.Clicks) << c.What;
    // A press must not outlive its release, even when the mouse comes up outside the button. The
    // button therefore has to see releases beyond its rectangle.
    EXPECT_FALSE(button.Pushed()) << c.What;
  }
}

TEST(PushButton, HiddenOrDisabledLetsTheMouseThrough) {
  TPushButton button{ButtonRect, "接続"};
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  EXPECT_FALSE(button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 80, 70)));  // hidden at start
  EXPECT_FALSE(button.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 80, 70)));
  button.SetVisible(true);
  EXPECT_TRUE(button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 80, 70)));
  // The button has to be held at this point, or disabling it below would not test an interrupted
  // press.
  EXPECT_TRUE(button.Pushed());
  button.SetEnabled(false);  // disabled while held: the release clicks nothing
  EXPECT_FALSE(button.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 80, 70)));
  EXPECT_FALSE(button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 80, 70)));
  EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------- drawing

constexpr int FrameW = 640, FrameH = 480;
// Differs from the white, black and grey that the tests look for, so an untouched pixel cannot
// pass for a drawn one.
constexpr uint32_t Backdrop = 0xFF123456u;

struct ControlDrawing : ::testing::Test {
  // The font is loaded on first use and shared by the drawing tests. The check is an EXPECT
  // because gtest's ASSERT macros only work in functions returning void.
  static TFont& Face() {
    static TFont font;
    static const bool ready = font.Init();
    EXPECT_TRUE(ready) << "the Japanese face is part of the game's dependencies";
    return font;
  }
  // gtest builds a new fixture object for each test, so each one starts with a clean backdrop.
  std::vector<uint32_t> Frame = std::vector<uint32_t>(FrameW * FrameH, Backdrop);
  uint32_t At(int x, int y) const { return Frame[static_cast<size_t>(y) * FrameW + x]; }
  // Counts exact matches only, so the blended pixels at the edges of glyphs are left out.
  int CountIn(const TControlRect& r, uint32_t argb) const {
    int n = 0;
    for (int y = r.Top; y < r.Top + r.Height; ++y) {
      for (int x = r.Left; x < r.Left + r.Width; ++x) n += At(x, y) == argb;
    }
    return n;
  }
  // The range excludes y1. For a caret this means the full line height, from top to bottom - 1.
  bool ColumnIs(int x, int y0, int y1, uint32_t argb) const {
    for (int y = y0; y < y1; ++y) {
      if (At(x, y) != argb) return false;
    }
    return true;
  }
  // Nothing outside the rectangle was touched.
  bool OnlyInside(const TControlRect& r) const {
    // Only meaningful if the frame held nothing but the backdrop before drawing; refill it to
    // judge a later draw on its own.
    for (int y = 0; y < FrameH; ++y) {
      for (int x = 0; x < FrameW; ++x) {
        if (!r.Contains(x, y) && At(x, y) != Backdrop) return false;
      }
    }
    return true;
  }
};

TEST_F(ControlDrawing, BoxIsWhiteWithBlackTextAndACaretWhenFocused) {
  TFont& font = Face();
  TEditBox box{BoxRect, 60};
  // Without a hook the box must still take the focus and draw its caret.
  box.TextInput = nullptr;
  // The box holds a pointer to the font, which is static and so outlives it.
  box.Font = &font;
  box.Draw(Frame.data(), FrameW, FrameH);
  EXPECT_EQ(At(150, 70), Backdrop) << "hidden at start";

  box.SetVisible(true);
  box.SetText("ab");
  box.Draw(Frame.data(), FrameW, FrameH);
  EXPECT_TRUE(OnlyInside(BoxRect));
  EXPECT_EQ(At(112, 62), 0xFFFFFFFFu);
  EXPECT_EQ(At(248, 84), 0xFFFFFFFFu);
  EXPECT_GT(CountIn(BoxRect, 0xFF000000u), 0);
  // Text starts two pixels inside the left edge and the caret stands right after it. Widths depend
  // on the installed face, so they are measured instead of written as numbers.
  const int caretX = 112 + 2 + font.TextWidth("ab");
  const int top = 62 + 2, bottom = top + font.LineHeight();
  EXPECT_FALSE(ColumnIs(caretX, top, bottom, 0xFF000000u)) << "no caret without the focus";

  box.SetFocus();
  box.Draw(Frame.data(), FrameW, FrameH);
  EXPECT_TRUE(ColumnIs(caretX, top, bottom, 0xFF000000u));

  // A composition is underlined at the caret, and the caret moves into it.
  box.HandleEvent(Editing("にほん", 1));
  box.Draw(Frame.data(), FrameW, FrameH);
  // The underline runs two rows below the ascender line and spans the width of the composition,
  // which starts where the caret stood after "ab".
  const int underline = top + font.Ascender() + 2;
  const int start = 112 + 2 + font.TextWidth("ab");
  for (int x = start; x < start + font.TextWidth("にほん"); ++x) EXPECT_EQ(At(x, underline), 0xFF000000u) << x;
  // The editing event's start of 1 puts the caret after に, not at the end of the composition.
  EXPECT_TRUE(ColumnIs(start + font.TextWidth("に"), top, bottom, 0xFF000000u));
}

TEST_F(ControlDrawing, LongTextScrollsToKeepTheCaretInsideTheBox) {
  TFont& font = Face();
  TEditBox box{BoxRect, 60};
  box.TextInput = nullptr;
  box.Font = &font;
  box.SetVisible(true);
  box.SetFocus();
  for (const SDL_Event& e : Typing(Times("長い名前", 10))) box.HandleEvent(e);
  // Forty characters fit the limit of 60, but they must be wider than 3 * 137 = 411 pixels, or the
  // box would have no reason to scroll.
  ASSERT_GT(font.TextWidth(box.Text()), 3 * BoxRect.Width);
  const int top = 62 + 2, bottom = top + font.LineHeight();
  // End comes first so that the view is scrolled when Home has to bring it back.
  for (const SDL_Event& e : {Key(SDLK_END), Key(SDLK_HOME)}) {
    // Without the refill, the second pass could find the caret or stray pixels left by the first.
    std::fill(Frame.begin(), Frame.end(), Backdrop);
    box.HandleEvent(e);
    box.Draw(Frame.data(), FrameW, FrameH);
    EXPECT_TRUE(OnlyInside(BoxRect));
    int caretColumns = 0;
    // Where the caret lands at the end depends on how far the text scrolled, so the whole width is
    // searched for a black column of full line height.
    for (int x = BoxRect.Left; x < BoxRect.Left + BoxRect.Width; ++x) caretColumns += ColumnIs(x, top, bottom, 0xFF000000u);
    EXPECT_GE(caretColumns, 1);
  }
  // Back at the start, the first character shows at the left edge again.
  EXPECT_TRUE(ColumnIs(112 + 2, top, bottom, 0xFF000000u));
}

// X is in window coordinates, not relative to the box.
struct TCaretClickCase {
  int X;
  size_t Caret;
};

TEST_F(ControlDrawing, AClickPutsTheCaretAtTheNearestCharacterBoundary) {
  TFont& font = Face();
  TEditBox box{BoxRect, 60};
  box.TextInput = nullptr;
  box.Font = &font;
  box.SetVisible(true);
  // SetText leaves the caret at 3 and the box has no focus yet, so the first click has to give the
  // focus and move the caret to 0 at once.
  box.SetText("中の人");
  const int w1 = font.TextWidth("中"), w2 = font.TextWidth("中の"), w3 = font.TextWidth("中の人");
  const int x0 = 112 + 2;
  // With characters 15 pixels wide the clicks fall at 112, 120, 130, 143, 162 and 248. At 120 the
  // offset is 6, nearer to 0 than to 15, so the caret goes to 0; at 143 it is 29, next to the
  // boundary at 30, so it goes to 2. Clicks past the text go to its end.
  const std::vector<TCaretClickCase> cases = {
      {112, 0}, {x0 + w1 / 2 - 1, 0}, {x0 + w1 + 1, 1}, {x0 + w2 - 1, 2}, {x0 + w3 + 3, 3}, {248, 3},
  };
  for (const TCaretClickCase& c : cases) {
    box.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, c.X, 70));
    box.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, c.X, 70));
    EXPECT_EQ(box.CaretPos(), c.Caret) << c.X;
  }
}

TEST_F(ControlDrawing, ButtonLooksRaisedPushedOrGreyed) {
  TFont& font = Face();
  TPushButton button{ButtonRect, "変更"};
  button.Font = &font;
  button.Draw(Frame.data(), FrameW, FrameH);
  EXPECT_EQ(At(80, 70), Backdrop) << "hidden at start";

  button.SetVisible(true);
  button.Draw(Frame.data(), FrameW, FrameH);
  EXPECT_TRUE(OnlyInside(ButtonRect));
  EXPECT_EQ(At(72, 62), 0xFFFFFFFFu) << "lit top left";
  EXPECT_NE(At(104, 84), 0xFFFFFFFFu) << "shaded bottom right";
  const int enabledBlack = CountIn(ButtonRect, 0xFF000000u);
  EXPECT_GT(enabledBlack, 10);

  button.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 80, 70));
  button.Draw(Frame.data(), FrameW, FrameH);
  // Pushing swaps the edges: the white moves from the top left corner to the bottom right.
  EXPECT_NE(At(72, 62), 0xFFFFFFFFu) << "pushed in";
  EXPECT_EQ(At(104, 84), 0xFFFFFFFFu);
  // Releasing outside ends the press without a click, so the next drawing is not of a pushed
  // button.
  button.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 200, 200));

  button.SetEnabled(false);
  button.Draw(Frame.data(), FrameW, FrameH);
  // The frame was not refilled after the black caption was drawn, so this also shows that Draw
  // paints over the whole old caption.
  EXPECT_EQ(CountIn(ButtonRect, 0xFF000000u), 0) << "a disabled caption is grey";
  EXPECT_GT(CountIn(ButtonRect, 0xFF808080u), 5);

  // The caption is centred: as much ink left of the middle as right of it, give or take.
  button.SetEnabled(true);
  button.Caption = "接続";
  std::fill(Frame.begin(), Frame.end(), Backdrop);
  button.Draw(Frame.data(), FrameW, FrameH);
  int left = 0, right = 0;
  // Leaves out two pixels on each side, so the shaded edges are not counted as ink.
  for (int y = 64; y < 83; ++y) {
    for (int x = 74; x < 103; ++x) {
      // The middle is 72 + 16 = 88, which gives 14 columns to the left and 15 to the right. The
      // conditional picks the counter to increment.
      if (At(x, y) == 0xFF000000u) (x < 72 + 33 / 2 ? left : right)++;
    }
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  // With 40 black pixels on the left and 50 on the right, the difference of 10 is below 90 / 3 =
  // 30 and passes.
  EXPECT_LT(std::abs(left - right), (left + right) / 3);
}

// Events posted to the window's queue reach the box through the message pump; text
// typed while the box has no focus goes nowhere.
TEST(EditBox, TakesTextThroughTheMessagePump) {
  // The dummy driver needs no display, and SDL reads the variable when video starts, so it must be
  // set first.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  TEditBox box{BoxRect, 60};
  // The handler refers to the local box, so it has to be removed before the box goes out of scope.
  SetWindowEventHandler([&](const SDL_Event& e) { box.HandleEvent(e); });
  box.SyncTextInput();
  box.SetVisible(true);
  auto post = [](std::vector<SDL_Event> events) {
    // SDL copies the event into its queue. The pump call after the loop delivers the batch before
    // post returns, so checks can follow directly.
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    PumpMessages(0);
  };

  post({Text("lost")});
  EXPECT_EQ(box.Text(), "");
  post({Mouse(SDL_MOUSEBUTTONDOWN, 120, 70), Mouse(SDL_MOUSEBUTTONUP, 120, 70)});
  EXPECT_TRUE(box.Focused());
  // "モナー" loses ー to Backspace while Enter changes nothing, and "ギコ" makes it "モナギコ". Home and
  // Right put the caret at 1, where Delete removes ナ.
  post({Text("モナー"), Key(SDLK_RETURN), Key(SDLK_BACKSPACE), Text("ギコ"), Key(SDLK_HOME), Key(SDLK_RIGHT),
        Key(SDLK_DELETE)});
  EXPECT_EQ(box.Text(), "モギコ");
  EXPECT_EQ(box.CaretPos(), 1u);

  SetWindowEventHandler(nullptr);
  // Hiding a focused box turns text input off, so it happens while the video subsystem is still
  // running.
  box.SetVisible(false);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
