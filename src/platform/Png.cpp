/*
 * Converts the picture one row at a time into a byte buffer and hands each row to libpng, which
 * writes to the open file. Failure at any stage gives false, after the libpng structures and the
 * file are released.
 */
#include "platform/Png.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool WritePng(const std::string& path, const uint32_t* argb, int width, int height, bool keepAlpha) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  const int channels = keepAlpha ? 4 : 3;
  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  // libpng reports an error by jumping back to this point. The row buffer is constructed before
  // it, so the jump skips no constructor and the return still frees the buffer.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               keepAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = argb + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &row[static_cast<size_t>(x) * channels];
      // Shifting gives R, G, B order on any byte order: 0xFF102030 is stored as 10, 20, 30 in hex.
      px[0] = static_cast<uint8_t>(src[x] >> 16);
      px[1] = static_cast<uint8_t>(src[x] >> 8);
      px[2] = static_cast<uint8_t>(src[x]);
      if (keepAlpha) px[3] = static_cast<uint8_t>(src[x] >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a write error such as a full disk may show only
  // here.
  return std::fclose(f) == 0;
}
