// The drawing device: an exact software stand-in for the fixed-function Direct3D 7
// device the game was drawn with. It draws pre-transformed, pre-lit triangle strips
// into a 640x480 ARGB back buffer with a depth buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d {

// Render states.
enum : uint32_t {
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_ALPHABLENDENABLE = 27,
  RS_COLORKEYENABLE = 41,
};

// Blend factors.
enum : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRCCOLOR = 3,
  BLEND_INVSRCCOLOR = 4,
  BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6,
  BLEND_DESTALPHA = 7,
  BLEND_INVDESTALPHA = 8,
  BLEND_DESTCOLOR = 9,
};

// Texture stage states.
enum : uint32_t {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6,
};

// Texture operations and arguments.
enum : uint32_t {
  TOP_DISABLE = 1,
  TOP_SELECTARG1 = 2,
  TOP_SELECTARG2 = 3,
  TOP_MODULATE = 4,
};
enum : uint32_t {
  TA_DIFFUSE = 0,
  TA_CURRENT = 1,
  TA_TEXTURE = 2,
};

constexpr uint32_t PT_TRIANGLESTRIP = 5;
constexpr uint32_t FVF_TLVERTEX = 0x1C4;  // XYZRHW | DIFFUSE | SPECULAR | TEX1

// Clear flags.
enum : uint32_t {
  CLEAR_TARGET = 1,
  CLEAR_ZBUFFER = 2,
  CLEAR_STENCIL = 4,
};

}  // namespace d3d

// The vertex layout of format 0x1C4, as the device reads it.
struct TTLVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float tu, tv;
};
static_assert(sizeof(TTLVertex) == 32, "vertex format 0x1C4 is 32 bytes");

// A 256x256 texture with no alpha channel: every texel is 0x00RRGGBB. A texel equal
// to the colour key produces no pixel when colour keying is on.
class TTexture {
 public:
  static constexpr int Size = 256;

  TTexture();
  uint32_t* Pixels() { return Texels.data(); }
  const uint32_t* Pixels() const { return Texels.data(); }
  uint32_t& At(int x, int y) { return Texels[static_cast<size_t>(y) * Size + x]; }
  uint32_t At(int x, int y) const { return Texels[static_cast<size_t>(y) * Size + x]; }

  // The texture's pixel value for an RGB colour (texels keep 8 bits per channel).
  static uint32_t ColorToPixel(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }
  void SetColorKey(uint32_t pixel) {
    KeyPixel = pixel;
    HasKey = true;
  }
  bool KeyEnabled() const { return HasKey; }
  uint32_t ColorKey() const { return KeyPixel; }

 private:
  std::vector<uint32_t> Texels;
  uint32_t KeyPixel = 0;
  bool HasKey = false;
};

class TDevice {
 public:
  static constexpr int Width = 640;
  static constexpr int Height = 480;

  TDevice();

  void SetViewport(int x, int y, int w, int h, float minZ, float maxZ);
  // Clears one rectangle (x1,y1)-(x2,y2), right and bottom excluded.
  void Clear(int x1, int y1, int x2, int y2, uint32_t flags, uint32_t color, float z, uint32_t stencil);
  void BeginScene();
  void EndScene();
  void SetRenderState(uint32_t state, uint32_t value);
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  void SetTexture(uint32_t stage, const TTexture* texture);
  // Draws `count` vertices of format 0x1C4 as the primitive type (triangle strip).
  void DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);

  // The finished picture, 0xAARRGGBB, row by row, Width x Height.
  const uint32_t* BackBuffer() const {
    WriteOutColor();
    return Color.data();
  }
  uint32_t* BackBuffer() {
    WriteOutColor();
    return Color.data();
  }
  uint32_t Pixel(int x, int y) const {
    const TColorRow& r = ColorRows[y];
    if (r.Pending && (x < r.X0 || x >= r.X1)) return r.Value;
    return Color[static_cast<size_t>(y) * Width + x];
  }
  float Depth(int x, int y) const {
    const TDepthRow& r = DepthRows[y];
    return r.Implicit ? r.At(x) : ZBuf[static_cast<size_t>(y) * Width + x];
  }

  // A device that nobody looks at (a computer player's) may skip every clear and draw;
  // its state is still kept, so the picture can be turned back on at any time.
  void SetDiscard(bool discard) { Discard = discard; }
  bool Discarding() const { return Discard; }

  uint32_t RenderState(uint32_t state) const;
  uint32_t TextureStageState(uint32_t type) const;

 private:
  // A colour row may hold its last clear as a value only: Value everywhere but [X0, X1),
  // which is in Color. A draw writes the clear colour along with its own pixels, so a
  // picture that covers the screen after its clear never pays for the clear. Reading the
  // buffer writes every row out first, hence `mutable`.
  struct TColorRow {
    bool Pending = false;
    uint32_t Value = 0;
    int X0 = 0, X1 = 0;
  };
  mutable std::vector<uint32_t> Color;
  mutable std::array<TColorRow, Height> ColorRows{};
  uint32_t* WrittenColorRow(int y) const {
    if (ColorRows[y].Pending) WriteOutColorRow(y);
    return Color.data() + static_cast<size_t>(y) * Width;
  }
  void WriteOutColorRow(int y) const;
  void WriteOutColor() const;

  std::vector<float> ZBuf;
  // A depth row that holds at most two values may be kept as those values instead of in
  // ZBuf: Base everywhere but [X0, X1), which holds Span. A picture that clears the depth
  // and covers it with quads of one depth then never touches the depth buffer; any other
  // use writes the row out first.
  struct TDepthRow {
    bool Implicit = false;
    float Base = 1.0f, Span = 1.0f;
    int X0 = 0, X1 = 0;
    float At(int x) const { return x >= X0 && x < X1 ? Span : Base; }
    // Whether every pixel of [x0, x1) holds z already.
    bool Holds(int x0, int x1, float z) const;
    // Records that [x0, x1) now holds z where the row stays two-valued; false leaves the
    // row as it was.
    bool Cover(int x0, int x1, float z);
  };
  std::array<TDepthRow, Height> DepthRows{};
  float* WrittenDepthRow(int y) {
    if (DepthRows[y].Implicit) WriteOutDepthRow(y);
    return ZBuf.data() + static_cast<size_t>(y) * Width;
  }
  void WriteOutDepthRow(int y);
  int VpX = 0, VpY = 0, VpW = Width, VpH = Height;
  float VpMinZ = 0.0f, VpMaxZ = 1.0f;

  uint32_t SrcBlend = d3d::BLEND_ONE;
  uint32_t DestBlend = d3d::BLEND_ZERO;
  bool AlphaBlend = false;
  bool ColorKey = false;
  uint32_t ColorOp = d3d::TOP_MODULATE;
  uint32_t ColorArg1 = d3d::TA_TEXTURE;
  uint32_t ColorArg2 = d3d::TA_CURRENT;
  uint32_t AlphaOp = d3d::TOP_SELECTARG1;
  uint32_t AlphaArg1 = d3d::TA_TEXTURE;
  uint32_t AlphaArg2 = d3d::TA_CURRENT;
  const TTexture* Texture = nullptr;
  bool InScene = false;
  bool Discard = false;

  void DrawTriangle(const TTLVertex& a, const TTLVertex& b, const TTLVertex& c);
  friend struct TDeviceRaster;
};
