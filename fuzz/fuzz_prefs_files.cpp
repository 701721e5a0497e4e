// Arbitrary bytes as the two files the game reads besides its pictures: a settings file
// (first byte even) and a message catalogue (odd). Besides not crashing:
// - what is kept of a settings file is written back as a file that reads the same,
//   with no line found bad;
// - a catalogue that reads gives, for each original, a translation of its own length
//   found again by that original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/MessageCatalogue.h"
#include "prefs/SettingsFile.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    std::vector<std::string> problems;
    const TSettings kept = ParseSettings(bytes, problems);
    const std::string text = FormatSettings(kept);
    std::vector<std::string> again;
    Require(ParseSettings(text, again) == kept);
    Require(again.empty());
    if (kept.Name) Require(ValidName(*kept.Name));
  } else {
    TMessageCatalogue catalogue;
    std::string error;
    if (!catalogue.Parse(bytes, error)) {
      Require(catalogue.Empty() && !error.empty());
      return 0;
    }
    for (const auto& [original, translation] : catalogue.All()) {
      const char* found = catalogue.Find(original);
      Require(found != nullptr && std::string_view(found) == translation && !translation.empty());
    }
  }
  return 0;
}
