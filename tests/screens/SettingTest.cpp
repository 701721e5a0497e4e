/*
 * Drives the setting screen frame by frame and through SDL events, then checks the globals, quads
 * and pixels it leaves behind. The screen keeps its state in globals such as ScreenPhase,
 * SettingCursor and LocalPlayer, so the fixture resets the ones it needs and points DX and the
 * textures at its own members. Buttons go in through Frame, which runs SettingFrame and draws the
 * form controls on top, while mouse and typing go in through RouteFormEvent. The row keys act in
 * phase 2, so a test that uses them has to call EnterEdit first.
 */
#include "screens/Setting.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Buttons.h"
#include "common/Form.h"
#include "common/Graphics.h"
#include "common/Quad.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

// One frame's buttons: newly pressed and held.
struct TKeys {
  uint16_t Pressed, Held;
};
constexpr TKeys None{0, 0};
// On the frame a button goes down it is in both masks. The body type steps on Pressed and the
// colour bytes step on Held, so a Press frame moves either one, while {R, 0} moves no colour.
constexpr TKeys Press(uint16_t b) { return {b, b}; }
// Stands for the frames after the press: a colour byte goes on stepping, while the cursor, the
// body type and the leaving buttons do nothing.
constexpr TKeys Hold(uint16_t b) { return {0, b}; }

