// The window's mode (scale, full screen) as the program keeps and restores it, its
// keys, the mouse in picture coordinates, and the clear refusal without a display. On
// SDL's dummy display (1024x768: only 1x fits), so no real desktop is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Window.h"

namespace {

// Drives a TWindow without a real desktop: the tests open it at 640x480, feed it hand-built SDL
// events and read back its mode, picture area and translated coordinates. The video driver is
// chosen through the environment, so that must be set before Open starts video. SetUp writes the
// variable again for each test, which matters because the last one clears it.
class WindowTest : public ::testing::Test {
 protected:
  // SDL_Init(0) starts no subsystem, so video is still down when a test body begins and a later
  // change of the environment can still decide what Open finds.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(0), 0);
  }
  // Runs after the test body, when its local TWindow is already destroyed, so SDL outlives the
  // window.
  void TearDown() override { SDL_Quit(); }
};

TEST_F(WindowTest, ModeIsKeptRestoredAndReportedWhenThePlayerChangesIt) {
  TWindow w;
  ASSERT_TRUE(w.Open("test", 640, 480, {false, 3})) << w.Error();
  EXPECT_EQ(w.DesktopScale(), 1);
  EXPECT_EQ(w.Mode(), (TWindowMode{false, 1})) << "a scale the desktop cannot take is lowered";

  std::vector<TWindowMode> reported;
  w.OnModeChanged = [&](const TWindowMode& m) { reported.push_back(m); };
  // Scale 0 names no scale of its own and reads back as 1.
  w.SetMode({true, 0});
  EXPECT_EQ(w.Mode(), (TWindowMode{true, 1}));
  EXPECT_TRUE(reported.empty()) << "a mode set by the program is not reported back";
  w.SetMode({false, 0});
  EXPECT_EQ(w.Mode(), (TWindowMode{false, 1}));

  // SDL numbers windows from 1, so the only window open here has that id.
  SDL_Window* sdl = SDL_GetWindowFromID(1);
  ASSERT_NE(sdl, nullptr);
  struct Case {
    const char* What;
    SDL_Scancode Code;
    Uint16 Mod;
    bool Toggles;
  };
  const Case keys[] = {{"F11", SDL_SCANCODE_F11, KMOD_NONE, true},
                       {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, true},
                       {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, true},
                       {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, false},
                       {"Ctrl+Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, false},
                       {"Z", SDL_SCANCODE_Z, KMOD_NONE, false}};
  // The expected state, flipped by toggling rows only: the three toggles give true, false, true,
  // and the other rows must leave it true.
  bool full = false;
  for (const Case& c : keys) {
    SCOPED_TRACE(c.What);
    reported.clear();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(sdl);
    e.key.keysym.scancode = c.Code;
    e.key.keysym.mod = c.Mod;
    EXPECT_EQ(w.HandleEvent(e), c.Toggles) << "the toggle keys are the window's own";
    if (c.Toggles) full = !full;
    EXPECT_EQ(w.Mode().FullScreen, full);
    // Asserted rather than expected, since reported[0] is read next.
    ASSERT_EQ(reported.size(), c.Toggles ? 1u : 0u);
    if (c.Toggles) {
      EXPECT_EQ(reported[0], w.Mode());
    }
    e.key.repeat = 1;
    w.HandleEvent(e);
    EXPECT_EQ(w.Mode().FullScreen, full) << "a held key toggles once";
  }
  if (full) w.SetMode({false, 1});
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(WindowTest, MouseEventsArriveInPictureCoordinates) {
  TWindow w;
  ASSERT_TRUE(w.Open("test", 640, 480)) << w.Error();
  w.SetMode({true, 0});  // the dummy desktop, 1024x768: 1x at (192, 144)
  SDL_Window* sdl = SDL_GetWindowFromID(1);
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  ASSERT_EQ(width, 1024);
  // The size change is handed over directly, as the test pumps no event queue. The margins are
  // then (1024-640)/2 = 192 and (768-480)/2 = 144.
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.windowID = SDL_GetWindowID(sdl);
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  w.HandleEvent(resized);
  EXPECT_EQ(w.PictureArea().X, 192);
  EXPECT_EQ(w.PictureArea().Y, 144);

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 192 + 208;
  e.button.y = 144 + 240;
  SDL_Event p = w.ToPicture(e);
  EXPECT_EQ(p.button.x, 208);
  EXPECT_EQ(p.button.y, 240);
  // SDL_Event is a union, so the motion fields are written anew after the type changes.
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 10;
  e.motion.y = 10;
  p = w.ToPicture(e);
  EXPECT_EQ(p.motion.x, 10 - 192) << "over the border: outside the picture";
  EXPECT_EQ(p.motion.y, 10 - 144);
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_Z;
  EXPECT_EQ(w.ToPicture(e).key.keysym.scancode, SDL_SCANCODE_Z) << "other events pass unchanged";
}

TEST_F(WindowTest, WithoutAnyDisplayOpenSaysSoUnlessADriverWasAskedFor) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TWindow w;
  EXPECT_FALSE(w.Open("test", 640, 480));
  EXPECT_TRUE(w.NoDisplay());
  EXPECT_NE(w.Error().find("DISPLAY"), std::string::npos) << w.Error();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "no fallback driver that shows nothing";
}

}  // namespace
