#include "screens/Setting.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Form.h"
#include "common/Graphics.h"
#include "common/Quad.h"
#include "platform/Sjis.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

// One frame's buttons: newly pressed and held.
struct TKeys {
  uint16_t Pressed, Held;
};
constexpr TKeys None{0, 0};
constexpr TKeys Press(uint16_t b) { return {b, b}; }
constexpr TKeys Hold(uint16_t b) { return {0, b}; }

std::vector<TKeys> Frames(TKeys k, int n) { return std::vector<TKeys>(static_cast<size_t>(n), k); }
std::vector<TKeys> Then(std::vector<TKeys> a, const std::vector<TKeys>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

uint32_t Alpha(uint32_t argb) { return argb >> 24; }

SDL_Event Mouse(uint32_t type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

void Click(int x, int y) {
  RouteFormEvent(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
  RouteFormEvent(Mouse(SDL_MOUSEBUTTONUP, x, y));
}

class SettingScreen : public ::testing::Test {
 protected:
  TDevice Device;
  TTexture Logo, Floor, Body, Face;

  void SetUp() override {
    SetInitialDeviceState(Device);
    for (int y = 0; y < TTexture::Size; ++y) {
      for (int x = 0; x < TTexture::Size; ++x) {
        Logo.At(x, y) = 0x303030;
        Floor.At(x, y) = 0xC0C0C0;
        Body.At(x, y) = 0x808080;
        Face.At(x, y) = 0xFFFFFF;
      }
    }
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
    ScreenPhase = 0;
    FadeCount = 0;
  }

  void TearDown() override {
    NameButtonClick = nullptr;
    DX = nullptr;
  }

  void Frame(TKeys k = None) {
    LocalPlayer.Pressed = k.Pressed;
    LocalPlayer.Held = k.Held;
    Device.Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
    SettingFrame();
    DrawFormControls(Device.BackBuffer(), TDevice::Width, TDevice::Height);
  }

  // Set-up and fade-in: 1 + 16 frames, then the screen takes keys.
  void EnterEdit() {
    for (int i = 0; i < 17; ++i) Frame();
    ASSERT_EQ(ScreenPhase, 2);
  }

  uint32_t Pixel(int x, int y) const { return Device.Pixel(x, y) & 0xFFFFFFu; }

  bool BrightIn(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if ((Pixel(x, y) & 0xFF) > 0x80) return true;
      }
    }
    return false;
  }
};

TEST_F(SettingScreen, SetUpAndFadeIn) {
  LocalPlayer.Colour = 0x80123456u;
  LocalPlayer.X = LocalPlayer.Y = 16;
  InputBox.SetText("old");
  Frame(Press(btnDown));
  EXPECT_EQ(ScreenPhase, 1);
  EXPECT_EQ((std::vector<int>{EditRed, EditGreen, EditBlue}), (std::vector<int>{0x12, 0x34, 0x56}));
  EXPECT_EQ(LocalPlayer.X, 240);
  EXPECT_EQ(LocalPlayer.Y, 240);
  EXPECT_EQ(SettingCursor, 0);
  EXPECT_EQ(LocalPlayer.Colour, 0x00123456u);
  EXPECT_EQ(PreviewFloorQuad.V[3].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(LogoQuad.V[0].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(TextColour, 0u);
  EXPECT_EQ(InputBox.Text(), "中の人7");
  EXPECT_EQ(bNameChange.Caption, "変更");
  // The floor patch: the top-left 64x96 texels at (208, 176)-(272, 272).
  const float x[4] = {208, 272, 208, 272}, y[4] = {176, 176, 272, 272};
  const float u[4] = {0, 64 / 255.0f, 0, 64 / 255.0f}, v[4] = {0, 0, 96 / 255.0f, 96 / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(PreviewFloorQuad.V[i].x, x[i]);
    EXPECT_EQ(PreviewFloorQuad.V[i].y, y[i]);
    EXPECT_FLOAT_EQ(PreviewFloorQuad.V[i].tu, u[i]);
    EXPECT_FLOAT_EQ(PreviewFloorQuad.V[i].tv, v[i]);
    EXPECT_EQ(PreviewFloorQuad.V[i].z, 0.5f);
    EXPECT_EQ(PreviewFloorQuad.V[i].rhw, 0.2f);
  }

  for (uint32_t n = 1; n <= 15; ++n) {
    Frame(Press(btnDown));
    EXPECT_EQ(LocalPlayer.Colour, (17 * n) << 24 | 0x123456u) << n;
    EXPECT_EQ(PreviewFloorQuad.V[0].diffuse, (17 * n) << 24 | 0xFFFFFFu) << n;
    EXPECT_EQ(LocalPlayer.BodyQuad.V[2].diffuse, LocalPlayer.Colour) << n;
    EXPECT_FALSE(bNameChange.Visible());
  }
  Frame(Press(btnDown));  // the completing frame reads no key
  EXPECT_EQ(ScreenPhase, 2);
  EXPECT_EQ(LocalPlayer.Colour, 0xFF123456u);
  EXPECT_TRUE(bNameChange.Visible());
  EXPECT_FALSE(InputBox.Visible());
  EXPECT_EQ(SettingCursor, 0);
}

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
  const std::vector<TRowCase> cases = {
      {"Up on row 0 wraps to row 6", 0, 0xFF000000u, {Press(U)}, 6, 0, 0xFF000000u, 2},
      {"Down on row 6 wraps to row 0", 0, 0xFF000000u, {Press(U), Press(D)}, 0, 0, 0xFF000000u, 2},
      {"seven Downs come round", 0, 0xFF000000u, Frames(Press(D), 7), 0, 0, 0xFF000000u, 2},
      {"Up wins over Down", 0, 0xFF000000u, {Press(U | D)}, 6, 0, 0xFF000000u, 2},
      {"held Down alone does not move", 0, 0xFF000000u, Frames(Hold(D), 3), 0, 0, 0xFF000000u, 2},
      {"Right on body type 3 gives 0", 3, 0xFF000000u, {Press(R)}, 0, 0, 0xFF000000u, 2},
      {"Left on body type 0 gives 3", 0, 0xFF000000u, {Press(L)}, 0, 3, 0xFF000000u, 2},
      {"holding Right steps the body type once", 1, 0xFF000000u, Then({Press(R)}, Frames(Hold(R), 10)), 0, 2,
       0xFF000000u, 2},
      {"Left wins on the body type", 2, 0xFF000000u, {Press(L | R)}, 0, 1, 0xFF000000u, 2},
      {"red from 250 with Right held reaches 255 in 5 frames", 0, 0xFFFA0000u,
       Then({Press(D)}, Frames(Hold(R), 5)), 1, 0, 0xFFFF0000u, 2},
      {"and stays at 255", 0, 0xFFFA0000u, Then({Press(D)}, Frames(Hold(R), 40)), 1, 0, 0xFFFF0000u, 2},
      {"four frames are not enough", 0, 0xFFFA0000u, Then({Press(D)}, Frames(Hold(R), 4)), 1, 0, 0xFFFE0000u, 2},
      {"from 0 to 255 takes 255 frames", 0, 0xFF000000u, Then({Press(D)}, Frames(Hold(R), 255)), 1, 0, 0xFFFF0000u,
       2},
      {"the press frame already counts as held", 0, 0xFF000010u,
       {Press(D), Press(D), Press(D), Press(R)}, 3, 0, 0xFF000011u, 2},
      {"Left with Right lowers green", 0, 0xFF000A00u, Then({Press(D), Press(D)}, Frames(Hold(L | R), 3)), 2, 0,
       0xFF000700u, 2},
      {"and at 0 nothing changes", 0, 0xFF000100u, Then({Press(D), Press(D)}, Frames(Hold(L | R), 3)), 2, 0,
       0xFF000000u, 2},
      {"blue goes down to 0 and stops", 0, 0xFF000003u, Then({Press(D), Press(D), Press(D)}, Frames(Hold(L), 9)), 3, 0,
       0xFF000000u, 2},
      {"pressed without held does not step a colour", 0, 0xFF000005u, {Press(D), Press(D), Press(D), {R, 0}}, 3, 0,
       0xFF000005u, 2},
      {"a colour row leaves the body type alone", 1, 0xFF808080u, {Press(D), Press(R)}, 1, 1, 0xFF818080u, 2},
      {"Z on rows 0 to 3 does nothing", 0, 0xFF000000u,
       {Press(Z), Press(D), Press(Z), Press(D), Press(X), Press(D), Press(Z | X)}, 3, 0, 0xFF000000u, 2},
      {"Z on row 6 leaves", 0, 0xFF000000u, {Press(U), Press(Z)}, 6, 0, 0xFF000000u, 3},
      {"X on row 6 leaves", 0, 0xFF000000u, {Press(U), Press(X)}, 6, 0, 0xFF000000u, 3},
      {"held Z on row 6 does not leave", 0, 0xFF000000u, Then({Press(U)}, Frames(Hold(Z | X), 3)), 6, 0,
       0xFF000000u, 2},
      {"Left and Right on row 6 change nothing", 2, 0xFF102030u, {Press(U), Press(L), Press(R), Hold(L)}, 6, 2,
       0xFF102030u, 2},
      {"the colour is rebuilt opaque from the working bytes", 0, 0x00ABCDEFu, {None}, 0, 0, 0xFFABCDEFu, 2},
  };
  for (const TRowCase& c : cases) {
    SetUp();
    LocalPlayer.BodyType = c.BodyType;
    LocalPlayer.Colour = c.Colour;
    EnterEdit();
    for (const TKeys& k : c.Script) Frame(k);
    EXPECT_EQ(SettingCursor, c.Cursor) << c.What;
    EXPECT_EQ(LocalPlayer.BodyType, c.BodyTypeAfter) << c.What;
    EXPECT_EQ(LocalPlayer.Colour, c.ColourAfter) << std::hex << c.What;
    EXPECT_EQ(ScreenPhase, c.Phase) << c.What;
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
  Frame(Press(btnDown));  // on red
  Click(80, 70);          // the name button opens the box
  ASSERT_TRUE(InputBox.Visible());
  EXPECT_EQ(bNameChange.Caption, "決定");
  const uint16_t all = btnUp | btnDown | btnLeft | btnRight | btnA | btnB;
  LocalPlayer.Colour = 0xFF010203u;  // not rebuilt while the box is open
  for (TKeys k : {Press(all), Hold(all), Press(btnRight), Hold(btnLeft), Press(btnA), Press(btnB)}) Frame(k);
  EXPECT_EQ(SettingCursor, 1);
  EXPECT_EQ(LocalPlayer.BodyType, 1);
  EXPECT_EQ(LocalPlayer.Colour, 0xFF010203u);
  EXPECT_EQ(ScreenPhase, 2);
  EXPECT_EQ(TextColour, 0xFFFFFFu);

  Click(80, 70);  // closed again: the keys act from the next frame
  ASSERT_FALSE(InputBox.Visible());
  Frame(Hold(btnRight));
  EXPECT_EQ(LocalPlayer.Colour, 0xFF414040u);
}

struct TNameCase {
  const char* What;
  std::vector<SDL_Event> Typing;
  std::string Expected;  // the text whose stored form the name becomes
};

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

TEST_F(SettingScreen, TheNameButtonOpensTheBoxAndStoresTheName) {
  std::vector<SDL_Event> clearAll;
  for (int i = 0; i < 8; ++i) clearAll.push_back(Key(SDLK_BACKSPACE));
  auto then = [](std::vector<SDL_Event> a, std::initializer_list<SDL_Event> b) {
    a.insert(a.end(), b);
    return a;
  };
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
    EXPECT_FALSE(InputBox.Focused()) << c.What;  // opening does not move the focus
    EXPECT_EQ(InputBox.Text(), "中の人7") << c.What;
    Click(248, 70);  // into the box, at the end of the text
    EXPECT_TRUE(InputBox.Focused()) << c.What;
    for (const SDL_Event& e : c.Typing) RouteFormEvent(e);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), LocalPlayer.Name)) << c.What << ": stored only on confirming";
    Click(80, 70);
    EXPECT_FALSE(InputBox.Visible()) << c.What;
    EXPECT_EQ(bNameChange.Caption, "変更") << c.What;
    const TNameBytes expected = StoreName(c.Expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), LocalPlayer.Name)) << c.What;
  }
}