// The count is cast to an unsigned size, so n must not be negative; 0 gives an empty script.
std::vector<TKeys> Frames(TKeys k, int n) { return std::vector<TKeys>(static_cast<size_t>(n), k); }
// Takes a by value, so it can be extended and returned without touching the caller's script.
// Then({Press(R)}, Frames(Hold(R), 10)) gives 11 frames, one press and ten held.
std::vector<TKeys> Then(std::vector<TKeys> a, const std::vector<TKeys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The top byte of 0xAARRGGBB, so 0x80123456 gives 0x80.
uint32_t Alpha(uint32_t argb) { return argb >> 24; }

// Fits button down and button up only, because it fills the button member of the event union; SDL
// keeps a motion event's position in another member.
SDL_Event Mouse(uint32_t type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Sends both halves with no frame in between, so a click works through the form's event handling
// and not through SettingFrame.
void Click(int x, int y) {
  RouteFormEvent(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
  RouteFormEvent(Mouse(SDL_MOUSEBUTTONUP, x, y));
}

// GoogleTest builds a new fixture for each test, but the screen's state is global and outlives it.
// SetUp is therefore also called by hand inside the table loops. It does not touch SettingCursor:
// the screen's own first frame puts that back on srName.
class SettingScreen : public ::testing::Test {
 protected:
  TDevice Device;
  TTexture Logo, Floor, Body, Face;

  void SetUp() override {
    SetInitialDeviceState(Device);
    // Each picture is one flat grey, different from the other three, so a pixel on the screen
    // tells which picture it came from.
    for (int y = 0; y < TTexture::Size; ++y) {
      for (int x = 0; x < TTexture::Size; ++x) {
        Logo.At(x, y) = 0x303030;
        Floor.At(x, y) = 0xC0C0C0;
        Body.At(x, y) = 0x808080;
        Face.At(x, y) = 0xFFFFFF;
      }
    }
    // None of the four greys is the key colour, so the pictures draw solid.
    for (TTexture* t : {&Logo, &Floor, &Body, &Face}) t->SetColorKey(TTexture::ColorToPixel(0, 255, 0));
    SetRectQuad(LogoQuad, 448, 416, 640, 480, 0, 0, 192, 64, 0xFFFFFFFFu);
    DX = &Device;
    TexLogo = &Logo;
    TexFloor[0] = &Floor;
    TexBody = &Body;
    TexFace = &Face;

    InputBox.TextInput = nullptr;
    ResetFormControls();
    NameButtonClick = SettingNameButtonClick;
    LocalPlayer = TPlayer{};
    const TNameBytes name = StoreName("中の人7");
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
    LocalPlayer.Facing = fcDown;
    LocalPlayer.Colour = 0xFFFFFFFFu;
    Scene = scSetting;
    // Phase 0 makes the next Frame the screen's set-up frame.
    ScreenPhase = 0;
    FadeCount = 0;
    LocalPadPressed = LocalPadHeld = 0;
    DropMenuPresses();
  }

  void TearDown() override {
    // DX points at the fixture's own Device, which is destroyed after the test, so the global must
    // not keep the pointer.
    NameButtonClick = nullptr;
    DX = nullptr;
  }

  // `pad`: the frame's buttons come from a pad.
  void Frame(TKeys k = None, bool pad = false) {
    // The player's masks are filled for keyboard and pad alike, the pad masks only for a pad. That
    // difference decides whether A on the name row opens typing in the box or the on-screen
    // keyboard.
    LocalPlayer.Pressed = k.Pressed;
    LocalPlayer.Held = k.Held;
    LocalPadPressed = pad ? k.Pressed : 0;
    LocalPadHeld = pad ? k.Held : 0;
    // Clearing first keeps the last frame's pixels out of the pixel checks.
    Device.Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
    SettingFrame();
    DrawFormControls(Device.BackBuffer(), TDevice::Width, TDevice::Height);
  }

  // Set-up and fade-in: 1 + 16 frames, then the screen takes keys.
  void EnterEdit() {
    for (int i = 0; i < 17; ++i) Frame();
    // ASSERT_EQ leaves by a plain return, so this helper has to stay void.
    ASSERT_EQ(ScreenPhase, 2);
  }

  // Drops the alpha byte, so the tests compare colour alone.
  uint32_t Pixel(int x, int y) const { return Device.Pixel(x, y) & 0xFFFFFFu; }

  // Searches a half-open box for one pixel with a channel above 0x80. The test is strict, so a
  // grey of exactly 0x80 does not count. Pixel has already masked off the alpha, so p >> 16 is red
  // alone.
  bool BrightIn(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = Pixel(x, y);
        if ((p & 0xFF) > 0x80 || ((p >> 8) & 0xFF) > 0x80 || (p >> 16) > 0x80) return true;
      }
    }
    return false;
  }
};

// Starts from values the set-up frame has to replace: a half-clear colour, a position off the
// preview and an old text in the box. That frame splits 0x123456 into the working bytes 0x12, 0x34
// and 0x56 and drops the alpha to 0.
TEST_F(SettingScreen, SetUpAndFadeIn) {
  LocalPlayer.Colour = 0x80123456u;
  LocalPlayer.X = LocalPlayer.Y = 16;
  InputBox.SetText("old");
  Frame();
  EXPECT_EQ(ScreenPhase, 1);
  EXPECT_EQ((std::vector<int>{EditRed, EditGreen, EditBlue}), (std::vector<int>{0x12, 0x34, 0x56}));
  EXPECT_EQ(LocalPlayer.X, PreviewX);
  EXPECT_EQ(LocalPlayer.Y, PreviewY);
  EXPECT_EQ(SettingCursor, srName);
  EXPECT_EQ(LocalPlayer.Colour, 0x00123456u);
  EXPECT_EQ(PreviewFloorQuad.V[3].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(LogoQuad.V[0].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(TextColour, 0u);
  EXPECT_EQ(InputBox.Text(), "中の人7");
  EXPECT_EQ(bNameChange.Caption, "変更");
  // The floor patch: the top-left 64x96 texels at (448, 80)-(512, 176).
  const float x[4] = {448, 512, 448, 512}, y[4] = {80, 80, 176, 176};
  // Texel positions are divided by 255 here, so 64 texels across become 64 / 255 and 96 down
  // become 96 / 255.
  const float u[4] = {0, 64 / 255.0f, 0, 64 / 255.0f}, v[4] = {0, 0, 96 / 255.0f, 96 / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(PreviewFloorQuad.V[i].x, x[i]);
    EXPECT_EQ(PreviewFloorQuad.V[i].y, y[i]);
    EXPECT_FLOAT_EQ(PreviewFloorQuad.V[i].tu, u[i]);
    EXPECT_FLOAT_EQ(PreviewFloorQuad.V[i].tv, v[i]);
    EXPECT_EQ(PreviewFloorQuad.V[i].z, 0.5f);
    EXPECT_EQ(PreviewFloorQuad.V[i].rhw, 0.2f);
  }

  // Alpha climbs by 17 a frame: 0x11 at n = 1 and 0xFF at n = 15, as 17 * 15 = 255. Being
  // unsigned, n keeps 255 << 24 in range. The colour is full at n = 15, but the name button stays
  // hidden until one more frame has ended the fade.
  for (uint32_t n = 1; n <= 15; ++n) {
    Frame();
    EXPECT_EQ(LocalPlayer.Colour, (17 * n) << 24 | 0x123456u) << n;
    EXPECT_EQ(PreviewFloorQuad.V[0].diffuse, (17 * n) << 24 | 0xFFFFFFu) << n;
    EXPECT_EQ(LocalPlayer.BodyQuad.V[2].diffuse, LocalPlayer.Colour) << n;
    EXPECT_FALSE(bNameChange.Visible());
  }
  Frame();  // the completing frame reads no key
  EXPECT_EQ(ScreenPhase, 2);
  EXPECT_EQ(LocalPlayer.Colour, 0xFF123456u);
  EXPECT_TRUE(bNameChange.Visible());
  EXPECT_FALSE(InputBox.Visible());
  EXPECT_EQ(SettingCursor, srName);
}

// One script, run from the name row in phase 2, with the state expected after its last frame. Body
// type and colour are put in before the set-up frame, because that frame takes the working colour
// bytes from the player.
struct TRowCase {
  const char* What;
  uint8_t BodyType;
  uint32_t Colour;
  std::vector<TKeys> Script;
  int Cursor;
  uint8_t BodyTypeAfter;
  uint32_t ColourAfter;
  int Phase;
};

TEST_F(SettingScreen, RowsFollowTheButtons) {
  const uint16_t U = btnUp, D = btnDown, L = btnLeft, R = btnRight, Z = btnA, X = btnB;
  // Rows count from 0, so back + 1 presses of Down make one whole round and end on srName again.
  const int back = SettingLastRow();
  // Down to a row from the name row.
  auto to = [](int row, std::vector<TKeys> then) { return Then(Frames(Press(btnDown), row - srName), then); };
  // The held-colour cases trace how the step grows. The first five frames add 1 each, so 250
  // reaches 255. After 30 frames from 0 the byte stands at 130; one frame without the button
  // brings the step back to 1, and two more give 132, which is 0x84. Frame 40 gives 250, and frame
  // 41 ends on 255, where the byte stays.
  const std::vector<TRowCase> cases = {
      {"the name row is the first", 0, 0xFF000000u, {None}, srName, 0, 0xFF000000u, 2},
      {"Up on the name row reaches the player row", 0, 0xFF000000u, {Press(U)}, srPlayer, 0, 0xFF000000u, 2},
      {"Up on the player row wraps to the last row", 0, 0xFF000000u, {Press(U), Press(U)}, back, 0, 0xFF000000u, 2},
      {"Down on the last row wraps to the player row", 0, 0xFF000000u, {Press(U), Press(U), Press(D)}, srPlayer, 0,
       0xFF000000u, 2},
      {"every row and round again", 0, 0xFF000000u, Frames(Press(D), back + 1), srName, 0, 0xFF000000u, 2},
      {"Up wins over Down", 0, 0xFF000000u, {Press(U | D)}, srPlayer, 0, 0xFF000000u, 2},
      {"held Down alone does not move", 0, 0xFF000000u, Frames(Hold(D), 3), srName, 0, 0xFF000000u, 2},
      {"Right on body type 3 gives 0", 3, 0xFF000000u, to(srBody, {Press(R)}), srBody, 0, 0xFF000000u, 2},
      {"Left on body type 0 gives 3", 0, 0xFF000000u, to(srBody, {Press(L)}), srBody, 3, 0xFF000000u, 2},
      {"holding Right steps the body type once", 1, 0xFF000000u, to(srBody, Then({Press(R)}, Frames(Hold(R), 10))),
       srBody, 2, 0xFF000000u, 2},
      {"Left wins on the body type", 2, 0xFF000000u, to(srBody, {Press(L | R)}), srBody, 1, 0xFF000000u, 2},
      {"Right on a colour of no ready one takes the first", 0, 0xFF000000u, to(srReadyColour, {Press(R)}),
       srReadyColour, 0, ReadyColours[0], 2},
      {"Left takes the last", 0, 0xFF000000u, to(srReadyColour, {Press(L)}), srReadyColour, 0, ReadyColours[9], 2},
      {"Right steps along them", 0, ReadyColours[3], to(srReadyColour, {Press(R), Press(R)}), srReadyColour, 0,
       ReadyColours[5], 2},
      {"and round from the last", 0, ReadyColours[9], to(srReadyColour, {Press(R)}), srReadyColour, 0,
       ReadyColours[0], 2},
      {"red from 250 with Right held reaches 255 in 5 frames", 0, 0xFFFA0000u, to(srRed, Frames(Hold(R), 5)), srRed,
       0, 0xFFFF0000u, 2},
      {"and stays at 255", 0, 0xFFFA0000u, to(srRed, Frames(Hold(R), 80)), srRed, 0, 0xFFFF0000u, 2},
      {"four frames are not enough", 0, 0xFFFA0000u, to(srRed, Frames(Hold(R), 4)), srRed, 0, 0xFFFE0000u, 2},
      {"held, it speeds up: 0 to 250 in 40 frames", 0, 0xFF000000u, to(srRed, Frames(Hold(R), 40)), srRed, 0,
       0xFFFA0000u, 2},
      {"and to 255 in 41", 0, 0xFF000000u, to(srRed, Frames(Hold(R), 41)), srRed, 0, 0xFFFF0000u, 2},
      {"let go, it starts slow again", 0, 0xFF000000u,
       to(srRed, Then(Frames(Hold(R), 30), Then({None}, Frames(Hold(R), 2)))), srRed, 0, 0xFF840000u, 2},
      {"the press frame already counts as held", 0, 0xFF000010u, to(srBlue, {Press(R)}), srBlue, 0, 0xFF000011u,
       2},
      {"Left with Right lowers green", 0, 0xFF000A00u, to(srGreen, Frames(Hold(L | R), 3)), srGreen, 0,
       0xFF000700u, 2},
      {"and at 0 nothing changes", 0, 0xFF000100u, to(srGreen, Frames(Hold(L | R), 3)), srGreen, 0, 0xFF000000u, 2},
      {"blue goes down to 0 and stops", 0, 0xFF000003u, to(srBlue, Frames(Hold(L), 9)), srBlue, 0, 0xFF000000u, 2},
      {"pressed without held does not step a colour", 0, 0xFF000005u, to(srBlue, {{R, 0}}), srBlue, 0, 0xFF000005u,
       2},
      {"a colour row leaves the body type alone", 1, 0xFF808080u, to(srRed, {Press(R)}), srRed, 1, 0xFF818080u, 2},
      {"Z on the rows does nothing", 0, 0xFF000000u, to(srBody, {Press(Z), Press(D), Press(D), Press(Z)}), srRed, 0,
       0xFF000000u, 2},
      {"Z on the last row leaves", 0, 0xFF000000u, {Press(U), Press(U), Press(Z)}, back, 0, 0xFF000000u, 3},
      {"X leaves from any row", 0, 0xFF000000u, to(srGreen, {Press(X)}), srGreen, 0, 0xFF000000u, 3},
      {"held Z on the last row does not leave", 0, 0xFF000000u, Then({Press(U), Press(U)}, Frames(Hold(Z | X), 3)), back, 0,
       0xFF000000u, 2},
      {"Left and Right on the last row change nothing", 2, 0xFF102030u, {Press(U), Press(U), Press(L), Press(R), Hold(L)},
       back, 2, 0xFF102030u, 2},
      {"the colour is rebuilt opaque from the working bytes", 0, 0x00ABCDEFu, {None}, srName, 0, 0xFFABCDEFu, 2},
  };
  for (const TRowCase& c : cases) {
    // The case before may have ended in phase 3 or on another row. Back in phase 0, EnterEdit runs
    // the set-up frame again and the cursor returns to srName, from which the scripts count their
    // steps.
    SetUp();
    LocalPlayer.BodyType = c.BodyType;
    LocalPlayer.Colour = c.Colour;
    EnterEdit();
    for (const TKeys& k : c.Script) Frame(k);
    EXPECT_EQ(SettingCursor, c.Cursor) << c.What;
    EXPECT_EQ(LocalPlayer.BodyType, c.BodyTypeAfter) << c.What;
    EXPECT_EQ(LocalPlayer.Colour, c.ColourAfter) << std::hex << c.What;
    EXPECT_EQ(ScreenPhase, c.Phase) << c.What;
    // A case that leaves must have the button hidden on the same frame the phase turns to 3.
    EXPECT_EQ(bNameChange.Visible(), c.Phase == 2) << c.What;
    // The preview follows in the same frame: the face column and the colour.
    EXPECT_FLOAT_EQ(LocalPlayer.FaceQuad.V[0].tu, c.BodyTypeAfter * 32 / 255.0f) << c.What;
    EXPECT_EQ(LocalPlayer.FaceQuad.V[1].diffuse, LocalPlayer.Colour) << c.What;
  }
}

TEST_F(SettingScreen, NoKeyActsWhileTheNameIsTyped) {
  LocalPlayer.BodyType = 1;
  LocalPlayer.Colour = 0xFF404040u;
  EnterEdit();
  // Walks away to srRed first, so the cursor check below shows that opening the box brought the
  // cursor back to the name row.
  for (int i = srName; i < srRed; ++i) Frame(Press(btnDown));
  Click(80, 70);  // the name button opens the box
  ASSERT_TRUE(InputBox.Visible());
  EXPECT_EQ(bNameChange.Caption, "決定");
  const uint16_t all = btnUp | btnDown | btnLeft | btnRight | btnA | btnB;
  LocalPlayer.Colour = 0xFF010203u;  // not rebuilt while the box is open
  // With the box closed, B would leave from any row, so phase 2 after these frames shows that the
  // keys are cut off.
  for (TKeys k : {Press(all), Hold(all), Press(btnRight), Hold(btnLeft), Press(btnA), Press(btnB)}) Frame(k);
  EXPECT_EQ(SettingCursor, srName) << "the cursor stands on the name while it is entered";
  EXPECT_EQ(LocalPlayer.BodyType, 1);
  // The working bytes are still 0x40 each from set-up, so a rebuild would have put 0xFF404040 back
  // here.
  EXPECT_EQ(LocalPlayer.Colour, 0xFF010203u);
  EXPECT_EQ(ScreenPhase, 2);
  EXPECT_EQ(TextColour, 0xFFFFFFu);

  Click(80, 70);  // closed again: the keys act from the next frame
  ASSERT_FALSE(InputBox.Visible());
  Frame(Press(btnRight));
  EXPECT_EQ(LocalPlayer.BodyType, 1) << "still on the name row";
  Frame(Press(btnDown));
  Frame(Press(btnRight));
  EXPECT_EQ(LocalPlayer.BodyType, 2);
}

struct TNameCase {
  const char* What;
  std::vector<SDL_Event> Typing;
  std::string Expected;  // the text whose stored form the name becomes
};

// SDL's text field is a fixed 32 bytes with the ending zero, and snprintf cuts what does not fit,
// so long names are sent as several events. 26 letters fit in one, and seven kana take 21 bytes in
// UTF-8.
SDL_Event Typed(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

SDL_Event Key(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}

// No Frame runs between the two clicks, so opening, typing and storing all happen in event
// handling. The second click on the same spot confirms.
TEST_F(SettingScreen, TheNameButtonOpensTheBoxAndStoresTheName) {
  std::vector<SDL_Event> clearAll;
  // Eight presses for a text of four characters: the last four find the box empty and must change
  // nothing.
  for (int i = 0; i < 8; ++i) clearAll.push_back(Key(SDLK_BACKSPACE));
  // Works on a copy, so clearAll stays whole for the next case that uses it.
  auto then = [](std::vector<SDL_Event> a, std::initializer_list<SDL_Event> b) {
    a.insert(a.end(), b);
    return a;
  };
  // A name keeps at most 32 bytes of Shift-JIS. Of the letters, 26 capitals and 6 small ones fit.
  // Kana take two bytes each, so 7 + 6 + 3 = 16 of them fit. A character with no Shift-JIS form is
  // stored as a question mark.
  const std::vector<TNameCase> cases = {
      {"confirmed unchanged", {}, "中の人7"},
      {"edited at the end", {Key(SDLK_BACKSPACE), Typed("ギコ")}, "中の人ギコ"},
      {"emptied", clearAll, ""},
      {"longer than the field", then(clearAll, {Typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), Typed("abcdefghij")}),
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"},
      {"Japanese past 32 bytes",
       then(clearAll, {Typed("モナーモララー"), Typed("ギコオニギリ"), Typed("モナーモララー")}),
       "モナーモララーギコオニギリモナー"},
      {"no Shift-JIS form", then(clearAll, {Typed("a€b")}), "a?b"},
  };
  for (const TNameCase& c : cases) {
    SetUp();
    EnterEdit();
    const TNameBytes before = StoreName("中の人7");
    Click(80, 70);
    ASSERT_TRUE(InputBox.Visible()) << c.What;
    EXPECT_TRUE(InputBox.Focused()) << c.What << ": the box takes the keys at once";
    EXPECT_EQ(InputBox.Text(), "中の人7") << c.What;
    EXPECT_EQ(InputBox.CaretPos(), 4u) << c.What << ": at the end of the text";
    for (const SDL_Event& e : c.Typing) RouteFormEvent(e);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), LocalPlayer.Name)) << c.What << ": stored only on confirming";
    Click(80, 70);
    EXPECT_FALSE(InputBox.Visible()) << c.What;
    EXPECT_EQ(bNameChange.Caption, "変更") << c.What;
    // Comparing the whole array also checks the bytes behind a short name, so nothing of the old
    // one may stay there.
    const TNameBytes expected = StoreName(c.Expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), LocalPlayer.Name)) << c.What;
  }
}

