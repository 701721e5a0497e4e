// A glyph renderer for UTF-8 text over 0xAARRGGBB pixel buffers: one face found
// through fontconfig, rasterised by FreeType at a fixed pixel height, anti-aliased.
// Only glyph coverage is written; every other pixel stays as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What to look for. The family is preferred; when OtherFamilies is set any face that
// shows every character of Required is taken if the family is missing.
struct TFontRequest {
  std::string Family = "IPAGothic";
  std::string Lang = "ja";
  // Characters the face must have glyphs for (UTF-8).
  std::string Required = "仮●※あア漢\u3000";
  bool OtherFamilies = true;
  int PixelHeight = 15;  // the character height: FreeType's pixel size
};

// A rectangle pixels may be written in, right and bottom excluded.
struct TFontClip {
  int Left, Top, Right, Bottom;
};

class TFont {
 public:
  TFont();
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // Finds and loads a face. False when none fits: the font then draws nothing and
  // measures every text as 0 pixels wide. May be called again to switch faces.
  bool Init(const TFontRequest& request = {});
  void Release();
  bool Ready() const;

  // The file and family of the face in use (empty without one).
  const std::string& FacePath() const { return Path; }
  const std::string& FamilyName() const { return Family; }

  // Pixels from the top of a text line to its baseline, and the height of a line.
  int Ascender() const;
  int LineHeight() const;

  // The pen advance of the whole text in pixels.
  int TextWidth(std::string_view utf8) const;

  // Draws the text with the top-left corner of its line at (x, y), in the colour
  // 0x00RRGGBB (the buffer's alpha bytes are kept), clipped to the w x h buffer.
  void Draw(uint32_t* argb, int w, int h, int x, int y, std::string_view utf8, uint32_t rgb) const;
  // The same, clipped also to `clip`.
  void Draw(uint32_t* argb, int w, int h, int x, int y, std::string_view utf8, uint32_t rgb,
            const TFontClip& clip) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
  std::string Path;
  std::string Family;
};

// Decodes one UTF-8 character at `pos`, moving `pos` past it. Malformed bytes
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut
// sequences) yield -1 and skip one byte.
int32_t NextCodePoint(std::string_view utf8, size_t& pos);