TEST_F(SettingScreen, LeavingFadesOutAndKeepsAnOpaqueColour) {
  LocalPlayer.BodyType = 2;
  LocalPlayer.Colour = 0xFF102030u;
  EnterEdit();
  Frame(Press(btnRight));
  Frame(Press(btnUp));
  Frame(Press(btnA));
  ASSERT_EQ(ScreenPhase, 3);
  EXPECT_FALSE(bNameChange.Visible());
  for (uint32_t n = 1; n <= 15; ++n) {
    Frame(Press(btnDown));
    EXPECT_EQ(Alpha(LocalPlayer.Colour), 255 - 17 * n) << n;
    EXPECT_EQ(Alpha(PreviewFloorQuad.V[1].diffuse), 255 - 17 * n) << n;
  }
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
  EXPECT_EQ(LocalPlayer.Colour, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.BodyQuad.V[0].diffuse, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.FaceQuad.V[3].diffuse, 0xFF102030u);
  EXPECT_EQ(LocalPlayer.BodyType, 3);
  EXPECT_EQ(LocalPlayer.X, 240);
}

TEST_F(SettingScreen, DrawsTheTintedPreviewOnItsFloorAndTheCursorMark) {
  LocalPlayer.Colour = 0xFFFF8000u;
  EnterEdit();
  Frame(Press(btnDown));
  Frame(Press(btnDown));  // row 2, green
  // Floor patch corners, clear of the character.
  EXPECT_EQ(Pixel(209, 177), 0xC0C0C0u);
  EXPECT_EQ(Pixel(271, 271), 0xC0C0C0u);
  EXPECT_EQ(Pixel(207, 177), 0u);
  // The body below the face: the grey body picture multiplied onto the tint.
  const uint32_t body = Pixel(240, 240);
  EXPECT_NEAR(static_cast<int>(body >> 16), 0x80, 1);
  EXPECT_NEAR(static_cast<int>((body >> 8) & 0xFF), 0x40, 1);
  EXPECT_EQ(body & 0xFF, 0u);
  // The white face picture shows the tint itself.
  EXPECT_EQ(Pixel(240, 205), 0xFF8000u);
  // The logo in the lower right.
  EXPECT_EQ(Pixel(500, 450), 0x303030u);
  // The cursor mark sits on row 2 only.
  EXPECT_TRUE(BrightIn(5, 144, 20, 160));
  EXPECT_FALSE(BrightIn(0, 96, 15, 112));
  EXPECT_FALSE(BrightIn(0, 192, 15, 208));
}

}  // namespace