// Steps the body type to 3 on the way, then goes Up three times from srBody: to srName, to
// srPlayer, and round to the last row, where A leaves.
TEST_F(SettingScreen, LeavingFadesOutAndKeepsAnOpaqueColour) {
  LocalPlayer.BodyType = 2;
  LocalPlayer.Colour = 0xFF102030u;
  EnterEdit();
  Frame(Press(btnDown));
  Frame(Press(btnRight));
  Frame(Press(btnUp));
  Frame(Press(btnUp));
  Frame(Press(btnUp));
  Frame(Press(btnA));
  ASSERT_EQ(ScreenPhase, 3);
  EXPECT_FALSE(bNameChange.Visible());
  // The fade-out takes off 17 a frame: alpha is 238 at n = 1 and 0 at n = 15.
  for (uint32_t n = 1; n <= 15; ++n) {
    Frame();
    EXPECT_EQ(Alpha(LocalPlayer.Colour), 255 - 17 * n) << n;
    EXPECT_EQ(Alpha(PreviewFloorQuad.V[1].diffuse), 255 - 17 * n) << n;
  }
  // Alpha 0 is held for two more frames and the scene changes on the third, so 15 + 2 + 1 = 18
  // frames pass after the leaving press.
  for (int black = 0; black < 2; ++black) {
    Frame();
    EXPECT_EQ(LocalPlayer.Colour, 0x00102030u);
    EXPECT_EQ(PreviewFloorQuad.V[2].diffuse, 0x00FFFFFFu);
    EXPECT_EQ(Scene, scSetting);
  }
  Frame();
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(FadeCount, 0);
  // The colour must be opaque again both in the player and in the quads built from it, or the
  // fade's alpha of 0 would go along into the next scene.
  EXPECT_EQ(LocalPlayer.Colour, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.BodyQuad.V[0].diffuse, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.FaceQuad.V[3].diffuse, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.BodyType, 3);
  EXPECT_EQ(LocalPlayer.X, PreviewX);
}

