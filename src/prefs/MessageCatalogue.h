// A compiled gettext message catalogue (a .mo file, as msgfmt writes it): the table
// from each original text to its translation.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

class TMessageCatalogue {
 public:
  // Reads a catalogue from a file. False (with a reason in `error`) when the file cannot
  // be read, is not a catalogue, points outside itself or is not in UTF-8; the catalogue
  // is then empty.
  bool Load(const std::string& path, std::string& error);
  // The same from bytes already read.
  bool Parse(std::string_view bytes, std::string& error);

  // The translation of `original`, or null when the catalogue has none (or an empty one).
  const char* Find(std::string_view original) const;
  bool Empty() const { return Entries.empty(); }
  // Every original text with its translation.
  const std::unordered_map<std::string, std::string>& All() const { return Entries; }

 private:
  std::unordered_map<std::string, std::string> Entries;
};
