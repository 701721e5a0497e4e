#include <gtest/gtest.h>

#include <vector>

#include "platform/PictureLayout.h"

namespace {

constexpr int PW = 640, PH = 480;

TEST(PictureLayout, WholeScalesFirstCentredOnBlackThenShrunkKeepingTheShape) {
  struct Case {
    int W, H;
    TPictureRect Want;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480, 1}},
      {1280, 960, {0, 0, 1280, 960, 2}},
      {1000, 700, {180, 110, 640, 480, 1}},      // no 2x: 1x centred, not stretched
      {1920, 1080, {320, 60, 1280, 960, 2}},     // full screen on 1080p
      {3840, 2160, {640, 120, 2560, 1920, 4}},   // 4K
      {2560, 1440, {320, 0, 1920, 1440, 3}},
      {1279, 960, {319, 240, 640, 480, 1}},      // one pixel short of 2x
      {600, 400, {33, 0, 533, 400, 0}},          // too low: the height decides
      {320, 480, {0, 120, 320, 240, 0}},         // too narrow: the width decides
      {639, 480, {0, 0, 639, 479, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    const TPictureRect r = PlacePicture(PW, PH, c.W, c.H);
    EXPECT_EQ(r.X, c.Want.X);
    EXPECT_EQ(r.Y, c.Want.Y);
    EXPECT_EQ(r.W, c.Want.W);
    EXPECT_EQ(r.H, c.Want.H);
    EXPECT_EQ(r.Scale, c.Want.Scale);
    EXPECT_LE(r.X + r.W, c.W);
    EXPECT_LE(r.Y + r.H, c.H);
  }
  EXPECT_EQ(WholeScaleFitting(PW, PH, 1920, 1080), 2) << "the window opens at 2x on a 1080p desktop";
  EXPECT_EQ(WholeScaleFitting(PW, PH, 1920, 1050), 2) << "with a panel";
  EXPECT_EQ(WholeScaleFitting(PW, PH, 1366, 768), 1);
  EXPECT_EQ(WholeScaleFitting(PW, PH, 800, 400), 0);
}

TEST(PictureLayout, WindowPointsMapToThePicturePixelUnderThem) {
  struct Case {
    int W, H, X, Y, PX, PY;
  };
  const Case cases[] = {
      {1280, 960, 0, 0, 0, 0},         {1280, 960, 1, 1, 0, 0},
      {1280, 960, 2, 3, 1, 1},         {1280, 960, 1279, 959, 639, 479},
      {1280, 960, 463, 527, 231, 263},  // the take-part button's last pixel
      {1280, 960, 464, 480, 232, 240},  // just right of it
      {1920, 1080, 320, 60, 0, 0},     {1920, 1080, 319, 59, -1, -1},  // the border, left of the picture
      {1920, 1080, 1600, 1020, 640, 480},                              // and right of it
      {1000, 700, 180 + 208, 110 + 240, 208, 240},
      {1000, 700, 0, 0, -180, -110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.X << "," << c.Y);
    int px = 0, py = 0;
    WindowToPicture(PlacePicture(PW, PH, c.W, c.H), PW, PH, c.X, c.Y, px, py);
    EXPECT_EQ(px, c.PX);
    EXPECT_EQ(py, c.PY);
  }
}

// Every window pixel of the picture shows the picture pixel the mouse maps it to, at
// whole scales and shrunk alike; nothing outside the rectangle is written.
TEST(PictureLayout, ScaledPixelsAreThePixelsTheMouseMapsTo) {
  std::vector<uint32_t> src(static_cast<size_t>(PW) * PH);
  for (int y = 0; y < PH; ++y)
    for (int x = 0; x < PW; ++x) src[static_cast<size_t>(y) * PW + x] = 0xFF000000u | (uint32_t(x) << 12) | uint32_t(y);
  const struct {
    int W, H;
  } windows[] = {{640, 480}, {1280, 960}, {1000, 700}, {1920, 1080}, {2000, 1500}, {600, 400}, {321, 500}};
  constexpr uint32_t Untouched = 0x12345678;
  for (const auto& win : windows) {
    SCOPED_TRACE(testing::Message() << win.W << "x" << win.H);
    const int pitch = win.W + 7;  // rows longer than the window, as surfaces may have
    std::vector<uint32_t> dst(static_cast<size_t>(pitch) * win.H, Untouched);
    const TPictureRect r = PlacePicture(PW, PH, win.W, win.H);
    ScalePicture(src.data(), PW, PH, dst.data(), pitch, r);
    int wrong = 0, outside = 0;
    for (int y = 0; y < win.H; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const uint32_t got = dst[static_cast<size_t>(y) * pitch + x];
        const bool inside = x >= r.X && x < r.X + r.W && y >= r.Y && y < r.Y + r.H;
        if (!inside) {
          outside += got != Untouched;
          continue;
        }
        int px = 0, py = 0;
        WindowToPicture(r, PW, PH, x, y, px, py);
        wrong += got != src[static_cast<size_t>(py) * PW + px];
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0);
  }
}

TEST(PictureLayout, PictureRectanglesLandOnTheWindowPixelsShowingThem) {
  // The name box (x 112, y 62, 137 x 23), where the input method's window goes.
  struct Case {
    int W, H;
    TPictureRect Want;
  };
  const Case cases[] = {
      {640, 480, {112, 62, 137, 23, 1}},
      {1280, 960, {224, 124, 274, 46, 2}},
      {1920, 1080, {320 + 224, 60 + 124, 274, 46, 2}},
      {1000, 700, {180 + 112, 110 + 62, 137, 23, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    const TPictureRect r = PictureToWindow(PlacePicture(PW, PH, c.W, c.H), PW, PH, 112, 62, 137, 23);
    EXPECT_EQ(r.X, c.Want.X);
    EXPECT_EQ(r.Y, c.Want.Y);
    EXPECT_EQ(r.W, c.Want.W);
    EXPECT_EQ(r.H, c.Want.H);
  }
}

}  // namespace