TEST_F(SettingScreen, DrawsTheTintedPreviewOnItsFloorAndTheCursorMark) {
  LocalPlayer.Colour = 0xFFFF8000u;
  EnterEdit();
  for (int i = srName; i < srGreen; ++i) Frame(Press(btnDown));
  // Floor patch corners, clear of the character.
  EXPECT_EQ(Pixel(449, 81), 0xC0C0C0u);
  // The patch covers columns 448 to 511, so 511 is its last column and 447 already shows the
  // cleared black.
  EXPECT_EQ(Pixel(511, 175), 0xC0C0C0u);
  EXPECT_EQ(Pixel(447, 81), 0u);
  // The body below the face: the grey body picture multiplied onto the tint.
  const uint32_t body = Pixel(PreviewX, PreviewY);
  // Each channel is picture times tint over 255: 0x80 with 0xFF gives 0x80, 0x80 with 0x80 gives
  // about 0x40, and 0 stays 0. The tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(static_cast<int>(body >> 16), 0x80, 1);
  EXPECT_NEAR(static_cast<int>((body >> 8) & 0xFF), 0x40, 1);
  EXPECT_EQ(body & 0xFF, 0u);
  // The white face picture shows the tint itself.
  EXPECT_EQ(Pixel(PreviewX, PreviewY - 35), 0xFF8000u);
  // The logo in the lower right.
  EXPECT_EQ(Pixel(500, 450), 0x303030u);
  // The cursor mark sits on the green row only.
  const int y = SettingRowY(srGreen);
  EXPECT_TRUE(BrightIn(2, y, 16, y + 16));
  // The rows on both sides are searched too, which would catch a mark left behind or drawn at the
  // wrong height.
  EXPECT_FALSE(BrightIn(0, SettingRowY(srRed), 15, SettingRowY(srRed) + 16));
  EXPECT_FALSE(BrightIn(0, SettingRowY(srBlue), 15, SettingRowY(srBlue) + 16));
}

