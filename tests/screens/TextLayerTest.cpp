/*
 * Draws text through the text layer into a device's back buffer and checks the result pixel by
 * pixel. The layer draws to the device DX points at, in TextColour, between BeginText and EndText,
 * and Write does these steps in order. SetUp gives a fresh device filled with one background
 * colour, and a pixel that differs from it counts as drawn. The face is shared between the tests,
 * so a test that swaps it has to put it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Graphics.h"
#include "screens/TextLayer.h"

namespace {

constexpr uint32_t Background = 0xFF204080u;

class TextLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests call SetUp again to get a clean picture. This destroys the old device, so DX has to be
    // pointed at the new one each time.
    Device = std::make_unique<TDevice>();
    DX = Device.get();
    Fill(Background);
  }
  void TearDown() override { DX = nullptr; }

  void Fill(uint32_t colour) {
    uint32_t* p = Device->BackBuffer();
    for (int i = 0; i < TDevice::Width * TDevice::Height; ++i) p[i] = colour;
  }
  void Write(int x, int y, const char* text, uint32_t colour) {
    TextColour = colour;
    BeginText();
    TextOut(x, y, text);
    EndText();
  }
  // Returns a copy, which stays valid after SetUp has replaced the device.
  std::vector<uint32_t> Picture() const {
    return {Device->BackBuffer(), Device->BackBuffer() + TDevice::Width * TDevice::Height};
  }
  int ChangedPixels() const {
    int n = 0;
    for (uint32_t p : Picture()) n += p != Background;
    return n;
  }
  static const TFont& Face() {
    const TFont* f = TextFont();
    EXPECT_NE(f, nullptr) << "a Japanese face must be installed for this test";
    return *f;
  }

  std::unique_ptr<TDevice> Device;
};

TEST_F(TextLayer, GlyphsTakeTheTextColourAndLeaveTheRestUntouched) {
  const TFont& face = Face();
  const int cell = face.TextWidth("●");
  ASSERT_GT(cell, 0);
  const int x0 = 100, y0 = 50;
  Write(x0, y0, "●●", 0x0000FF);  // 0x00BBGGRR: pure red
  const int midY = y0 + face.Ascender() - 5;
  // Full coverage in the middle of each mark, in the text colour.
  EXPECT_EQ(Device->Pixel(x0 + cell / 2, midY), 0xFFFF0000u);
  EXPECT_EQ(Device->Pixel(x0 + cell + cell / 2, midY), 0xFFFF0000u);
  // Between the two marks and around their round shapes the background shows.
  EXPECT_EQ(Device->Pixel(x0 + cell - 1, midY), Background);
  EXPECT_EQ(Device->Pixel(x0 + cell, midY), Background);
  EXPECT_EQ(Device->Pixel(x0, y0), Background);
  EXPECT_EQ(Device->Pixel(x0 + cell - 1, y0 + face.LineHeight() - 1), Background);
  // Nothing outside the text's line box changes, and every changed pixel is a blend of
  // background and text colour.
  for (int y = 0; y < TDevice::Height; ++y) {
    for (int x = 0; x < TDevice::Width; ++x) {
      const uint32_t p = Device->Pixel(x, y);
      const bool inBox = x >= x0 && x < x0 + 2 * cell && y >= y0 && y < y0 + face.LineHeight();
      if (!inBox) {
        ASSERT_EQ(p, Background) << x << "," << y;
      } else if (p != Background) {
        // Going from the background 0x204080 towards pure red, the red byte can only rise from
        // 0x20, while green and blue can only fall from 0x40 and 0x80. Half coverage gives about
        // 0x8F2040.
        ASSERT_GE((p >> 16) & 0xFF, 0x20u) << x << "," << y;
        ASSERT_LE((p >> 8) & 0xFF, 0x40u);
        ASSERT_LE(p & 0xFF, 0x80u);
        ASSERT_EQ(p >> 24, 0xFFu);
      }
    }
  }
}

TEST_F(TextLayer, FullWidthMarksDrawAndTheIdeographicSpaceOnlyAdvances) {
  const TFont& face = Face();
  EXPECT_EQ(face.TextWidth("\u3000"), face.TextWidth("あ"));
  EXPECT_GT(face.TextWidth("\u3000"), 0);

  for (const char* mark : {"●", "※", "仮", "ア"}) {
    SetUp();
    Write(10, 10, mark, 0xFFFFFF);
    EXPECT_GT(ChangedPixels(), 10) << mark;
  }

  SetUp();
  Write(10, 10, "\u3000\u3000", 0xFFFFFF);
  EXPECT_EQ(ChangedPixels(), 0);

  // A mark after a full-width space lands where the space's advance puts it.
  SetUp();
  Write(10, 10, "\u3000※", 0xFFFFFF);
  const std::vector<uint32_t> afterSpace = Picture();
  SetUp();
  // Starts further right by the space's own advance, so the two pictures match only if the space
  // moves the mark by exactly that width.
  Write(10 + face.TextWidth("\u3000"), 10, "※", 0xFFFFFF);
  EXPECT_EQ(Picture(), afterSpace);
}

TEST_F(TextLayer, TextCrossingTheEdgesIsClipped) {
  Face();
  // At -7 the text loses seven columns or rows, while 632 and 472 leave it the last eight of 640
  // by 480. The positions of two billion lie near the ends of the int range, where a sum that
  // wrapped could bring text back into view.
  const struct {
    int x, y;
    bool shows;
  } places[] = {{-7, -7, true},     {632, -7, true},    {-7, 472, true},    {632, 472, true},
                {-100, 200, false}, {700, 200, false},  {300, 600, false},  {300, -40, false},
                {-2000000000, 0, false}, {2000000000, 2000000000, false}};
  for (const auto& p : places) {
    SetUp();
    Write(p.x, p.y, "●※仮", 0xFFFFFF);
    EXPECT_EQ(ChangedPixels() > 0, p.shows) << p.x << "," << p.y;
  }
}

TEST_F(TextLayer, WithoutAFaceNothingIsDrawnAndNothingBreaks) {
  TFontRequest missing;
  missing.Family = "Kerblam No Such Face";
  // With other families ruled out there is nothing to fall back on, so InitTextLayer returns false
  // and TextFont gives null.
  missing.OtherFamilies = false;
  EXPECT_FALSE(InitTextLayer(missing));
  EXPECT_EQ(TextFont(), nullptr);
  Write(10, 10, "仮TITLE(開発中)●※\u3000", 0xFFFFFF);
  EXPECT_EQ(ChangedPixels(), 0);
  EXPECT_TRUE(InitTextLayer());  // the other tests want the real face back
  Write(10, 10, "●", 0xFFFFFF);
  EXPECT_GT(ChangedPixels(), 0);
}

// Tries TextOut before BeginText, then between the two without a device, then after EndText. The
// count at the end covers the last two.
TEST_F(TextLayer, TextOnlyLandsBetweenBeginAndEnd) {
  Face();
  TextColour = 0xFFFFFF;
  TextOut(10, 10, "●");
  EXPECT_EQ(ChangedPixels(), 0);
  BeginText();
  DX = nullptr;  // a frame without its device draws nothing rather than crash
  TextOut(10, 10, "●");
  DX = Device.get();
  EndText();
  TextOut(10, 10, "●");
  EXPECT_EQ(ChangedPixels(), 0);
}

}  // namespace
