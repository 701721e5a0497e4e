/*
 * Decodes a BMP through SDL, converts it to 32-bit pixels and copies as much as fits into a
 * texture.
 */
#include "platform/Bitmap.h"

#include <SDL.h>

#include <algorithm>

bool LoadBitmapTexture(const std::string& path, TTexture& texture, std::string& error) {
  // Cleared before loading, so that a failure, or a picture smaller than the texture, leaves no
  // old pixels.
  std::fill(texture.Pixels(), texture.Pixels() + TTexture::Size * TTexture::Size, 0u);
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (argb == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_LockSurface(argb);
  const int w = std::min(argb->w, TTexture::Size);
  const int h = std::min(argb->h, TTexture::Size);
  for (int y = 0; y < h; ++y) {
    // The pitch counts bytes and may exceed w * 4, so it is added before the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    // Drops the alpha byte: 0xFF102030 is stored as 0x00102030.
    for (int x = 0; x < w; ++x) texture.At(x, y) = row[x] & 0x00FFFFFFu;
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}