// The ready colours read apart from each other and from the field's floor and blocks,
// so that up to ten players each have one that is plainly theirs.
TEST_F(SettingScreen, ReadyColoursReadApart) {
  // Sums the squared differences of the three colour bytes, leaving alpha out. The limits are
  // squared as well, so no root is needed. A difference of 60 in one channel alone gives 3600,
  // which does not pass the strict test against 60 * 60.
  auto distance = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  // The field's dark green floor, its grey hard blocks and brown soft blocks.
  const uint32_t field[] = {0x2E4A2Au, 0x5A5E66u, 0x8A6438u};
  for (size_t i = 0; i < ReadyColours.size(); ++i) {
    EXPECT_EQ(ReadyColours[i] >> 24, 0xFFu) << i;
    for (uint32_t f : field) EXPECT_GT(distance(ReadyColours[i], f), 60 * 60) << i;
    // Starting after i measures each pair once and keeps a colour from being measured against
    // itself, where the distance is 0.
    for (size_t j = i + 1; j < ReadyColours.size(); ++j) {
      EXPECT_GT(distance(ReadyColours[i], ReadyColours[j]), 90 * 90) << i << " and " << j;
    }
  }
}

// Z or Enter on the name row: typing in the box, Enter keeps the name, Escape gives it up.
TEST_F(SettingScreen, TheNameRowTypesInTheBoxEnterKeepsAndEscapeGivesUp) {
  for (const bool keep : {true, false}) {
    SetUp();
    EnterEdit();
    // Without the pad flag the press counts as the keyboard's, so the box itself takes the typing.
    Frame(Press(btnA));
    ASSERT_EQ(SettingNameEntry, TNameEntry::Typing) << keep;
    ASSERT_TRUE(InputBox.Visible());
    EXPECT_TRUE(InputBox.Focused());
    for (int i = 0; i < 4; ++i) RouteFormEvent(Key(SDLK_BACKSPACE));
    RouteFormEvent(Typed("ボム"));
    RouteFormEvent(Key(keep ? SDLK_RETURN : SDLK_ESCAPE));
    EXPECT_FALSE(InputBox.Visible()) << keep;
    EXPECT_EQ(SettingNameEntry, TNameEntry::None);
    EXPECT_EQ(NameToUtf8(LocalPlayer.Name), keep ? "ボム" : "中の人7");
    // This frame runs after the box has closed, so an Escape carried over to the screen would show
    // here as phase 3.
    Frame();
    EXPECT_EQ(ScreenPhase, 2) << "Escape gave up the name, not the screen";
    EXPECT_EQ(SettingCursor, srName);
  }
}

