/*
 * Picks an installed font through fontconfig, rasterises its glyphs with FreeType and blends text
 * into a caller's ARGB pixels. Init has to succeed first: until then the metrics and widths are 0
 * and Draw changes nothing. TextWidth and Draw decode the same way and take advances from one
 * glyph cache, so a measured width agrees with how far the pen moves. That cache is filled on
 * demand, even from the const methods.
 */
#include "platform/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <unordered_map>
#include <vector>

// Malformed input gives -1 and moves pos by one byte only, so a caller's loop always advances and
// decoding can resume at the next byte.
int32_t NextCodePoint(std::string_view utf8, size_t& pos) {
  if (pos >= utf8.size()) {
    pos = utf8.size();
    return -1;
  }
  const auto b0 = static_cast<unsigned char>(utf8[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // The lead byte fixes the length, its own payload bits and the least value that needs that
  // length. For E2 82 AC, cp starts at 2, becomes 130 and ends as 0x20AC.
  size_t len;
  int32_t cp;
  int32_t least;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, least = 0x10000;
  } else {
    ++pos;
    return -1;
  }
  // pos is below the size here, so the subtraction cannot wrap.
  if (utf8.size() - pos < len) {
    ++pos;
    return -1;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(utf8[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, such as C0 80, which yields 0 where two bytes must encode at least
  // 0x80, and also surrogates and values past the Unicode range.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return -1;
  }
  pos += len;
  return cp;
}

namespace {

// Characters that take no room and draw nothing (controls, and what failed to decode).
bool Invisible(int32_t cp) { return cp < 0x20 || cp == 0x7F; }

// The defaults double as the glyph for a character that fails to load: no pixels and no advance.
struct TGlyph {
  int Left = 0;  // bitmap offset from the pen, pixels right
  int Top = 0;   // bitmap top above the baseline, pixels up
  int Width = 0, Height = 0;
  int Advance = 0;
  std::vector<uint8_t> Coverage;  // Width x Height, 0..255
};

// Malformed bytes are dropped, but control characters stay in the list.
std::vector<int32_t> CodePoints(std::string_view utf8) {
  std::vector<int32_t> out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const int32_t cp = NextCodePoint(utf8, pos);
    if (cp >= 0) out.push_back(cp);
  }
  return out;
}

// A font may carry several family names, so each is compared until the index runs out.
bool FamilyMatches(FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  }
  return false;
}

}  // namespace

struct TFont::TImpl {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  int Ascender = 0;
  int LineHeight = 0;
  std::unordered_map<int32_t, TGlyph> Cache;

  // The face goes first because closing the library also destroys its faces. The null tests allow
  // for an Init that gave up halfway.
  ~TImpl() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }

  // Opens one face file and keeps it if it can be sized and shows every required
  // character.
  bool Open(const char* file, int index, int pixelHeight, const std::vector<int32_t>& required) {
    FT_Face face = nullptr;
    if (FT_New_Face(Library, file, index, &face) != 0) return false;
    bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) == 0;
    // Index 0 is FreeType's missing glyph.
    for (int32_t cp : required) ok = ok && FT_Get_Char_Index(face, static_cast<FT_ULong>(cp)) != 0;
    if (!ok) {
      FT_Done_Face(face);
      return false;
    }
    // Face is set only after all checks pass; Init's search loop takes a null Face to mean keep
    // looking.
    Face = face;
    const FT_Size_Metrics& m = face->size->metrics;
    // Metrics are in 1/64 pixel, and adding 32 rounds to nearest: 864 (13.5 pixels) gives 14.
    Ascender = static_cast<int>((m.ascender + 32) >> 6);
    LineHeight = static_cast<int>((m.height + 32) >> 6);
    return true;
  }

  // The returned reference holds only until a later call, which may clear the cache. Failed loads
  // are cached too, so they are not retried each time.
  const TGlyph& Glyph(int32_t cp) {
    auto it = Cache.find(cp);
    if (it != Cache.end()) return it->second;
    if (Cache.size() >= 4096) Cache.clear();  // a bound for text boxes fed anything at all
    TGlyph g;
    if (FT_Load_Char(Face, static_cast<FT_ULong>(cp), FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot slot = Face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
      g.Left = slot->bitmap_left;
      g.Top = slot->bitmap_top;
      g.Width = static_cast<int>(bm.width);
      g.Height = static_cast<int>(bm.rows);
      g.Coverage.assign(static_cast<size_t>(g.Width) * g.Height, 0);
      for (int row = 0; row < g.Height; ++row) {
        // Rows are stepped by pitch, since they may be padded and 1-bit rows pack eight pixels to
        // a byte.
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = g.Coverage.data() + static_cast<size_t>(row) * g.Width;
        for (int col = 0; col < g.Width; ++col) {
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // The leftmost pixel is the high bit: column 10 tests byte 1 with mask 0x20.
            dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
          } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1) {
            dst[col] = static_cast<uint8_t>(src[col] * 255 / (bm.num_grays - 1));
          }
        }
      }
    }
    return Cache.emplace(cp, std::move(g)).first->second;
  }
};

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Release() {
  Impl.reset();
  Path.clear();
  Family.clear();
}

