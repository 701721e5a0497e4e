/*
 * Pixel operations on in-memory pictures, and the export of a finished one to disk. Drawing goes
 * through Set and Get, which drop writes and return the key outside the bounds, so offsets may run
 * over an edge. Fill, Blit and Paste change the picture they are called on; Crop, MirrorX and
 * Outlined leave it alone and return a new one.
 */
#include "Image.h"

#include <algorithm>
#include <cstdio>

#include "platform/Png.h"

Rgb Mix(Rgb a, Rgb b, int t) {
  // The division truncates towards zero, so a falling channel rounds up: 0 to 255 at t = 128 gives
  // 127, but 255 to 0 gives 128.
  auto m = [t](int x, int y) { return static_cast<uint8_t>(x + ((y - x) * t) / 256); };
  return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Rgb Scale(Rgb c, int num) {
  // Clamped before the cast, which would otherwise wrap: 200 at num = 384 comes to 300 and must
  // become 255, not 44.
  auto s = [num](int x) { return static_cast<uint8_t>(std::clamp(x * num / 256, 0, 255)); };
  return Rgb{s(c.r), s(c.g), s(c.b)};
}

void Image::Fill(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) Set(x, y, c);
}

void Image::Blit(const Image& src, int x, int y) {
  for (int j = 0; j < src.H(); ++j)
    for (int i = 0; i < src.W(); ++i)
      if (src.Opaque(i, j)) Set(x + i, y + j, src.Get(i, j));
}

void Image::Paste(const Image& src, int x, int y) {
  for (int j = 0; j < src.H(); ++j)
    for (int i = 0; i < src.W(); ++i) Set(x + i, y + j, src.Get(i, j));
}

Image Image::Crop(int x, int y, int w, int h) const {
  Image out(w, h);
  // An area reaching past the source is padded with the key.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.Set(i, j, Get(x + i, y + j));
  return out;
}

Image Image::MirrorX() const {
  Image out(w_, h_);
  for (int j = 0; j < h_; ++j)
    for (int i = 0; i < w_; ++i) out.Set(w_ - 1 - i, j, Get(i, j));
  return out;
}

Image Image::Outlined(Rgb c, bool diagonal) const {
  // Neighbours are tested on the unchanged source while the border goes into the copy; otherwise
  // fresh border pixels would count as opaque and the outline would spread.
  Image out = *this;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      if (Opaque(x, y)) continue;
      bool touch = Opaque(x - 1, y) || Opaque(x + 1, y) || Opaque(x, y - 1) || Opaque(x, y + 1);
      if (diagonal)
        touch = touch || Opaque(x - 1, y - 1) || Opaque(x + 1, y - 1) || Opaque(x - 1, y + 1) || Opaque(x + 1, y + 1);
      if (touch) out.Set(x, y, c);
    }
  return out;
}

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

bool WriteBmp(const std::string& path, const Image& img) {
  // Rounds the row up to a multiple of four: 5 pixels take 15 bytes, stored as 16.
  const uint32_t stride = (static_cast<uint32_t>(img.W()) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * static_cast<uint32_t>(img.H());
  std::vector<uint8_t> b;
  b.reserve(54 + dataSize);
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + dataSize);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);  // BITMAPINFOHEADER
  Put32(b, static_cast<uint32_t>(img.W()));
  Put32(b, static_cast<uint32_t>(img.H()));  // positive height: bottom-up
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);  // BI_RGB
  Put32(b, dataSize);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = img.H() - 1; y >= 0; --y) {
    for (int x = 0; x < img.W(); ++x) {
      const Rgb c = img.Get(x, y);
      b.push_back(c.b);
      b.push_back(c.g);
      b.push_back(c.r);
    }
    for (uint32_t pad = static_cast<uint32_t>(img.W()) * 3; pad < stride; ++pad) b.push_back(0);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush also returns false.
  return std::fclose(f) == 0 && ok;
}

bool WritePng(const std::string& path, const Image& img) {
  std::vector<uint32_t> argb(static_cast<size_t>(img.W()) * img.H());
  for (int y = 0; y < img.H(); ++y)
    for (int x = 0; x < img.W(); ++x) {
      const Rgb c = img.Get(x, y);
      // Alpha is full for every pixel, so the key is saved as visible green.
      argb[static_cast<size_t>(y) * img.W() + x] = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
  return WritePng(path, argb.data(), img.W(), img.H());
}
