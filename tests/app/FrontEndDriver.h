// Drives the real program in this process, frame by frame through the frame loop, with
// scripted keys: start-up as a headless run, then whatever frames a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "app/FrameLoop.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "screens/Title.h"
#include "types/GameState.h"

// The program's form, headless, as the game's main would make it: assets from the build,
// the frames unpaced unless `paced`.
inline void StartHeadless(TMain& form, bool paced = false) {
  form.Headless = true;
  Main = &form;
  AssetDirectory = KERBLAM_BIN_DIR;
  if (!paced) Options.NoPacing = true;
  DXInit();
}

// Runs `frame` until `done`, at most `limit` times; whether it is done.
inline bool RunFramesUntil(const std::function<void()>& frame, const std::function<bool()>& done, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    frame();
  }
  return done();
}

class FrontEndTest : public ::testing::Test {
 protected:
  static std::set<int>& KeysDown() {
    static std::set<int> keys;
    return keys;
  }

  static void SetUpTestSuite() {
    static TMain form;
    StartHeadless(form);
    TitleCursor = 0;  // as at the program's start
    form.DI.SetSource([](std::array<uint8_t, TKeyboard::KeyCount>& keys) {
      for (int k : KeysDown()) keys[k] = 1;
      return true;
    });
  }

  // Runs one frame with these keys down; `shot` names a picture of it for the gallery
  // (written when KERBLAM_GALLERY_DIR names a folder).
  static void Frame(std::set<int> keys = {}, const char* shot = nullptr) {
    KeysDown() = std::move(keys);
    const char* dir = std::getenv("KERBLAM_GALLERY_DIR");
    if (shot != nullptr && dir != nullptr) {
      Options.Screenshots.push_back({FramesPresented + 1, std::string(dir) + "/" + shot + ".png"});
    }
    bool done = false;
    AppIdle(DefaultFrameSteps(), done);
  }
  static void Frames(int n, std::set<int> keys = {}) {
    for (int i = 0; i < n; ++i) Frame(keys);
  }
  static void Press(int key) {
    Frame({key});
    Frame();
  }
  static uint32_t Pixel(int x, int y) { return Main->Device.Pixel(x, y) & 0xFFFFFF; }
  // Pixels in a rectangle whose every channel is over `level`: text and the logo, not
  // the dimmed scenery behind the title.
  static int Bright(int x0, int y0, int x1, int y1, uint32_t level = 0xC0) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = Pixel(x, y);
        n += (p & 0xFF) > level && ((p >> 8) & 0xFF) > level && (p >> 16) > level;
      }
    return n;
  }
  // Pixels in a rectangle that are not black.
  static int Lit(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(x, y) != 0;
    return n;
  }
};