bool TFont::Ready() const { return Impl != nullptr && Impl->Face != nullptr; }

bool TFont::Init(const TFontRequest& request) {
  // The old font is dropped before the search, so a failed Init leaves the object not ready.
  Release();
  auto impl = std::make_unique<TImpl>();
  if (FT_Init_FreeType(&impl->Library) != 0) return false;
  const std::vector<int32_t> required = CodePoints(request.Required);

  // A configuration of our own, read afresh, so that the search sees the fonts as
  // they are installed now.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.Family.c_str()));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(request.Lang.c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);
  // Both substitutions must precede FcFontSort, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);

  // Candidates come best match first, and the first one that opens ends the loop.
  for (int i = 0; fonts && i < fonts->nfont && !impl->Face; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (!request.OtherFamilies && !FamilyMatches(font, request.Family)) continue;
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) continue;
    bool covered = true;
    // Checking fontconfig's character set first avoids opening files that cannot qualify.
    for (int32_t cp : required) covered = covered && FcCharSetHasChar(chars, static_cast<FcChar32>(cp));
    if (!covered) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if (!impl->Open(reinterpret_cast<const char*>(file), index, request.PixelHeight, required)) continue;
    // The strings belong to the pattern, so they are copied before the font set is destroyed.
    Path = reinterpret_cast<const char*>(file);
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) Family = reinterpret_cast<const char*>(family);
  }

  if (fonts) FcFontSetDestroy(fonts);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (!impl->Face) return false;
  Impl = std::move(impl);
  return true;
}

int TFont::Ascender() const { return Ready() ? Impl->Ascender : 0; }
int TFont::LineHeight() const { return Ready() ? Impl->LineHeight : 0; }

int TFont::TextWidth(std::string_view utf8) const {
  if (!Ready()) return 0;
  int width = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const int32_t cp = NextCodePoint(utf8, pos);
    if (!Invisible(cp)) width += Impl->Glyph(cp).Advance;
  }
  return width;
}

void TFont::Draw(uint32_t* argb, int w, int h, int x, int y, std::string_view utf8, uint32_t rgb) const {
  Draw(argb, w, h, x, y, utf8, rgb, TFontClip{0, 0, w, h});
}

void TFont::Draw(uint32_t* argb, int w, int h, int x, int y, std::string_view utf8, uint32_t rgb,
                 const TFontClip& clip) const {
  if (!Ready() || argb == nullptr || w <= 0 || h <= 0) return;
  // Intersecting the clip with the buffer keeps every later write inside it.
  const int64_t clipL = std::max(clip.Left, 0);
  const int64_t clipT = std::max(clip.Top, 0);
  const int64_t clipR = std::min(clip.Right, w);
  const int64_t clipB = std::min(clip.Bottom, h);
  if (clipL >= clipR || clipT >= clipB) return;
  const int sr = (rgb >> 16) & 0xFF, sg = (rgb >> 8) & 0xFF, sb = rgb & 0xFF;
  // y is the top of the line, not the baseline. The 64-bit sums keep extreme coordinates from
  // overflowing.
  const int64_t baseline = int64_t{y} + Impl->Ascender;
  int64_t pen = x;
  size_t pos = 0;
  // Runs slightly past the right edge, because a glyph with a negative Left can still reach back
  // into view.
  while (pos < utf8.size() && pen < clipR + 64) {
    const int32_t cp = NextCodePoint(utf8, pos);
    if (Invisible(cp)) continue;
    const TGlyph& g = Impl->Glyph(cp);
    const int64_t left = pen + g.Left;
    const int64_t top = baseline - g.Top;
    const int64_t x0 = std::max(left, clipL), x1 = std::min(left + g.Width, clipR);
    const int64_t y0 = std::max(top, clipT), y1 = std::min(top + g.Height, clipB);
    for (int64_t py = y0; py < y1; ++py) {
      const uint8_t* cov = g.Coverage.data() + static_cast<size_t>(py - top) * g.Width;
      uint32_t* row = argb + static_cast<size_t>(py) * static_cast<size_t>(w);
      for (int64_t px = x0; px < x1; ++px) {
        const int c = cov[px - left];
        if (c == 0) continue;
        uint32_t& d = row[px];
        const int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        // Division truncates toward zero, so the rounding term takes the sign of the difference.
        // From 200 to 100 at coverage 128, -12927 / 255 gives -50, hence 150; coverage 255 lands
        // exactly on the text colour.
        const int r = dr + ((sr - dr) * c + (sr >= dr ? 127 : -127)) / 255;
        const int gg = dg + ((sg - dg) * c + (sg >= dg ? 127 : -127)) / 255;
        const int b = db + ((sb - db) * c + (sb >= db ? 127 : -127)) / 255;
        // The destination keeps its own alpha, and the top byte of rgb is ignored.
        d = (d & 0xFF000000u) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(gg) << 8) |
            static_cast<uint32_t>(b);
      }
    }
    pen += g.Advance;
  }
}
