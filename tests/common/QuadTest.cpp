/*
 * Checks quad drawing in two ways: by reading back the state that SetDrawMode leaves on a device,
 * and by drawing textured quads and comparing single pixels with values worked out here. The pixel
 * tests share one path: a device cleared to Background, a colour-keyed texture, a quad built by
 * SetRectQuad, a draw, then Pixel. Quads are as large as their texture rectangles, so a pixel's
 * offset in the quad is also its texel offset. Keyed texels must leave Background showing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/Graphics.h"
#include "common/Quad.h"

namespace {

constexpr uint32_t Background = 0xFF336699;
constexpr uint32_t Green = 0x00FF00;

// A texture of assorted colours with pure green in every seventh texel.
std::unique_ptr<TTexture> Pattern() {
  auto t = std::make_unique<TTexture>();
  // Red wraps past 255: x = 52 gives 260, stored as 4. The formula yields pure green at (0, 0),
  // which is keyed anyway since 0 % 7 == 0.
  for (int y = 0; y < TTexture::Size; ++y)
    for (int x = 0; x < TTexture::Size; ++x)
      t->At(x, y) = (x + y) % 7 == 0 ? Green : TTexture::ColorToPixel(uint8_t(x * 5), uint8_t(255 - y), uint8_t(x ^ y));
  t->SetColorKey(TTexture::ColorToPixel(0, 255, 0));
  return t;
}

std::unique_ptr<TDevice> GameDevice() {
  auto d = std::make_unique<TDevice>();
  d->SetViewport(0, 0, TDevice::Width, TDevice::Height, 0, 1);
  SetInitialDeviceState(*d);
  d->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, Background, 1, 0);
  return d;
}

// Adding 127 before the division rounds to the nearest step: 51 by 191 is 9741, plus 127 is 9868,
// giving 38. Scaling by 255 returns the channel unchanged, so a white tint must reproduce the
// texture.
uint32_t Scale(uint32_t channel, uint32_t by) { return (channel * by + 127) / 255; }

TEST(Quad, DrawModeFlagsChooseBlendAndColour) {
  struct TCase {
    uint16_t Flags;
    uint32_t DestBlend, ColorOp;
  };
  // The fourth row sets both flags of each pair, which pins precedence: inverse source alpha beats
  // destination alpha, and texture beats diffuse.
  const TCase cases[] = {
      {dmSprite, d3d::BLEND_INVSRCALPHA, d3d::TOP_SELECTARG1},
      {dmSilhouette, d3d::BLEND_INVSRCALPHA, d3d::TOP_SELECTARG2},
      {dmBlendDestAlpha | dmColorDiffuse, d3d::BLEND_DESTALPHA, d3d::TOP_SELECTARG2},
      {dmBlendInvSrcAlpha | dmBlendDestAlpha | dmColorTexture | dmColorDiffuse, d3d::BLEND_INVSRCALPHA,
       d3d::TOP_SELECTARG1},
      {0, d3d::BLEND_ZERO, d3d::TOP_DISABLE},
  };
  for (const TCase& c : cases) {
    TDevice d;
    d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_DESTCOLOR);
    SetDrawMode(d, c.Flags);
    EXPECT_EQ(d.RenderState(d3d::RS_DESTBLEND), c.DestBlend) << std::hex << c.Flags;
    EXPECT_EQ(d.TextureStageState(d3d::TSS_COLOROP), c.ColorOp) << std::hex << c.Flags;
    EXPECT_EQ(d.RenderState(d3d::RS_SRCBLEND), d3d::BLEND_DESTCOLOR) << "the source blend is not SetDrawMode's";
  }
}

TEST(Quad, BothDrawModesLeaveOutPureGreen) {
  struct TCase {
    uint32_t Texel;
    bool Drawn;
  };
  // The neighbours differ from the key by one step in one channel, so a key match with any
  // tolerance fails.
  const TCase texels[] = {{0x00FF00, false}, {0x00FE00, true}, {0x01FF00, true}};
  for (uint16_t mode : {dmSprite, dmSilhouette}) {
    for (const TCase& c : texels) {
      auto d = GameDevice();
      TTexture tex;
      // A uniform texture makes the result independent of which texel lands on (16, 16).
      std::fill(tex.Pixels(), tex.Pixels() + TTexture::Size * TTexture::Size, c.Texel);
      tex.SetColorKey(TTexture::ColorToPixel(0, 255, 0));
      SetDrawMode(*d, mode);
      d->SetTexture(0, &tex);
      TQuad q;
      SetRectQuad(q, 0, 0, 32, 32, 0, 0, 32, 32, 0xFFC08040);
      DrawQuad(*d, q);
      const uint32_t shown = mode == dmSprite ? (0xFF000000u | c.Texel) : 0xFFC08040u;
      EXPECT_EQ(d->Pixel(16, 16), c.Drawn ? shown : Background) << "mode " << mode << std::hex << " texel " << c.Texel;
    }
  }
}

TEST(Quad, TintedSpriteMultipliesTheTintOntoTheTexture) {
  auto tex = Pattern();
  for (uint32_t tint : {0xFFFFFFFFu, 0xFFD0D0FFu, 0xFF40FF80u}) {
    auto d = GameDevice();
    TQuad q;
    SetRectQuad(q, 100, 100, 132, 132, 64, 32, 96, 64, tint);  // texels 64..95, 32..63
    DrawTintedSprite(*d, tex.get(), q);
    EXPECT_EQ(d->RenderState(d3d::RS_SRCBLEND), d3d::BLEND_SRCALPHA);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint32_t t = tex->At(64 + x, 32 + y);
        uint32_t expected = Background;
        if (t != Green) {
          expected = 0xFF000000u | (Scale((t >> 16) & 0xFF, (tint >> 16) & 0xFF) << 16) |
                     (Scale((t >> 8) & 0xFF, (tint >> 8) & 0xFF) << 8) | Scale(t & 0xFF, tint & 0xFF);
        }
        ASSERT_EQ(d->Pixel(100 + x, 100 + y), expected) << std::hex << "tint " << tint << std::dec << " at " << x << "," << y;
      }
    // Nothing outside the quad.
    EXPECT_EQ(d->Pixel(99, 100), Background);
    // Right and bottom edges are exclusive: the quad covers 100 to 131, so 132 stays untouched.
    EXPECT_EQ(d->Pixel(132, 131), Background);
    EXPECT_EQ(d->Pixel(131, 132), Background);
  }
}

TEST(Quad, FadedSpriteBlendsOverWhatIsThere) {
  auto tex = Pattern();
  auto d = GameDevice();
  SetDrawMode(*d, dmSprite);
  d->SetTexture(0, tex.get());
  TQuad q;
  SetRectQuad(q, 0, 0, 32, 32, 0, 0, 32, 32, 0x40FFFFFF);  // the ghost's first alpha
  DrawQuad(*d, q);
  const uint32_t t = tex->At(1, 1);
  ASSERT_NE(t, Green);
  // 0xBF is 255 - 0x40. Both products are rounded before the sum: green at (1, 1) is 254, giving
  // 64 + 76 = 140.
  auto mix = [](uint32_t s, uint32_t b) { return Scale(s, 0x40) + Scale(b, 0xBF); };
  const uint32_t expected = 0xFF000000u | (mix((t >> 16) & 0xFF, 0x33) << 16) | (mix((t >> 8) & 0xFF, 0x66) << 8) |
                            mix(t & 0xFF, 0x99);
  EXPECT_EQ(d->Pixel(1, 1), expected);
  EXPECT_EQ(d->Pixel(0, 0), Background);  // texel (0, 0) is keyed
}

}  // namespace
