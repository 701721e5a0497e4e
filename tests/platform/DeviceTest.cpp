/*
 * Draws small scenes with the software device and compares its pixels and depths with values
 * worked out by hand, or with a second route that must give the same result. A typical test calls
 * SpriteState, changes one or two states, binds a texture, draws a four-vertex strip and reads
 * Pixel or Depth. States, colours and depths carry over from draw to draw, so table-driven tests
 * mostly make a new device for each case. The last tests call the row kernels directly and hold
 * the vector forms against the scalar one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/RasterRow.h"

namespace {

constexpr uint32_t Green = 0x00FF00;

// Wraps the array in a struct so that a quad can be returned by value and copied, which a bare
// array does not allow.
struct TVerts {
  TTLVertex V[4];
};

// The default depth 0.5 is nearer than the 1.0 of a fresh device, so a first draw passes the depth
// test. Later draws at 0.5 pass as well, because equal depths are let through.
TTLVertex Vtx(float x, float y, float u, float v, uint32_t diffuse = 0xFFFFFFFF, float z = 0.5f) {
  return TTLVertex{x, y, z, 0.2f, diffuse, 0, u, v};
}

// A quad in the game's vertex order: top-left, top-right, bottom-left, bottom-right.
TVerts Rect(float l, float t, float r, float b, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
            uint32_t diffuse = 0xFFFFFFFF) {
  // Swapping u0 with u1 mirrors the texture and keeps the winding, whereas swapping l with r would
  // turn the quad over and get it culled.
  return TVerts{{Vtx(l, t, u0, v0, diffuse), Vtx(r, t, u1, v0, diffuse), Vtx(l, b, u0, v1, diffuse),
                 Vtx(r, b, u1, v1, diffuse)}};
}

void Draw(TDevice& d, const TVerts& q) { d.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, q.V, 4, 0); }

// The same quad as two separate triangles, which never takes the rectangle route.
void DrawAsTriangles(TDevice& d, const TVerts& q) {
  // A strip reverses the winding of its second triangle. Sent alone, that triangle is a first one,
  // so its vertices are listed as 2, 1, 3 to stay clockwise; in the order 1, 2, 3 it would be
  // culled.
  const TTLVertex first[3] = {q.V[0], q.V[1], q.V[2]};
  const TTLVertex second[3] = {q.V[2], q.V[1], q.V[3]};
  d.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, first, 3, 0);
  d.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, second, 3, 0);
}

// The game's standing state: alpha-blended texture colour with colour keying.
void SpriteState(TDevice& d) {
  // Colour comes from the texture alone, and the diffuse colour acts only through its alpha. The
  // second colour argument is set although this operation ignores it, so a test can switch to
  // vertex colours just by changing the operation to SELECTARG2.
  d.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
  d.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG1);
  d.SetTextureStageState(0, d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
  d.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
  d.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
  d.SetRenderState(d3d::RS_COLORKEYENABLE, 1);
  d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
  d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
  d.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
}

std::unique_ptr<TTexture> Filled(uint32_t texel) {
  auto t = std::make_unique<TTexture>();
  std::fill(t->Pixels(), t->Pixels() + TTexture::Size * TTexture::Size, texel);
  t->SetColorKey(Green);
  return t;
}

// Texel (x, y) is 0xXXYY40: the colour tells which texel was sampled.
std::unique_ptr<TTexture> CoordTexture() {
  // Blue 0x40 has two uses. Without it texel (0, 255) would be 0x00FF00, the key colour, and would
  // vanish; and texel (0, 0) would be black, which Painted cannot tell from the background.
  auto t = std::make_unique<TTexture>();
  for (int y = 0; y < TTexture::Size; ++y)
    for (int x = 0; x < TTexture::Size; ++x) t->At(x, y) = (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x40;
  t->SetColorKey(Green);
  return t;
}

int SampledColumn(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int SampledRow(uint32_t pixel) { return (pixel >> 8) & 0xFF; }

// Pixels that differ from the cleared black background.
std::set<std::pair<int, int>> Painted(const TDevice& d) {
  // A drawn pixel that ends up black is missed, so callers need textures without black texels.
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < TDevice::Height; ++y)
    for (int x = 0; x < TDevice::Width; ++x)
      if (d.Pixel(x, y) != 0xFF000000u) out.insert({x, y});
  return out;
}

TEST(Device, StartsWithDirect3DDefaults) {
  TDevice d;
  EXPECT_EQ(d.RenderState(d3d::RS_SRCBLEND), d3d::BLEND_ONE);
  EXPECT_EQ(d.RenderState(d3d::RS_DESTBLEND), d3d::BLEND_ZERO);
  EXPECT_EQ(d.RenderState(d3d::RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(d.RenderState(d3d::RS_COLORKEYENABLE), 0u);
  EXPECT_EQ(d.TextureStageState(d3d::TSS_COLOROP), d3d::TOP_MODULATE);
  EXPECT_EQ(d.TextureStageState(d3d::TSS_ALPHAOP), d3d::TOP_SELECTARG1);
  // Defaults: texture times diffuse, no blending, no key: green is drawn, tinted.
  auto tex = Filled(0x804020);
  d.SetTexture(0, tex.get());
  // The diffuse alpha of 0x10 has no effect while blending is off. What remains is the product:
  // 0x80 * 0x80 / 255 = 0x40, 0x40 * 0xFF / 255 = 0x40 and 0x20 * 0x40 / 255 = 8.
  Draw(d, Rect(0, 0, 4, 4, 0, 0, 1, 1, 0x1080FF40));
  EXPECT_EQ(d.Pixel(1, 1), 0xFF404008u);
  auto green = Filled(Green);
  d.SetTexture(0, green.get());
  Draw(d, Rect(0, 0, 4, 4));
  EXPECT_EQ(d.Pixel(1, 1), 0xFF00FF00u);
}

TEST(Device, VertexAlphaFadesTheSpriteOverBlack) {
  struct TCase {
    uint32_t Texel, Alpha, Expected;
  };
  // 0x11 / 0xFF is about 7 percent; channels are rounded to nearest.
  const TCase cases[] = {
      {0xFFFFFF, 0x11, 0x111111}, {0x804020, 0x11, 0x090402}, {0x0F0807, 0x11, 0x010100},
      {0x804020, 0xFF, 0x804020}, {0x804020, 0x00, 0x000000}, {0xFF8001, 0x80, 0x804001},
  };
  // Over black the blend comes down to texel times alpha. For 0x0F0807 at 0x11 that is 15 * 17 /
  // 255 = 1, then 8 * 17 / 255 = 0.53, rounded to 1, and 7 * 17 / 255 = 0.47, rounded to 0, hence
  // 0x010100.
  for (const TCase& c : cases) {
    TDevice d;
    SpriteState(d);
    auto tex = Filled(c.Texel);
    d.SetTexture(0, tex.get());
    Draw(d, Rect(10, 10, 20, 20, 0, 0, 1, 1, (c.Alpha << 24) | 0x123456));
    EXPECT_EQ(d.Pixel(15, 15), 0xFF000000u | c.Expected) << std::hex << c.Texel << " alpha " << c.Alpha;
  }
}

TEST(Device, BlendFactors) {
  struct TCase {
    uint32_t Src, Dest, SrcColor, DestColor, Expected;
  };
  // SRCALPHA with INVSRCALPHA, 0x80FF0001 on 0x00FF01, gives red 255 * 128 / 255 = 128, green 255
  // * 127 / 255 = 127 and blue 0.50 + 0.50 = 1. The DESTALPHA rows take the buffer's alpha as 255,
  // so that factor is one and its inverse zero. In the last row 128 plus 128 * 127 / 255 = 64
  // makes 0xC0.
  const TCase cases[] = {
      {d3d::BLEND_ONE, d3d::BLEND_ZERO, 0x804080C0, 0x102030, 0x4080C0},
      {d3d::BLEND_ZERO, d3d::BLEND_ONE, 0x804080C0, 0x102030, 0x102030},
      {d3d::BLEND_ONE, d3d::BLEND_ONE, 0x80F08001, 0x209001, 0xFFFF02},  // clamped
      {d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA, 0x80FF0001, 0x00FF01, 0x807F01},
      {d3d::BLEND_DESTALPHA, d3d::BLEND_INVDESTALPHA, 0x10112233, 0x445566, 0x112233},
      {d3d::BLEND_INVDESTALPHA, d3d::BLEND_DESTALPHA, 0x10112233, 0x445566, 0x445566},
      {d3d::BLEND_DESTCOLOR, d3d::BLEND_ZERO, 0xFFFF8000, 0x4080FF, 0x404000},
      {d3d::BLEND_SRCCOLOR, d3d::BLEND_ZERO, 0xFF80FF10, 0x000000, 0x40FF01},
      {d3d::BLEND_ZERO, d3d::BLEND_INVSRCCOLOR, 0xFFFF0080, 0xFFFFFF, 0x00FF7F},
      {d3d::BLEND_ONE, d3d::BLEND_SRCCOLOR, 0x00000000, 0x80FF10, 0x000000},
      {d3d::BLEND_DESTCOLOR, d3d::BLEND_INVSRCALPHA, 0x80FFFFFF, 0x808080, 0xC0C0C0},
  };
  for (const TCase& c : cases) {
    TDevice d;
    SpriteState(d);
    // With SELECTARG2 and no texture bound, both colour and alpha come from the vertex, so
    // SrcColor in the table is the whole source pixel.
    d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
    d.SetRenderState(d3d::RS_SRCBLEND, c.Src);
    d.SetRenderState(d3d::RS_DESTBLEND, c.Dest);
    d.Clear(0, 0, 8, 8, d3d::CLEAR_TARGET, c.DestColor, 1.0f, 0);
    Draw(d, Rect(0, 0, 8, 8, 0, 0, 1, 1, c.SrcColor));
    EXPECT_EQ(d.Pixel(3, 3), 0xFF000000u | c.Expected) << "blend " << c.Src << "/" << c.Dest;
  }
  // With blending off the factors do not apply.
  TDevice d;
  SpriteState(d);
  d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
  d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 0);
  d.Clear(0, 0, 8, 8, d3d::CLEAR_TARGET, 0xFFFFFF, 1.0f, 0);
  Draw(d, Rect(0, 0, 8, 8, 0, 0, 1, 1, 0x20405060));
  EXPECT_EQ(d.Pixel(3, 3), 0xFF405060u);
}

TEST(Device, ColourSelection) {
  struct TCase {
    uint32_t Op, Arg1, Arg2;
    bool NullTexture;
    uint32_t Expected;
  };
  const uint32_t diffuse = 0xFF80FF40, texel = 0x804020;
  // At stage 0 TA_CURRENT means the diffuse colour, and TOP_DISABLE passes the diffuse through.
  // The diffuse alpha is 0xFF, so the blending left on by SpriteState does not alter the expected
  // colours. A missing texture counts as white, which leaves the diffuse unchanged in a product.
  const TCase cases[] = {
      {d3d::TOP_SELECTARG1, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, false, texel},
      {d3d::TOP_SELECTARG2, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, false, 0x80FF40},
      {d3d::TOP_SELECTARG1, d3d::TA_DIFFUSE, d3d::TA_TEXTURE, false, 0x80FF40},
      {d3d::TOP_MODULATE, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, false, 0x404008},
      {d3d::TOP_MODULATE, d3d::TA_TEXTURE, d3d::TA_CURRENT, false, 0x404008},
      {d3d::TOP_DISABLE, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, false, 0x80FF40},
      {d3d::TOP_SELECTARG1, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, true, 0xFFFFFF},  // no texture: white
      {d3d::TOP_MODULATE, d3d::TA_TEXTURE, d3d::TA_DIFFUSE, true, 0x80FF40},
  };
  for (const TCase& c : cases) {
    TDevice d;
    SpriteState(d);
    d.SetTextureStageState(0, d3d::TSS_COLOROP, c.Op);
    d.SetTextureStageState(0, d3d::TSS_COLORARG1, c.Arg1);
    d.SetTextureStageState(0, d3d::TSS_COLORARG2, c.Arg2);
    auto tex = Filled(texel);
    d.SetTexture(0, c.NullTexture ? nullptr : tex.get());
    Draw(d, Rect(0, 0, 8, 8, 0, 0, 1, 1, diffuse));
    EXPECT_EQ(d.Pixel(3, 3), 0xFF000000u | c.Expected) << "op " << c.Op << " args " << c.Arg1 << "," << c.Arg2;
  }
}

TEST(Device, PureGreenIsNeverDrawnAndItsNeighboursAre) {
  struct TCase {
    uint32_t Texel;
    bool Drawn;
  };
  const TCase texels[] = {{0x00FF00, false}, {0x00FE00, true}, {0x01FF00, true}, {0x00FF01, true}};
  // The key is tested on the texel even when the colour drawn is the vertex colour: with
  // SELECTARG2 a green texel still leaves a hole.
  for (uint32_t op : {d3d::TOP_SELECTARG1, d3d::TOP_SELECTARG2}) {
    for (const TCase& c : texels) {
      TDevice d;
      SpriteState(d);
      d.SetTextureStageState(0, d3d::TSS_COLOROP, op);
      // A background that is neither black nor a drawn colour tells a skipped pixel from one
      // painted black.
      d.Clear(0, 0, 640, 480, d3d::CLEAR_TARGET, 0x123456, 1.0f, 0);
      auto tex = Filled(c.Texel);
      d.SetTexture(0, tex.get());
      Draw(d, Rect(0, 0, 8, 8, 0, 0, 1, 1, 0xFFC0C0C0));
      const uint32_t drawn = op == d3d::TOP_SELECTARG1 ? c.Texel : 0xC0C0C0;
      EXPECT_EQ(d.Pixel(3, 3), 0xFF000000u | (c.Drawn ? drawn : 0x123456)) << "op " << op << std::hex << c.Texel;
      // A keyed texel leaves no depth behind either.
      EXPECT_EQ(d.Depth(3, 3), c.Drawn ? 0.5f : 1.0f);
    }
  }
  // Keying needs both the render state and a keyed texture.
  TDevice d;
  SpriteState(d);
  d.SetRenderState(d3d::RS_COLORKEYENABLE, 0);
  auto keyed = Filled(Green);
  d.SetTexture(0, keyed.get());
  Draw(d, Rect(0, 0, 8, 8));
  EXPECT_EQ(d.Pixel(3, 3), 0xFF00FF00u);
  d.SetRenderState(d3d::RS_COLORKEYENABLE, 1);
  // No key is set on this texture, so green is an ordinary colour although the render state is on.
  TTexture unkeyed;
  std::fill(unkeyed.Pixels(), unkeyed.Pixels() + 256 * 256, Green);
  d.SetTexture(0, &unkeyed);
  Draw(d, Rect(10, 0, 18, 8));
  EXPECT_EQ(d.Pixel(13, 3), 0xFF00FF00u);
}

TEST(Device, DepthTestIsLessOrEqual) {
  TDevice d;
  SpriteState(d);
  auto red = Filled(0xFF0000), blue = Filled(0x0000FF), white = Filled(0xFFFFFF);
  d.SetTexture(0, red.get());
  Draw(d, Rect(0, 0, 16, 16));
  d.SetTexture(0, blue.get());
  Draw(d, Rect(0, 0, 16, 16));  // same place, same depth: the later covers the earlier
  EXPECT_EQ(d.Pixel(8, 8), 0xFF0000FFu);
  TVerts behind = Rect(0, 0, 16, 16);
  for (auto& v : behind.V) v.z = 0.75f;
  d.SetTexture(0, white.get());
  Draw(d, behind);
  EXPECT_EQ(d.Pixel(8, 8), 0xFF0000FFu);
  EXPECT_EQ(d.Depth(8, 8), 0.5f);
  d.Clear(0, 0, 8, 16, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);  // depth only, left half
  // Columns 0 to 7 now hold depth 1.0 and accept 0.75; columns 8 to 15 still hold 0.5 and refuse
  // it.
  Draw(d, behind);
  EXPECT_EQ(d.Pixel(4, 8), 0xFFFFFFFFu);
  EXPECT_EQ(d.Pixel(12, 8), 0xFF0000FFu);
  EXPECT_EQ(d.Depth(4, 8), 0.75f);
}

TEST(Device, ClearWritesOnlyItsRectangle) {
  TDevice d;
  // Right and bottom are excluded: this paints columns 2 to 4 and rows 3 to 6. The depth 0.25 is
  // passed but not written, because only CLEAR_TARGET is set.
  d.Clear(2, 3, 5, 7, d3d::CLEAR_TARGET, 0x00ABCDEF, 0.25f, 0);
  EXPECT_EQ(d.Pixel(2, 3), 0xFFABCDEFu);  // the back buffer keeps alpha 0xFF
  EXPECT_EQ(d.Pixel(4, 6), 0xFFABCDEFu);
  EXPECT_EQ(d.Pixel(5, 6), 0xFF000000u);
  EXPECT_EQ(d.Pixel(4, 7), 0xFF000000u);
  EXPECT_EQ(d.Depth(3, 4), 1.0f);
  d.Clear(-100, -100, 10000, 10000, d3d::CLEAR_ZBUFFER, 0, 0.25f, 0);  // clipped to the buffer
  EXPECT_EQ(d.Depth(639, 479), 0.25f);
  EXPECT_EQ(d.Pixel(639, 479), 0xFF000000u);
}

TEST(Device, PixelCentresLieOnWholeCoordinates) {
  struct TCase {
    float Left, Right;
    int First, Last;  // columns covered; Last < First: none
  };
  // Pixel i is covered when Left <= i < Right, so the first is Left rounded up and the last is one
  // less than Right rounded up. For 0.49 to 1.51 that gives 1 and 2 - 1 = 1; for 2.1 to 2.9 it
  // gives 3 and 2, hence nothing. From 10 to 10 there is no width and nothing either.
  const TCase cases[] = {
      {0, 32, 0, 31},   {0.5f, 32.5f, 1, 32}, {0.49f, 1.51f, 1, 1}, {2.0f, 2.5f, 2, 2},
      {2.1f, 2.9f, 3, 2}, {10, 10, 0, -1},     {-0.5f, 0.5f, 0, 0}, {5.0f, 5.0039f, 5, 5},
  };
  for (const TCase& c : cases) {
    for (bool vertical : {false, true}) {
      TDevice d;
      SpriteState(d);
      auto tex = Filled(0xFFFFFF);
      d.SetTexture(0, tex.get());
      // Shifted by 100 to keep the case that starts at -0.5 on the screen, where clipping cannot
      // cut it; the shift is taken off again below.
      Draw(d, vertical ? Rect(100, c.Left + 100, 110, c.Right + 100) : Rect(c.Left + 100, 100, c.Right + 100, 110));
      std::set<int> covered;
      for (auto [x, y] : Painted(d)) covered.insert((vertical ? y : x) - 100);
      std::set<int> expected;
      for (int i = c.First; i <= c.Last; ++i) expected.insert(i);
      EXPECT_EQ(covered, expected) << c.Left << ".." << c.Right << (vertical ? " rows" : " columns");
    }
  }
}

TEST(Device, TexelNumbersOver255SampleTheirOwnTexels) {
  struct TCase {
    int Texel0, Texel1;  // the region in texel numbers, written over 255
    float Size;          // pixels drawn
    int First, Last;     // texels sampled, one per pixel
  };
  // Dividing by 255 while the texture has 256 texels stretches a region slightly. For 64 to 96 the
  // start is 64 / 255 * 256 = 64.25 and the step 1.004, so the last of 32 pixels samples 95.37,
  // texel 95. For 224 to 255 the start is 224.88 and the step 0.973, so the last pixel lands on
  // 255.03 and not on 256, which would wrap to 0.
  const TCase cases[] = {
      {64, 96, 32, 64, 95},    // a 32-texel cell
      {224, 255, 32, 224, 255},  // ends at 1.0 and still does not wrap on the last pixel
      {192, 255, 64, 192, 255},  // a 64-pixel-high region ending at 1.0
      {0, 255, 256, 0, 255},   // the whole texture, 0.0 to 1.0
  };
  auto tex = CoordTexture();
  for (const TCase& c : cases) {
    TDevice d;
    SpriteState(d);
    d.SetTexture(0, tex.get());
    const float t0 = c.Texel0 / 255.0f, t1 = c.Texel1 / 255.0f;
    Draw(d, Rect(0, 0, c.Size, c.Size, t0, t0, t1, t1));
    std::vector<int> cols, rows;
    for (int i = 0; i < static_cast<int>(c.Size); ++i) {
      cols.push_back(SampledColumn(d.Pixel(i, 0)));
      rows.push_back(SampledRow(d.Pixel(0, i)));
    }
    std::set<int> colSet(cols.begin(), cols.end()), rowSet(rows.begin(), rows.end());
    EXPECT_EQ(*colSet.begin(), c.First) << c.Texel0;
    EXPECT_EQ(*colSet.rbegin(), c.Last) << c.Texel0;
    EXPECT_EQ(rowSet, colSet) << c.Texel0;
    EXPECT_EQ(cols.back(), c.Last) << c.Texel0;
    EXPECT_TRUE(std::is_sorted(cols.begin(), cols.end())) << c.Texel0;
    // With as many pixels as texels, a full set means that none was skipped or sampled twice.
    if (c.Last - c.First + 1 == static_cast<int>(c.Size)) {
      EXPECT_EQ(static_cast<int>(colSet.size()), c.Last - c.First + 1) << "every texel once, " << c.Texel0;
    }
  }
}

TEST(Device, TextureAddressesWrap) {
  auto tex = CoordTexture();
  TDevice d;
  SpriteState(d);
  d.SetTexture(0, tex.get());
  // Pixel x reads texel x - 128, taken modulo 256: x = 37 gives -91, which wraps to 165, and x =
  // 407 gives 279, which wraps to 23. So addresses below 0 and above 1.0 are both met.
  Draw(d, Rect(0, 0, 512, 4, -0.5f, 0, 1.5f, 1));  // two texture widths over 512 pixels
  for (int x = 0; x < 512; x += 37) EXPECT_EQ(SampledColumn(d.Pixel(x, 0)), (x + 128) % 256) << x;
}

TEST(Device, GouraudInterpolatesTheDiffuseColour) {
  TDevice d;
  SpriteState(d);
  d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
  d.SetTexture(0, nullptr);
  // Red 0 at x 0 to red 255 at x 255: pixel x has red x exactly.
  const TVerts q{{Vtx(0, 0, 0, 0, 0xFF000000), Vtx(255, 0, 0, 0, 0xFFFF0000), Vtx(0, 4, 0, 0, 0xFF000000),
                  Vtx(255, 4, 0, 0, 0xFFFF0000)}};
  Draw(d, q);
  // Stops at 254, as column 255 lies on the excluded right edge.
  for (int x = 0; x < 255; ++x) ASSERT_EQ(d.Pixel(x, 2), 0xFF000000u | (uint32_t(x) << 16)) << x;
  // A triangle: each corner pixel takes its vertex colour, the centroid the mean.
  TDevice t;
  SpriteState(t);
  t.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
  const TTLVertex tri[3] = {Vtx(0, 0, 0, 0, 0xFFFF0000), Vtx(90, 0, 0, 0, 0xFF00FF00), Vtx(0, 90, 0, 0, 0xFF0000FF)};
  t.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, tri, 3, 0);
  EXPECT_EQ(t.Pixel(0, 0), 0xFFFF0000u);
  // At (30, 30) the three corners weigh one third each, and 255 / 3 = 85 = 0x55.
  EXPECT_EQ(t.Pixel(30, 30), 0xFF555555u);
}

TEST(Device, SharedEdgesDrawEveryPixelOnce) {
  // Additive blending of 1 per draw counts how often each pixel is drawn.
  auto count = [](const std::vector<TVerts>& quads, int& total) {
    // Puts the number of drawn pixels into total, and fails on a pixel hit twice or a gap within a
    // row. The row check holds only for shapes, single or joined, that form one run per row, so
    // new pairs must keep to that.
    auto d = std::make_unique<TDevice>();
    SpriteState(*d);
    d->SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG2);
    d->SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_ONE);
    d->SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ONE);
    d->SetTexture(0, nullptr);
    // The quads share depth 0.5, which the less-or-equal test lets through again. If equal depths
    // were refused, a pixel covered twice would still read 1 and go unnoticed.
    for (const TVerts& q : quads) Draw(*d, q);
    total = 0;
    for (int y = 0; y < TDevice::Height; ++y) {
      int runs = 0;
      bool inRun = false;
      for (int x = 0; x < TDevice::Width; ++x) {
        const uint32_t v = d->Pixel(x, y) & 0xFF;
        EXPECT_LE(v, 1u) << "drawn twice at " << x << "," << y;
        total += v;
        if (v && !inRun) ++runs;
        inRun = v != 0;
      }
      EXPECT_LE(runs, 1) << "a hole in row " << y;
    }
  };
  auto q = [](float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    const uint32_t one = 0xFF010101;
    return TVerts{{Vtx(x0, y0, 0, 0, one), Vtx(x1, y1, 0, 0, one), Vtx(x2, y2, 0, 0, one), Vtx(x3, y3, 0, 0, one)}};
  };
  struct TPair {
    TVerts A, B;
  };
  // In each pair the right or lower edge of A has the same end points as the left or upper edge of
  // B. The last two pairs share a slanted edge, where fractional coordinates decide which quad
  // owns a pixel.
  const TPair pairs[] = {
      {q(0, 0, 16, 0, 0, 16, 16, 16), q(16, 0, 32, 0, 16, 16, 32, 16)},  // side by side
      {q(0, 0, 16, 0, 0, 16, 16, 16), q(0, 16, 16, 16, 0, 32, 16, 32)},  // one above the other
      {q(10.2f, 5.3f, 40.3f, 5.3f, 12.7f, 50.6f, 37.6f, 50.6f), q(40.3f, 5.3f, 70.1f, 5.3f, 37.6f, 50.6f, 69.4f, 50.6f)},
      {q(100, 100, 130.5f, 90.25f, 110, 140, 140.5f, 130.25f), q(130.5f, 90.25f, 161, 80.5f, 140.5f, 130.25f, 171, 120.5f)},
  };
  for (const TPair& p : pairs) {
    int a = 0, b = 0, both = 0;
    count({p.A}, a);
    count({p.B}, b);
    count({p.A, p.B}, both);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(both, a + b);
  }
}

TEST(Device, RotatedQuadIsDrawn) {
  auto tex = CoordTexture();
  TDevice d;
  SpriteState(d);
  d.SetTexture(0, tex.get());
  // A square turned by 45 degrees around (100, 100); u runs top to right, v top to left.
  const TVerts q{{Vtx(100, 80, 0, 0), Vtx(120, 100, 1, 0), Vtx(80, 100, 0, 1), Vtx(100, 120, 1, 1)}};
  Draw(d, q);
  std::set<std::pair<int, int>> expected;
  for (int y = 70; y < 130; ++y)
    for (int x = 70; x < 130; ++x) {
      // The distance from the centre counted along the axes, which is 20 on the outline of this
      // square.
      const int r = std::abs(x - 100) + std::abs(y - 100);
      if (r < 20 || (r == 20 && x < 100)) expected.insert({x, y});  // the left-hand edges belong to it
    }
  EXPECT_EQ(Painted(d), expected);
  EXPECT_EQ(SampledColumn(d.Pixel(100, 100)), 128);
  EXPECT_EQ(SampledRow(d.Pixel(100, 100)), 128);
  // One pixel below the corner, 256 / 40 = 6.4 falls in texel 6.
  EXPECT_EQ(SampledColumn(d.Pixel(100, 81)), 6);  // near the top corner: u = v = 1/40
  EXPECT_EQ(SampledRow(d.Pixel(100, 81)), 6);
  // Counter-clockwise: the same square mirrored is culled.
  TDevice m;
  SpriteState(m);
  m.SetTexture(0, tex.get());
  // Swapping left and right in both pairs leaves the outline as it was and reverses the winding of
  // both triangles.
  const TVerts mirrored{{q.V[1], q.V[0], q.V[3], q.V[2]}};
  Draw(m, mirrored);
  EXPECT_TRUE(Painted(m).empty());
}

TEST(Device, ClipsToTheViewport) {
  auto tex = CoordTexture();
  struct TCase {
    TVerts Quad;
    int X0, Y0, X1, Y1;  // the painted rectangle, right and bottom excluded
  };
  const TCase cases[] = {
      {Rect(-16, 100, 16, 132, 0, 0, 32 / 255.0f, 32 / 255.0f), 0, 100, 16, 132},
      {Rect(630, 100, 662, 132), 630, 100, 640, 132},
      {Rect(100, -20, 132, 12), 100, 0, 132, 12},
      {Rect(100, 470, 132, 502), 100, 470, 132, 480},
      {Rect(-10, -10, 650, 490), 0, 0, 640, 480},
      {Rect(700, 100, 732, 132), 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    for (bool triangles : {false, true}) {
      TDevice d;
      SpriteState(d);
      d.SetTexture(0, tex.get());
      triangles ? DrawAsTriangles(d, c.Quad) : Draw(d, c.Quad);
      std::set<std::pair<int, int>> expected;
      for (int y = c.Y0; y < c.Y1; ++y)
        for (int x = c.X0; x < c.X1; ++x) expected.insert({x, y});
      EXPECT_EQ(Painted(d), expected) << c.Quad.V[0].x << "," << c.Quad.V[0].y << (triangles ? " as triangles" : "");
    }
  }
  // The texture keeps its place when the quad is cut: column 0 shows texel 16.
  TDevice d;
  SpriteState(d);
  d.SetTexture(0, tex.get());
  Draw(d, cases[0].Quad);
  // 16 of the 32 pixels are cut off on the left, and each pixel steps 256 * (32 / 255) / 32 =
  // 1.004 texels, so column 0 samples 16.06.
  EXPECT_EQ(SampledColumn(d.Pixel(0, 100)), 16);
  // A smaller viewport clips too.
  TDevice v;
  SpriteState(v);
  v.SetTexture(0, tex.get());
  v.SetViewport(50, 60, 20, 10, 0, 1);
  Draw(v, Rect(0, 0, 640, 480));
  // A strip without upright edges whose corners all lie outside the viewport. The rectangle before
  // it has already filled the viewport, so only pixels painted beyond it would show here.
  const TTLVertex diamond[4] = {Vtx(60, -200, 0, 0), Vtx(400, 65, 0, 0), Vtx(-300, 65, 0, 0), Vtx(60, 300, 0, 0)};
  v.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, diamond, 4, 0);
  std::set<std::pair<int, int>> expected;
  for (int y = 60; y < 70; ++y)
    for (int x = 50; x < 70; ++x) expected.insert({x, y});
  EXPECT_EQ(Painted(v), expected);
}

TEST(Device, RectanglesMatchTheirTwoTriangles) {
  struct TCase {
    const char* Name;
    TVerts Quad;
    uint32_t ColorOp, SrcBlend, DestBlend;
    bool Blend, NullTexture;
  };
  // Red gains 0x80 from left to right on the top edge (0x10 to 0x90) and on the bottom edge (0x30
  // to 0xB0). If the gains differed, the two triangles would meet in a crease along the diagonal
  // and no longer match one rectangle.
  auto gouraud = [](float l, float t, float r, float b) {
    // Corner colours that vary linearly across the rectangle.
    return TVerts{{Vtx(l, t, 0.1f, 0.2f, 0xFF102030), Vtx(r, t, 0.7f, 0.2f, 0xFF90A0B0),
                   Vtx(l, b, 0.1f, 0.9f, 0x80304050), Vtx(r, b, 0.7f, 0.9f, 0x80B0C0D0)}};
  };
  const uint32_t T = d3d::TOP_SELECTARG1, D = d3d::TOP_SELECTARG2, M = d3d::TOP_MODULATE;
  const uint32_t SA = d3d::BLEND_SRCALPHA, ISA = d3d::BLEND_INVSRCALPHA, DC = d3d::BLEND_DESTCOLOR;
  const TCase cases[] = {
      {"cell", Rect(32, 40, 64, 80, 64 / 255.0f, 0, 96 / 255.0f, 40 / 255.0f), T, SA, ISA, true, false},
      {"fractional", Rect(10.3f, 20.7f, 47.55f, 33.01f, 0.11f, 0.3f, 0.52f, 0.61f), T, SA, ISA, true, false},
      {"tiny", Rect(5.2f, 5.2f, 5.9f, 6.4f), T, SA, ISA, true, false},
      {"off the top left", Rect(-5.5f, -7.25f, 20.25f, 12.5f, 0, 0, 0.3f, 0.3f), T, SA, ISA, true, false},
      {"off the bottom right", Rect(600.5f, 450.5f, 700, 520, 0.2f, 0.2f, 1, 1), T, SA, ISA, true, false},
      {"mirrored texture", Rect(100, 100, 164, 150, 0.9f, 0.8f, 0.1f, 0.05f), T, SA, ISA, true, false},
      {"wrapping", Rect(200, 200, 300, 260, -1.3f, 2.25f, 1.7f, -0.5f), T, SA, ISA, true, false},
      {"faded", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0x40FFFFFF), T, SA, ISA, true, false},
      {"silhouette", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0xFFD0D0FF), D, SA, ISA, true, false},
      {"tint pass", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0xFFD0D0FF), T, DC, ISA, true, false},
      {"no blending", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0x40FFFFFF), T, SA, ISA, false, false},
      {"modulate", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0xC08040FF), M, SA, ISA, true, false},
      {"additive", Rect(50, 50, 90, 90, 0, 0, 0.5f, 0.5f, 0xC08040FF), T, d3d::BLEND_ONE, d3d::BLEND_ONE, true, false},
      {"no texture", Rect(50.5f, 50, 90, 90.5f, 0, 0, 0.5f, 0.5f, 0xC08040FF), T, SA, ISA, true, true},
      {"gouraud", gouraud(20.5f, 30.25f, 140.75f, 95.5f), D, SA, ISA, true, false},
      {"gouraud textured", gouraud(-20.5f, 400.25f, 140.75f, 495.5f), M, SA, ISA, true, false},
      {"gouraud tint pass", gouraud(300, 100, 333, 141), T, DC, ISA, true, false},
  };
  // A texture with keyed texels scattered through it.
  auto tex = std::make_unique<TTexture>();
  // In row 0 the key falls on x = 0, 11, 22 and so on, and it moves from row to row, so runs of
  // drawn texels are short and start at changing places.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      tex->At(x, y) = ((x * 7 + y * 3) % 11 == 0) ? Green : (uint32_t(x * 37 % 256) << 16) | (uint32_t(y * 91 % 256) << 8) | uint32_t((x ^ y) & 0xFF);
  tex->SetColorKey(Green);
  for (const TCase& c : cases) {
    auto fast = std::make_unique<TDevice>(), slow = std::make_unique<TDevice>();
    for (TDevice* d : {fast.get(), slow.get()}) {
      SpriteState(*d);
      d->SetTextureStageState(0, d3d::TSS_COLOROP, c.ColorOp);
      d->SetRenderState(d3d::RS_SRCBLEND, c.SrcBlend);
      d->SetRenderState(d3d::RS_DESTBLEND, c.DestBlend);
      d->SetRenderState(d3d::RS_ALPHABLENDENABLE, c.Blend);
      d->SetTexture(0, c.NullTexture ? nullptr : tex.get());
      // Five colours in turn, the first black, let blend factors that read the destination show
      // their effect. Depth is not cleared here, so it stays at 1.0 and later tells which pixels
      // were drawn.
      for (int y = 0; y < TDevice::Height; y += 8)  // a striped background to blend onto
        d->Clear(0, y, TDevice::Width, y + 8, d3d::CLEAR_TARGET, 0x103050u * static_cast<uint32_t>(y / 8 % 5), 1, 0);
    }
    Draw(*fast, c.Quad);
    DrawAsTriangles(*slow, c.Quad);
    int changed = 0;
    for (int y = 0; y < TDevice::Height; ++y)
      for (int x = 0; x < TDevice::Width; ++x) {
        ASSERT_EQ(fast->Pixel(x, y), slow->Pixel(x, y)) << c.Name << " at " << x << "," << y;
        ASSERT_EQ(fast->Depth(x, y), slow->Depth(x, y)) << c.Name << " at " << x << "," << y;
        changed += fast->Depth(x, y) != 1.0f;
      }
    // Between 5.2 and 5.9 there is no whole column, so this quad covers nothing and the two
    // devices only have to agree.
    if (std::string(c.Name) != "tiny") {
      EXPECT_GT(changed, 0) << c.Name;
    }
  }
}

uint32_t Bits(float f) {
  // Depths are compared by their bits: as floats, -0.0 equals 0.0 and would hide a difference,
  // while NaN equals nothing and would fail even where both devices agree.
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Rows the device keeps as values (colour rows after a whole-row clear, depth rows also
// under quads of one depth) give what the buffer itself gives: each sequence is drawn as
// rectangles and, on a second device, as triangles, and both must agree on every pixel
// and every depth bit after every step.
TEST(Device, RowsKeptAsValuesMatchTheBuffer) {
  auto keyedTex = std::make_unique<TTexture>(), opaqueTex = std::make_unique<TTexture>();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Blue is fixed at 0x11, so no texel becomes the key by accident. opaqueTex has a key set
      // like the other, yet none of its texels matches it.
      const uint32_t c = (uint32_t(x * 37 % 256) << 16) | (uint32_t(y * 91 % 256) << 8) | 0x11;
      keyedTex->At(x, y) = (x * 5 + y) % 13 == 0 ? Green : c;
      opaqueTex->At(x, y) = c;
    }
  keyedTex->SetColorKey(Green);
  opaqueTex->SetColorKey(Green);

  // One draw or clear over columns L to R, R excluded. Z is the depth of the quad, or the value
  // that a depth clear writes.
  struct TStep {
    float L, R, Z;
    bool Keyed = false;
    uint32_t Clear = 0;  // the flags of a clear of [L, R) on the rows instead of a draw
    uint32_t Diffuse = 0xFFFFFFFF;
  };
  const uint32_t depthOnly = d3d::CLEAR_ZBUFFER, colourOnly = d3d::CLEAR_TARGET;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* Name;
    float ClearZ;
    std::vector<TStep> Steps;
  };
  // The cases differ in how a span meets the earlier ones: joined, overlapping, one pixel apart,
  // nested, nearer or farther. In the one that shrinks from both ends, 0 is drawn over -0.0: the
  // values are equal, so the draw passes, but the bits change. The span 100 to 300 is overwritten
  // up to 150, then from 250 on, and last in the middle.
  const TCase cases[] = {
      {"floors then sprites", 1, {{0, 256, .5f}, {256, 512, .5f}, {512, 700, .5f}, {32, 64, .5f, true}, {0, 640, .5f, true}}},
      {"overlapping spans", 1, {{100, 300, .5f}, {200, 400, .5f}, {50, 120, .5f}, {150, 250, .5f, true}, {90, 110, .5f, true}}},
      {"apart", 1, {{0, 100, .5f}, {200, 300, .5f}, {0, 640, .5f}}},
      {"apart leftwards", 1, {{300, 400, .5f}, {100, 200, .5f, true}, {0, 50, .5f}, {600, 640, .5f}}},
      {"one pixel apart", 1, {{300, 400, .5f}, {100, 299, .5f}}},
      {"one pixel apart rightwards", 1, {{0, 100, .5f}, {101, 200, .5f}}},
      {"a nearer span over the first", 1, {{100, 300, .5f}, {50, 400, .25f}, {0, 640, .25f}, {0, 640, .25f, true}}},
      {"a nearer span inside", 1, {{100, 300, .5f}, {150, 200, .25f}}},
      {"a nearer span over one end", 1, {{100, 300, .5f}, {50, 200, .25f}, {0, 640, .25f}}},
      {"shrinking from both ends", 0, {{100, 300, -0.0f}, {50, 150, 0}, {250, 400, 0}, {150, 250, 0}, {10, 20, -0.0f}, {0, 640, -0.0f}}},
      {"cut in two", 0, {{100, 300, -0.0f}, {150, 200, 0}}},
      {"behind", 1, {{0, 640, .5f}, {100, 200, .75f}, {0, 640, .75f}}},
      {"keyed at a new depth", 1, {{0, 300, .5f, true}, {0, 640, .5f}}},
      {"cleared to NaN", nan, {{0, 100, .5f}}},
      {"a partial clear", 1, {{0, 640, .5f}, {100, 200, .25f, false, depthOnly}, {0, 640, .5f}, {0, 640, .25f}}},
      {"a whole clear after", 1, {{100, 200, .25f}, {150, 160, .5f}, {0, 640, .75f, false, depthOnly}, {0, 640, .5f}}},
      {"blended over the clear", 1,
       {{100, 200, .5f, false, 0, 0x80FFFFFF}, {50, 300, .5f, true, 0, 0x80FFFFFF}, {400, 500, .5f}, {0, 640, .5f, true, 0, 0x40FFFFFF}}},
      {"a partial colour clear", 1, {{300, 400, .5f}, {100, 200, .5f, false, colourOnly}, {0, 640, .5f, true}}},
      {"a whole colour clear after", 1, {{300, 400, .5f}, {0, 640, .5f, false, colourOnly}, {350, 640, .5f, true}, {0, 100, .5f}}},
  };
  for (const TCase& c : cases) {
    auto fast = std::make_unique<TDevice>(), slow = std::make_unique<TDevice>();
    for (TDevice* d : {fast.get(), slow.get()}) {
      SpriteState(*d);
      // The full width makes this a whole-row clear, and rows 0 to 3 are all that the test looks
      // at.
      d->Clear(0, 0, TDevice::Width, 4, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0x203040, c.ClearZ, 0);
    }
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& st = c.Steps[i];
      if (st.Clear != 0) {
        // Adding the step number gives each colour clear a colour of its own, so one left over
        // from an earlier step shows.
        for (TDevice* d : {fast.get(), slow.get()})
          d->Clear(static_cast<int>(st.L), 0, static_cast<int>(st.R), 4, st.Clear, 0x607080u + i, st.Z, 0);
      } else {
        // Row 3 is excluded from the quad, so it changes only through clears and reveals a draw
        // that spills over. Dividing by 255 keeps about one texel per pixel, and spans wider than
        // 255 pixels wrap the texture.
        TVerts q = Rect(st.L, 0, st.R, 3, 0, 0, (st.R - st.L) / 255.0f, 3 / 255.0f, st.Diffuse);
        for (auto& v : q.V) v.z = st.Z;
        for (TDevice* d : {fast.get(), slow.get()}) d->SetTexture(0, st.Keyed ? keyedTex.get() : opaqueTex.get());
        Draw(*fast, q);
        DrawAsTriangles(*slow, q);
      }
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < TDevice::Width; ++x) {
          ASSERT_EQ(fast->Pixel(x, y), slow->Pixel(x, y)) << c.Name << " step " << i << " at " << x << "," << y;
          ASSERT_EQ(Bits(fast->Depth(x, y)), Bits(slow->Depth(x, y))) << c.Name << " step " << i << " at " << x << "," << y;
        }
    }
  }
}

TEST(Device, IgnoresWhatItCannotDraw) {
  auto tex = Filled(0xFFFFFF);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct TCase {
    const char* Name;
    TVerts Quad;
    uint32_t Type, Fvf, Count;
  };
  TVerts withNan = Rect(0, 0, 32, 32);
  withNan.V[1].x = nan;  // in both triangles
  TVerts withInf = Rect(0, 0, 32, 32);
  withInf.V[2].tu = inf;
  // These corners are finite and enclose the whole screen, yet the quad is expected to be dropped
  // rather than clipped.
  TVerts huge = Rect(-1e30f, -1e30f, 1e30f, 1e30f);
  TVerts nanDepth = Rect(0, 0, 32, 32);
  for (auto& v : nanDepth.V) v.z = nan;
  const TCase cases[] = {
      {"NaN position", withNan, d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, 4},
      {"infinite u", withInf, d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, 4},
      {"huge", huge, d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, 4},
      {"NaN depth", nanDepth, d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, 4},
      {"two vertices", Rect(0, 0, 32, 32), d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, 2},
      {"other format", Rect(0, 0, 32, 32), d3d::PT_TRIANGLESTRIP, 0x144, 4},
      {"other primitive", Rect(0, 0, 32, 32), 4, d3d::FVF_TLVERTEX, 4},
  };
  for (const TCase& c : cases) {
    TDevice d;
    SpriteState(d);
    d.SetTexture(0, tex.get());
    d.DrawPrimitive(c.Type, c.Fvf, c.Quad.V, c.Count, 0);
    EXPECT_TRUE(Painted(d).empty()) << c.Name;
  }
  TDevice d;
  d.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, nullptr, 4, 0);
  EXPECT_TRUE(Painted(d).empty());
  // A NaN in one vertex of a longer strip spoils only the triangles that use it.
  SpriteState(d);
  d.SetTexture(0, tex.get());
  // Six vertices make four triangles, numbered 0 to 3. Triangles 0 to 2 use only vertices 0 to 4
  // and must still be drawn.
  TTLVertex strip[6] = {Vtx(0, 0, 0, 0), Vtx(10, 0, 0, 0), Vtx(0, 10, 0, 0), Vtx(10, 10, 0, 0), Vtx(0, 20, 0, 0),
                        Vtx(10, 20, 0, 0)};
  strip[5].y = nan;
  d.DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, strip, 6, 0);
  EXPECT_EQ(d.Pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(d.Pixel(2, 12), 0xFFFFFFFFu);   // triangle 2: vertices 2, 3, 4
  EXPECT_EQ(d.Pixel(8, 18), 0xFF000000u);   // triangle 3 uses vertex 5
}

// Random strips in random states, partly wild: nothing is ever drawn outside the viewport.
TEST(Device, RandomStripsStayInsideTheViewport) {
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Gives values from -span up to, but not including, 2 * span. For 640 that is -640 to 1280, so
  // strips start and end on the screen as well as on both sides of it.
  auto coord = [&next](float span) { return (static_cast<float>(next() % 20000) / 20000.0f) * span * 3 - span; };
  const float wild[] = {std::numeric_limits<float>::quiet_NaN(), 1e9f, -1e9f, 8191.9f, -8191.9f, 63.9f};
  auto tex = CoordTexture();
  auto d = std::make_unique<TDevice>();
  // The colour goes over the whole screen before the viewport is narrowed; the scan at the end
  // looks for a pixel outside that no longer has it.
  d->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET, 0x00ABCDEF, 1, 0);
  d->SetViewport(100, 50, 300, 200, 0, 1);
  SpriteState(*d);
  const uint32_t ops[] = {d3d::TOP_SELECTARG1, d3d::TOP_SELECTARG2, d3d::TOP_MODULATE, d3d::TOP_DISABLE};
  const uint32_t factors[] = {d3d::BLEND_ZERO, d3d::BLEND_ONE, d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA,
                              d3d::BLEND_DESTCOLOR};
  for (int draw = 0; draw < 500; ++draw) {
    d->SetTextureStageState(0, d3d::TSS_COLOROP, ops[next() % 4]);
    d->SetRenderState(d3d::RS_SRCBLEND, factors[next() % 5]);
    d->SetRenderState(d3d::RS_DESTBLEND, factors[next() % 5]);
    d->SetTexture(0, next() % 4 ? tex.get() : nullptr);
    TTLVertex v[6];
    const bool rect = next() % 2;
    const float l = coord(640), t = coord(480), r = l + coord(200), b = t + coord(200);
    for (int i = 0; i < 6; ++i) {
      // i % 2 picks left or right and i / 2 % 2 top or bottom, which gives the vertex order of
      // Rect. Vertices 4 and 5 are filled but not sent for a rectangle. As coord can be negative,
      // r may lie left of l, which mirrors the quad.
      v[i] = rect ? Vtx(i % 2 ? r : l, i / 2 % 2 ? b : t, coord(2), coord(2), next())
                  : Vtx(coord(640), coord(480), coord(2), coord(2), next(), 0.5f);
      if (next() % 50 == 0) v[i].x = wild[next() % 6];
      if (next() % 50 == 0) v[i].tv = wild[next() % 6];
    }
    d->DrawPrimitive(d3d::PT_TRIANGLESTRIP, d3d::FVF_TLVERTEX, v, rect ? 4 : 3 + next() % 4, 0);
  }
  int inside = 0;
  for (int y = 0; y < TDevice::Height; ++y)
    for (int x = 0; x < TDevice::Width; ++x) {
      const bool in = x >= 100 && x < 400 && y >= 50 && y < 250;
      if (!in) {
        ASSERT_EQ(d->Pixel(x, y), 0xFFABCDEFu) << x << "," << y;
      }
      inside += in && d->Pixel(x, y) != 0xFFABCDEFu;
    }
  // More than half of the 300 * 200 = 60000 pixels inside must have changed; otherwise a device
  // that draws nothing would pass.
  EXPECT_GT(inside, 30000);
}

TEST(RasterRow, ProductsRoundToNearest) {
  // 255 is odd, so no product lies exactly halfway, and adding 127 before the division rounds to
  // nearest. For 128 * 17 = 2176 the quotient is 8.53, and (2176 + 127) / 255 gives 9.
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) ASSERT_EQ(raster::Mul255(a, b), (a * b + 127) / 255) << a << " " << b;
}

// Every vector form of a row gives the plain loop's pixels and depths, tails included.
TEST(RasterRow, InstructionSetsAgree) {
  using raster::TBlend;
  using raster::TSrc;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<uint32_t> texels(700), colors(700);
  std::vector<float> depths(700);
  for (size_t i = 0; i < texels.size(); ++i) {
    texels[i] = next() % 5 == 0 ? (0xAB000000u | Green) : next();  // stray high bytes are ignored
    colors[i] = next() | 0xFF000000u;
    // The rows are drawn at depth 0.5, so the buffer mixes nearer, equal and farther values to
    // make the depth test both refuse and accept within one row.
    depths[i] = next() % 4 == 0 ? 0.25f : next() % 3 == 0 ? 0.5f : 1.0f;
  }
  // Texels 1.. hold a key at every fifth place or so; texels 300.. hold none for 340.
  for (size_t i = 300; i < 640; ++i)
    if ((texels[i] & 0x00FFFFFFu) == Green) texels[i] = 0x123456;
  using raster::TRowMode;
  constexpr uint32_t Under = 0xFF203040u;  // the destination of TRowMode::OverConst
  for (TSrc src : {TSrc::Texel, TSrc::Const})
    for (TBlend blend : {TBlend::Replace, TBlend::Lerp, TBlend::DestMul})
      for (bool read : {true, false})
        for (TRowMode mode : {TRowMode::Depth, TRowMode::NoDepth, TRowMode::OverConst})
          for (uint32_t alpha : {0u, 1u, 0x80u, 0xFEu, 0xFFu})
            for (int n : {1, 3, 4, 7, 8, 9, 31, 33, 340, 640})
              for (size_t first : {size_t{1}, size_t{300}}) {
                // A row from 300 fits up to n = 340, needing 642 of the 700 elements, and there it
                // ends just where the stretch without keys ends. With n = 640 only the start at 1
                // remains.
                if (first + n + 2 > texels.size()) continue;
                const raster::TRowFn plain = raster::RowKernel(raster::TIsa::Scalar, src, blend, read, mode);
                if (plain == nullptr) continue;
                auto rowOf = [&](std::vector<uint32_t>& color, std::vector<float>& depth) {
                  // Colours and depths start at index 2, which leaves elements on both sides of
                  // the row. The whole vectors are compared later, so a kernel that writes one
                  // pixel too many is caught. When texels are not read the pointer is null, so
                  // such a kernel must not touch it.
                  return raster::TRow{read ? texels.data() + first : nullptr, 0x8040C0, Green, alpha, 0.5f,
                                      color.data() + 2, depth.data() + 2, n, Under};
                };
                std::vector<uint32_t> wantColor = colors;
                std::vector<float> wantDepth = depths;
                const bool wantEvery = plain(rowOf(wantColor, wantDepth));
                bool keyed = false;
                for (int i = 0; i < n; ++i) keyed |= read && (texels[first + i] & 0x00FFFFFFu) == Green;
                // The return value says whether the row was free of keyed texels. Pixels refused
                // by the depth test do not count against it.
                ASSERT_EQ(wantEvery, !keyed) << "n " << n << " first " << first;
                if (mode != TRowMode::Depth) {
                  ASSERT_EQ(wantDepth, depths) << "a kernel without the depth test wrote depths";
                }
                if (mode == TRowMode::OverConst) {
                  // The same as drawing without depth onto a row that holds that colour.
                  std::vector<uint32_t> under = colors;
                  std::fill(under.begin() + 2, under.begin() + 2 + n, Under);
                  std::vector<float> unused = depths;
                  // Called without a null check, so a combination that has an OverConst kernel
                  // must have a NoDepth one too. Keyed places keep Under in this buffer, so
                  // OverConst must itself write that colour where it skips a texel.
                  raster::RowKernel(raster::TIsa::Scalar, src, blend, read, TRowMode::NoDepth)(rowOf(under, unused));
                  ASSERT_EQ(wantColor, under) << "src " << int(src) << " blend " << int(blend) << " n " << n;
                }
                // Lengths such as 3, 7, 9 and 33 are no multiple of the 4 or 8 pixels a vector
                // holds, so the leftover pixels are checked along with the full vectors.
                for (raster::TIsa isa : {raster::TIsa::Sse2, raster::TIsa::Avx2}) {
                  const raster::TRowFn fn = raster::RowKernel(isa, src, blend, read, mode);
                  if (fn == nullptr) continue;  // not on this machine
                  std::vector<uint32_t> color = colors;
                  std::vector<float> depth = depths;
                  const bool every = fn(rowOf(color, depth));
                  ASSERT_EQ(color, wantColor) << "isa " << int(isa) << " src " << int(src) << " blend " << int(blend)
                                              << " alpha " << alpha << " n " << n << " mode " << int(mode);
                  ASSERT_EQ(depth, wantDepth) << "isa " << int(isa) << " n " << n;
                  ASSERT_EQ(every, wantEvery) << "isa " << int(isa) << " n " << n;
                }
              }
}

}  // namespace
