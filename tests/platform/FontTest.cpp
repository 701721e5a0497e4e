/*
 * Checks UTF-8 decoding by NextCodePoint and measuring and drawing by TFont. The decoding test
 * runs a table and needs no font. The others share a fixture whose SetUp loads a face, then
 * measure strings or draw them into small in-memory canvases and compare pixels. One test points
 * fontconfig at an empty configuration for a while and must put the environment back before it
 * ends.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Font.h"

namespace {

TEST(CodePoints, DecodeWellFormedAndSkipMalformedBytes) {
  struct Case {
    const char* bytes;
    int32_t cp;
    size_t next;
  };
  // Well-formed input moves the position past the whole sequence: E3 81 82 gives (3 << 12) + (1 <<
  // 6) + 2 = 0x3042 and next 3. Malformed input gives -1 and moves one byte, so the decoder can
  // pick up again at the following byte.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE3\x81\x82", 0x3042, 3},       // あ
      {"\xE3\x80\x80", 0x3000, 3},       // the ideographic space
      {"\xF0\x9F\x98\x80", 0x1F600, 4},  // beyond the basic plane
      {"\x80", -1, 1},                   // stray continuation byte
      {"\xC0\x80", -1, 1},               // overlong zero
      {"\xE0\x80\xAF", -1, 1},           // overlong slash
      {"\xED\xA0\x80", -1, 1},           // a surrogate
      {"\xF4\x90\x80\x80", -1, 1},       // past U+10FFFF
      {"\xE3\x81", -1, 1},               // cut at the end
      {"\xE3\x41\x82", -1, 1},           // continuation missing
      {"\xFF", -1, 1},
  };
  for (const Case& c : cases) {
    const std::string s(c.bytes);
    size_t pos = 0;
    EXPECT_EQ(NextCodePoint(s, pos), c.cp) << s;
    EXPECT_EQ(pos, c.next) << s;
  }
}

class Font : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 32;
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a loaded
  // face.
  void SetUp() override { ASSERT_TRUE(Face.Init()) << "a Japanese face must be installed for this test"; }
  std::vector<uint32_t> Canvas(uint32_t colour) const { return std::vector<uint32_t>(W * H, colour); }
  TFont Face;
};

TEST_F(Font, FindsAJapaneseFaceAtFifteenPixels) {
  EXPECT_FALSE(Face.FacePath().empty());
  EXPECT_GT(Face.Ascender(), 8);
  EXPECT_LE(Face.Ascender(), 15);
  EXPECT_GE(Face.LineHeight(), 15);
  // Full-width characters advance one em.
  for (const char* s : {"仮", "●", "※", "あ", "ア", "漢", "\u3000"}) EXPECT_EQ(Face.TextWidth(s), 15) << s;
  EXPECT_LT(Face.TextWidth("W"), Face.TextWidth("あ"));  // Latin letters are half width
}

TEST_F(Font, ControlsAndMalformedBytesTakeNoRoom) {
  // The literal is split before B because B is a hex digit and would otherwise be read as part of
  // the \x80 escape.
  EXPECT_EQ(Face.TextWidth("A\x01\xFF\x80" "B\n"), Face.TextWidth("AB"));
  EXPECT_EQ(Face.TextWidth(""), 0);
  std::vector<uint32_t> a = Canvas(0xFF000000), b = Canvas(0xFF000000);
  // The cut sequence E3 81 must be skipped without an advance, so B lands where it does in "AB".
  Face.Draw(a.data(), W, H, 1, 1, "A\xE3\x81" "B", 0xFFFFFF);
  Face.Draw(b.data(), W, H, 1, 1, "AB", 0xFFFFFF);
  EXPECT_EQ(a, b);
}

TEST_F(Font, BlendsCoverageKeepingAlphaAndClipsToTheRectangle) {
  // In each channel the background is lower than the text colour, so a correct blend lies between
  // the two: red from 0x20 to 0xE0, for instance.
  const uint32_t bg = 0x7F204060;
  std::vector<uint32_t> px = Canvas(bg);
  Face.Draw(px.data(), W, H, 2, 2, "漢●", 0xE0C0A0);
  int full = 0, partial = 0;
  for (uint32_t p : px) {
    ASSERT_EQ(p >> 24, 0x7Fu);  // the buffer's alpha is never written
    if (p == bg) continue;
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    ASSERT_TRUE(r >= 0x20 && r <= 0xE0 && g >= 0x40 && g <= 0xC0 && b >= 0x60 && b <= 0xA0) << std::hex << p;
    if ((p & 0xFFFFFF) == 0xE0C0A0) {
      ++full;
    } else {
      ++partial;
    }
  }
  EXPECT_GT(full, 20);
  EXPECT_GT(partial, 0);  // edges are smoothed

  std::vector<uint32_t> clipped = Canvas(bg);
  const TFontClip clip{10, 5, 20, 12};
  Face.Draw(clipped.data(), W, H, 2, 2, "漢●", 0xE0C0A0, clip);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Right and Bottom are exclusive: this clip covers x 10 to 19 and y 5 to 11. Inside it the
      // pixels must equal the unclipped drawing, so clipping may not shift a glyph.
      const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
      ASSERT_EQ(clipped[y * W + x], inside ? px[y * W + x] : bg) << x << "," << y;
    }
  }
}

// With no fonts configured at all the search fails cleanly: nothing is drawn, every
// text measures 0, and a later search with the fonts back succeeds.
TEST_F(Font, NoFontsInstalledMeansNoFaceAndNoDrawing) {
  // mkdtemp writes the final name into this buffer, so it has to be a writable array.
  char dir[] = "/tmp/kerblam-font-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string conf = std::string(dir) + "/fonts.conf";
  FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
  std::fclose(f);
  const char* old = getenv("FONTCONFIG_FILE");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards old only
  // tells whether the variable was set.
  const std::string saved = old ? old : "";
  // From here until the variable is restored there are only EXPECT checks, so a failure cannot
  // return early and leave the changed environment to later tests.
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);

  TFont none;
  EXPECT_FALSE(none.Init());
  EXPECT_FALSE(none.Ready());
  EXPECT_EQ(none.TextWidth("仮TITLE"), 0);
  EXPECT_EQ(none.Ascender(), 0);
  std::vector<uint32_t> px = Canvas(0xFF000000);
  none.Draw(px.data(), W, H, 0, 0, "仮●", 0xFFFFFF);
  EXPECT_EQ(px, Canvas(0xFF000000));

  if (old) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  std::remove(conf.c_str());
  rmdir(dir);
  EXPECT_TRUE(none.Init());
}

TEST_F(Font, AFamilyDemandedAloneMustExist) {
  TFontRequest request;
  request.Family = "Kerblam No Such Face";
  request.OtherFamilies = false;
  // The failed search also drops the face that SetUp loaded: Ready turns false.
  EXPECT_FALSE(Face.Init(request));
  EXPECT_FALSE(Face.Ready());
  request.Family = "IPAGothic";
  EXPECT_TRUE(Face.Init(request));
  // Any family will do when the preferred one is missing.
  request.Family = "Kerblam No Such Face";
  request.OtherFamilies = true;
  EXPECT_TRUE(Face.Init(request));
}

}  // namespace
