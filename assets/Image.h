// A plain RGB picture with the drawing helpers the generators share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pure green is the colour key: the game draws nothing where a texel holds it.
inline constexpr Rgb Key{0, 255, 0};

constexpr Rgb Hex(uint32_t v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Channel-wise blend, t in 0..256 (0 gives a, 256 gives b).
Rgb Mix(Rgb a, Rgb b, int t);
// Scales every channel by num/256, clamped.
Rgb Scale(Rgb c, int num);

class Image {
 public:
  Image() = default;
  Image(int w, int h, Rgb fill = Key) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

  int W() const { return w_; }
  int H() const { return h_; }
  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Rgb Get(int x, int y) const { return In(x, y) ? px_[static_cast<size_t>(y) * w_ + x] : Key; }
  bool Opaque(int x, int y) const { return In(x, y) && Get(x, y) != Key; }
  // Writes outside the picture are dropped, so shapes may run over the edges.
  void Set(int x, int y, Rgb c) {
    if (In(x, y)) px_[static_cast<size_t>(y) * w_ + x] = c;
  }

  void Fill(int x0, int y0, int x1, int y1, Rgb c);  // right and bottom exclusive
  // Copies the opaque pixels of `src` with its top-left at (x, y).
  void Blit(const Image& src, int x, int y);
  // Copies every pixel of `src`, key included.
  void Paste(const Image& src, int x, int y);
  Image Crop(int x, int y, int w, int h) const;
  Image MirrorX() const;
  // Draws a one-pixel `c` border on key pixels that touch an opaque pixel
  // (4-neighbourhood, or 8 with `diagonal`).
  Image Outlined(Rgb c, bool diagonal) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgb> px_;
};

// Uncompressed 24-bit BMP, bottom-up rows padded to four bytes.
bool WriteBmp(const std::string& path, const Image& img);
bool WritePng(const std::string& path, const Image& img);
