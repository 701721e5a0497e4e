// Writes a picture as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// `argb` is width x height pixels of 0xAARRGGBB; the PNG is written opaque RGB, or RGBA
// with the pixels' own alpha when `keepAlpha` is set.
bool WritePng(const std::string& path, const uint32_t* argb, int width, int height, bool keepAlpha = false);
