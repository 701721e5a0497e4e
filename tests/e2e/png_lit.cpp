// png_lit FILE X0 Y0 X1 Y1: prints the PNG's width and height and how many pixels of the
// rectangle [X0, X1) x [Y0, Y1) are lit (some channel above 48, transparent pixels
// counting as black), so a script can tell a drawn picture from a black or empty one.
// Exits 1 when the file cannot be read as a PNG.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s FILE X0 Y0 X1 Y1\n", argv[0]);
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "png_lit: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_lit: %s: %s\n", argv[1], image.message);
    return 1;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  const int x0 = std::max(0, std::atoi(argv[2])), y0 = std::max(0, std::atoi(argv[3]));
  const int x1 = std::min(w, std::atoi(argv[4])), y1 = std::min(h, std::atoi(argv[5]));
  long lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const png_byte* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      if (std::max({p[0], p[1], p[2]}) > 48) ++lit;
    }
  std::printf("%d %d %ld\n", w, h, lit);
  return 0;
}
