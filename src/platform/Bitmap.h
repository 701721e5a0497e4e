// Loads a BMP file into the top-left corner of a texture, pixel for pixel.
#pragma once

#include <string>

#include "platform/Device.h"

// Any bit depth SDL decodes (1, 4, 8, 16, 24, 32). On failure the texture is left
// opaque black and `error` says why.
bool LoadBitmapTexture(const std::string& path, TTexture& texture, std::string& error);