// A pad's choose button on the name row opens the on-screen keyboard: the directions
// move over it, the choose button types, and its "done" keeps the name; back gives up.
TEST_F(SettingScreen, APadEntersTheNameOnTheOnScreenKeyboard) {
  std::string error;
  // The language comes first because the opening page depends on it: hiragana for Japanese,
  // letters for English.
  ASSERT_TRUE(UseLanguage(TLanguage::Japanese, {}, error));
  EnterEdit();
  Frame(Press(btnA), true);
  ASSERT_EQ(SettingNameEntry, TNameEntry::OnScreen);
  EXPECT_TRUE(InputBox.Visible());
  EXPECT_FALSE(InputBox.Focused()) << "the keys are the keyboard's, not the box's";
  EXPECT_EQ(SettingNameKeyboard.Page, nkHiragana);
  // The empty frame lets the button go, so each tap is one step and the next tap is a new press.
  auto tap = [this](uint16_t b) {
    Frame(Press(b), true);
    Frame(None, true);
  };
  // Delete the four characters of the old name, then か (column 1) and ア on katakana.
  tap(btnUp);  // up from the first row: the row of actions
  // The actions lie one step apart and count from the first, so naDelete steps to the right land
  // on that action.
  for (int i = 0; i < naDelete; ++i) tap(btnRight);
  for (int i = 0; i < 4; ++i) tap(btnA);
  EXPECT_EQ(InputBox.Text(), "");
  tap(btnA);
  EXPECT_EQ(InputBox.Text(), "") << "nothing left to delete";
  tap(btnDown);  // down from the actions: the first row, under the action
  EXPECT_EQ(SettingNameKeyboard.Row, 0);
  EXPECT_EQ(SettingNameKeyboard.Col, NameKeyActionColumn(naDelete));
  while (SettingNameKeyboard.Col != 1) tap(btnLeft);
  tap(btnA);
  EXPECT_EQ(InputBox.Text(), "か");
  tap(btnUp);
  EXPECT_EQ(NameKeyActionAt(SettingNameKeyboard.Col), naHiragana);
  tap(btnRight);
  tap(btnA);
  EXPECT_EQ(SettingNameKeyboard.Page, nkKatakana);
  tap(btnDown);
  while (SettingNameKeyboard.Col != 0) tap(btnLeft);
  tap(btnLeft);
  EXPECT_EQ(SettingNameKeyboard.Col, NameKeyColumns - 1) << "Left wraps to the last column";
  tap(btnRight);
  tap(btnA);
  EXPECT_EQ(InputBox.Text(), "かア");
  // These four bytes are 中の in Shift-JIS. The box already shows the new text, but the stored name
  // changes only with the done action.
  EXPECT_TRUE(std::equal(LocalPlayer.Name, LocalPlayer.Name + 4, StoreName("中の人7").begin())) << "not yet";
  tap(btnUp);
  for (int i = 0; i < naDone; ++i) tap(btnRight);
  EXPECT_EQ(NameKeyActionAt(SettingNameKeyboard.Col), naDone);
  tap(btnA);
  EXPECT_EQ(SettingNameEntry, TNameEntry::None);
  EXPECT_FALSE(InputBox.Visible());
  EXPECT_EQ(NameToUtf8(LocalPlayer.Name), "かア");
  EXPECT_EQ(ScreenPhase, 2);

  // Back gives up: the name stays.
  tap(btnA);
  ASSERT_EQ(SettingNameEntry, TNameEntry::OnScreen);
  // Types a character first, so the box and the stored name differ when back is pressed.
  tap(btnA);
  tap(btnB);
  EXPECT_EQ(SettingNameEntry, TNameEntry::None);
  EXPECT_EQ(NameToUtf8(LocalPlayer.Name), "かア");
  EXPECT_EQ(ScreenPhase, 2) << "back gave up the name, not the screen";
}

