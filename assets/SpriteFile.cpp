/*
 * Turns text files into named images. LoadSpriteDir collects the .txt files of a directory and
 * passes each through LoadSprites to ParseSprites, a line-by-line state machine that is either at
 * top level, inside a palette or inside a sprite. The resulting sets are merged into one, from
 * which Sprite looks images up. A mistake at any stage ends the load with an exception, so callers
 * get a complete set or none.
 */
#include "SpriteFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Carriage returns count as blanks too. A string of nothing but blanks gives an empty one, which
// the parser reads as a blank line.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

// The palette is local to the call, so colours do not carry over from one file to the next, and a
// palette block must come before the sprites that use it.
SpriteSet ParseSprites(const std::string& text, const std::string& fileName) {
  SpriteSet out;
  std::map<char, Rgb> palette;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  enum class Mode { Top, Palette, Sprite } mode = Mode::Top;
  std::string name;
  std::vector<std::string> rows;
  int startLine = 0;

  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    switch (mode) {
      case Mode::Top: {
        if (line.empty() || line[0] == '#') break;
        if (line == "palette") {
          mode = Mode::Palette;
        } else if (line.rfind("sprite ", 0) == 0) {
          name = Trim(line.substr(7));
          if (name.empty()) Fail(fileName, lineNo, "sprite without a name");
          if (out.count(name)) Fail(fileName, lineNo, "sprite '" + name + "' defined twice");
          rows.clear();
          startLine = lineNo;
          mode = Mode::Sprite;
        } else {
          Fail(fileName, lineNo, "expected 'palette' or 'sprite NAME'");
        }
        break;
      }
      case Mode::Palette: {
        if (line.empty()) break;
        if (line == "end") {
          mode = Mode::Top;
          break;
        }
        std::istringstream fields(line);
        std::string sym, value, extra;
        // The third field exists to catch surplus text: 'K 2a2430 x' fills extra and so fails the
        // shape test below.
        fields >> sym >> value >> extra;
        // '#' may itself name a colour; any other line starting with it is a comment.
        const bool entryShape = sym.size() == 1 && !value.empty() && extra.empty();
        if (line[0] == '#' && !entryShape) break;
        if (!entryShape) Fail(fileName, lineNo, "palette entry must be 'C RRGGBB' or 'C key'");
        if (value == "key") {
          palette[sym[0]] = Key;
          break;
        }
        // With exactly six hex digits established, stoul can neither throw nor accept a sign or a
        // 0x prefix.
        if (value.size() != 6 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          Fail(fileName, lineNo, "colour must be six hex digits");
        const Rgb c = Hex(static_cast<uint32_t>(std::stoul(value, nullptr, 16)));
        if (c == Key) Fail(fileName, lineNo, "pure green is the key; write 'key'");
        palette[sym[0]] = c;
        break;
      }
      case Mode::Sprite: {
        if (line == "end") {
          if (rows.empty()) Fail(fileName, startLine, "sprite '" + name + "' has no rows");
          // Width comes from the first row, since all rows were checked to match it. The palette
          // cannot change inside a sprite, so at() finds each character already checked on
          // reading.
          Image img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
          for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
              img.Set(static_cast<int>(x), static_cast<int>(y), palette.at(rows[y][x]));
          out.emplace(name, std::move(img));
          mode = Mode::Top;
          break;
        }
        if (line.empty()) Fail(fileName, lineNo, "empty row in sprite '" + name + "'");
        if (!rows.empty() && line.size() != rows[0].size())
          Fail(fileName, lineNo,
               "row length " + std::to_string(line.size()) + " differs from " + std::to_string(rows[0].size()) +
                   " in sprite '" + name + "'");
        for (char ch : line)
          if (!palette.count(ch)) Fail(fileName, lineNo, std::string("character '") + ch + "' is not in the palette");
        rows.push_back(line);
        break;
      }
    }
  }
  // Reports the line where the sprite began, as the end of the file would say little about which
  // block was left open.
  if (mode == Mode::Sprite) Fail(fileName, startLine, "sprite '" + name + "' has no 'end'");
  if (mode == Mode::Palette) Fail(fileName, lineNo, "palette has no 'end'");
  return out;
}

SpriteSet LoadSprites(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(path + ": cannot open");
  std::ostringstream s;
  s << f.rdbuf();
  return ParseSprites(s.str(), path);
}

SpriteSet LoadSpriteDir(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path().string());
  // Directory order is unspecified; sorting fixes which file is blamed for a duplicate name.
  std::sort(files.begin(), files.end());
  SpriteSet all;
  for (const auto& f : files) {
    for (auto& [name, img] : LoadSprites(f)) {
      if (all.count(name)) throw std::runtime_error(f + ": sprite '" + name + "' is also defined in another file");
      all.emplace(name, std::move(img));
    }
  }
  return all;
}

// The reference points into the set, so it must not outlive the set.
const Image& Sprite(const SpriteSet& set, const std::string& name) {
  const auto it = set.find(name);
  if (it == set.end()) throw std::runtime_error("missing sprite '" + name + "'");
  return it->second;
}
