#include "platform/Sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One conversion descriptor per direction, opened on first use and kept for the run.
class TConverter {
 public:
  TConverter(const char* to, const char* from) : Cd(iconv_open(to, from)) {}
  ~TConverter() {
    if (Ok()) iconv_close(Cd);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  bool Ok() const { return Cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can, appending to `out`. Stops at the first byte it cannot
  // convert and returns false with `in` and `left` pointing at it.
  bool Convert(const char*& in, size_t& left, std::string& out) {
    char buffer[128];
    for (;;) {
      char* src = const_cast<char*>(in);
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t r = iconv(Cd, &src, &left, &dst, &room);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      in = src;
      if (r != static_cast<size_t>(-1)) return true;
      if (errno != E2BIG) {
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
  }

 private:
  iconv_t Cd;
};

TConverter& ToSjis() {
  static TConverter converter("CP932", "UTF-8");
  return converter;
}

TConverter& FromSjis() {
  static TConverter converter("UTF-8", "CP932");
  return converter;
}

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

size_t Utf8SequenceLength(const unsigned char* s, size_t n) {
  if (n == 0) return 0;
  const unsigned char b = s[0];
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (n < len || s[1] < lo || s[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  return len;
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  const char* in = utf8.data();
  size_t left = utf8.size();
  TConverter& cv = ToSjis();
  while (left > 0) {
    if (cv.Ok() && cv.Convert(in, left, out)) break;
    // The character here has no form in code page 932 (or is no character at all).
    const size_t len = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(in), left);
    const size_t skip = len == 0 ? 1 : len;
    if (!cv.Ok() && len == 1) {
      out += *in;  // without a converter only ASCII survives
    } else {
      out += '?';
    }
    in += skip;
    left -= skip;
  }
  return out;
}

bool Utf8ToSjisExact(std::string_view utf8, std::string& sjis) {
  sjis.clear();
  const char* in = utf8.data();
  size_t left = utf8.size();
  TConverter& cv = ToSjis();
  if (!cv.Ok()) {
    // Without a converter only ASCII is known to have the same bytes in both.
    for (const char c : utf8) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    sjis.assign(utf8);
    return true;
  }
  if (left == 0) return true;
  return cv.Convert(in, left, sjis) && left == 0;
}

std::string SjisToUtf8(const uint8_t* bytes, size_t size) {
  std::string out;
  size_t n = 0;
  while (n < size && bytes[n] != 0) ++n;
  TConverter& cv = FromSjis();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = bytes[i];
    size_t len = 1;
    if (IsLeadByte(b)) {
      if (i + 1 >= n) break;  // the second byte was cut off: show whole characters only
      if (IsTrailByte(bytes[i + 1])) len = 2;
    }
    const bool control = b < 0x20 || b == 0x7F;
    bool shown = false;
    if (!control && !(len == 1 && IsLeadByte(b))) {
      if (cv.Ok()) {
        const char* in = reinterpret_cast<const char*>(bytes + i);
        size_t left = len;
        std::string ch;
        if (cv.Convert(in, left, ch) && left == 0) {
          out += ch;
          shown = true;
        }
      } else if (b < 0x80) {
        out += static_cast<char>(b);
        shown = true;
      }
    }
    if (!shown) out += '?';
    i += len;
  }
  return out;
}

TNameBytes StoreName(std::string_view utf8) {
  const std::string sjis = Utf8ToSjis(utf8);
  TNameBytes name{};
  for (size_t i = 0; i < name.size() && i < sjis.size(); ++i) name[i] = static_cast<uint8_t>(sjis[i]);
  return name;
}