// Needs no device or fixture: the keyboard is a plain state object that appends to the string it
// is handed.
TEST(NameKeyboard, TypesWithinThe32BytesOfTheNameAndEveryCellHasACharacter) {
  for (int32_t page = 0; page < NameKeyPageCount; ++page) {
    for (int32_t row = 0; row < NameKeyRows; ++row) {
      for (int32_t col = 0; col < NameKeyColumns; ++col) {
        const std::string ch = NameKeyChar(page, col, row);
        ASSERT_FALSE(ch.empty()) << page << " " << row << " " << col;
        std::string sjis;
        EXPECT_TRUE(Utf8ToSjisExact(ch, sjis)) << ch << ": every key has a form in a name";
      }
    }
  }
  // Sixteen kana fill the 32 bytes; a seventeenth is not typed, a letter neither.
  TNameKeyboard k;
  OpenNameKeyboard(k, true);
  std::string text;
  // The cursor does not move, so the same kana is typed each time. The limit counts Shift-JIS
  // bytes, not UTF-8 ones: 16 kana are 48 bytes in text but 32 in the name, and one more would
  // make 34.
  for (int i = 0; i < 17; ++i) PressNameKeyboard(k, btnA, text, NameBytes);
  EXPECT_EQ(text.size(), 16u * 3u);
  k.Page = nkLatin;
  // A letter adds a single byte, yet that would make 33, so it is refused as well.
  PressNameKeyboard(k, btnA, text, NameBytes);
  EXPECT_EQ(Utf8ToSjis(text).size(), 32u);
  // Every action is reached from its own column, along the row one at a time.
  for (int32_t a = 0; a < NameKeyActionCount; ++a) EXPECT_EQ(NameKeyActionAt(NameKeyActionColumn(a)), a);
  OpenNameKeyboard(k, false);
  EXPECT_EQ(k.Page, nkLatin) << "English opens on the letters";
}

}  // namespace
