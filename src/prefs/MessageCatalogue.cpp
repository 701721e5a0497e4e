#include "prefs/MessageCatalogue.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t Magic = 0x950412deu;
constexpr size_t HeaderBytes = 28;
// A catalogue of the game's texts is a few kilobytes; anything far larger is not one.
constexpr size_t MaxCatalogueBytes = 4u << 20;

uint32_t ReadWord(std::string_view b, size_t at, bool swapped) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  if (swapped) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// String i of the table at `table`: its length and offset, both checked against the
// file, and the terminating zero that msgfmt writes after it.
bool ReadString(std::string_view b, uint64_t table, uint32_t i, bool swapped, std::string_view& out) {
  const uint64_t entry = table + uint64_t{i} * 8;
  if (entry + 8 > b.size()) return false;
  const uint64_t length = ReadWord(b, static_cast<size_t>(entry), swapped);
  const uint64_t offset = ReadWord(b, static_cast<size_t>(entry) + 4, swapped);
  if (offset + length + 1 > b.size() || b[static_cast<size_t>(offset + length)] != '\0') return false;
  out = b.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  return true;
}

// The catalogue's header (the translation of the empty text) names its character set.
bool HeaderIsUtf8(std::string_view header) {
  const size_t at = header.find("charset=");
  if (at == std::string_view::npos) return true;  // no word on it: msgfmt's default is the source's
  std::string_view cs = header.substr(at + 8);
  cs = cs.substr(0, cs.find_first_of(" ;\n"));
  return cs.size() == 5 && (cs[0] | 0x20) == 'u' && (cs[1] | 0x20) == 't' && (cs[2] | 0x20) == 'f' && cs[3] == '-' &&
         cs[4] == '8';
}

}  // namespace

bool TMessageCatalogue::Load(const std::string& path, std::string& error) {
  Entries.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[8192];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= MaxCatalogueBytes) bytes.append(buffer, n);
  const bool readFailed = std::ferror(f) != 0;
  std::fclose(f);
  if (readFailed) {
    error = "read error";
    return false;
  }
  if (bytes.size() > MaxCatalogueBytes) {
    error = "too large for a catalogue";
    return false;
  }
  return Parse(bytes, error);
}

bool TMessageCatalogue::Parse(std::string_view b, std::string& error) {
  Entries.clear();
  if (b.size() < HeaderBytes) {
    error = "too short for a catalogue";
    return false;
  }
  const uint32_t magic = ReadWord(b, 0, false);
  const bool swapped = magic != Magic;
  if (swapped && ReadWord(b, 0, true) != Magic) {
    error = "not a message catalogue";
    return false;
  }
  // Major revision 0 is the only one; minor revisions add plural forms we do not use.
  if ((ReadWord(b, 4, swapped) >> 16) != 0) {
    error = "unknown catalogue revision";
    return false;
  }
  const uint32_t count = ReadWord(b, 8, swapped);
  const uint64_t originals = ReadWord(b, 12, swapped);
  const uint64_t translations = ReadWord(b, 16, swapped);
  std::unordered_map<std::string, std::string> entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view original, translation;
    if (!ReadString(b, originals, i, swapped, original) || !ReadString(b, translations, i, swapped, translation)) {
      error = "entry " + std::to_string(i) + " lies outside the file";
      return false;
    }
    if (original.empty()) {
      if (!HeaderIsUtf8(translation)) {
        error = "not in UTF-8";
        return false;
      }
      continue;
    }
    // A text with a context or plural forms carries a separator; the screens use neither,
    // and a translation in plural forms is no translation of a single text.
    if (original.find('\0') != std::string_view::npos || original.find('\x04') != std::string_view::npos ||
        translation.find('\0') != std::string_view::npos) {
      continue;
    }
    if (!translation.empty()) entries.emplace(original, translation);
  }
  Entries = std::move(entries);
  return true;
}

const char* TMessageCatalogue::Find(std::string_view original) const {
  const auto it = Entries.find(std::string(original));
  return it == Entries.end() ? nullptr : it->second.c_str();
}
