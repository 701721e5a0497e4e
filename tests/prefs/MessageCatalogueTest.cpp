// Compiled catalogues: the one msgfmt builds, catalogues of either byte order made
// here, and every way a file can lie about itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "prefs/MessageCatalogue.h"

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

// Overwrites four bytes that b must already have; it does not grow the string. Shifting makes the
// result independent of the machine's own byte order: 0x950412de becomes de 12 04 95 in
// little-endian and 95 04 12 de in big-endian.
void PutWord(std::string& b, size_t at, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    b[at + static_cast<size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
  }
}

// A catalogue as msgfmt lays it out: the header, the two tables of (length, offset),
// then the strings, each followed by a zero byte. No hash table.
std::string MakeCatalogue(const TEntries& entries, bool bigEndian = false) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // The header is seven words of 4 bytes, and a table takes 8 bytes an entry. For the 7 entries of
  // Sample the originals' table is at 28, the translations' at 28 + 56 = 84, and the strings begin
  // at 140.
  const uint32_t originals = 28, translations = originals + 8 * n;
  std::string b(translations + 8 * n, '\0');
  PutWord(b, 0, 0x950412de, bigEndian);
  PutWord(b, 8, n, bigEndian);
  PutWord(b, 12, originals, bigEndian);
  PutWord(b, 16, translations, bigEndian);
  // The hash table's offset; its size, at byte 20, stays zero, as does the revision at byte 4.
  PutWord(b, 24, static_cast<uint32_t>(b.size()), bigEndian);
  for (int table = 0; table < 2; ++table) {
    for (uint32_t i = 0; i < n; ++i) {
      const std::string& s = table == 0 ? entries[i].first : entries[i].second;
      const size_t at = (table == 0 ? originals : translations) + 8 * i;
      PutWord(b, at, static_cast<uint32_t>(s.size()), bigEndian);
      // The offset is the end of b as it is now, so it must be written before the string is
      // appended. The length above leaves out the closing zero byte but counts zeros inside the
      // string, which part plural forms.
      PutWord(b, at + 4, static_cast<uint32_t>(b.size()), bigEndian);
      b += s;
      b += '\0';
    }
  }
  return b;
}

// The strings with a zero inside need their length given (3 + 1 + 4 = 8 and 8 + 1 + 8 = 17), or
// they would end at that zero. The originals are not in the sorted order msgfmt writes, so finding
// them must not depend on it.
const TEntries Sample = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"接続", "Go"},
    {"入室します", "Joining"},
    {"untranslated", ""},
    {"ctx\x04text", "in a context"},
    {std::string("one\0many", 8), std::string("plural 1\0plural 2", 17)},
    {"single", std::string("plural 1\0plural 2", 17)},
};

TEST(MessageCatalogue, ReadsWhatMsgfmtBuilt) {
  TMessageCatalogue c;
  std::string error;
  ASSERT_TRUE(c.Load(std::string(KERBLAM_BIN_DIR) + "/locale/en/LC_MESSAGES/kerblam.mo", error)) << error;
  EXPECT_STREQ(c.Find("接続"), "Go");
  EXPECT_STREQ(c.Find("%sへ接続しています・・・"), "Connecting to %s...");
  EXPECT_EQ(c.Find(""), nullptr) << "the header is no text";
  EXPECT_EQ(c.Find("Lobby"), nullptr);
}

TEST(MessageCatalogue, ReadsEitherByteOrderAndSkipsWhatTheScreensDoNotUse) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    TMessageCatalogue c;
    std::string error;
    ASSERT_TRUE(c.Parse(MakeCatalogue(Sample, bigEndian), error)) << error;
    EXPECT_STREQ(c.Find("接続"), "Go");
    EXPECT_STREQ(c.Find("入室します"), "Joining");
    EXPECT_EQ(c.Find("untranslated"), nullptr);
    EXPECT_EQ(c.Find("single"), nullptr) << "plural forms for a single text";
    // Of the seven entries only 接続 and 入室します are left: the header, the untranslated text, the one
    // with a context and the two with plural forms are dropped.
    EXPECT_EQ(c.All().size(), 2u);
  }
}

TEST(MessageCatalogue, RefusesAFileThatIsNoCatalogue) {
  const std::string good = MakeCatalogue(Sample);
  // Changes one word of a copy, in the little-endian order good was made in, so that a case has a
  // single fault.
  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    PutWord(b, at, v, false);
    return b;
  };
  std::string unterminated = good;
  // The last byte closes the translation of "single". That entry would be skipped for its plural
  // forms, yet its bounds still have to hold.
  unterminated.back() = 'x';
  struct Case {
    const char* What;
    std::string Bytes;
  };
  // The large numbers also catch sums done in 32 bits: 0xFFFFFFF0 plus a table of 56 bytes wraps
  // to 40, which lies inside the file, and 0xFFFFFFFF plus a closing zero wraps to 0. Byte 28 + 8
  // is the length of the second original and 28 + 8 + 4 its offset.
  const Case cases[] = {
      {"empty", ""},
      {"text", "msgid \"a\"\nmsgstr \"b\"\n and some more text to fill a header"},
      {"another magic number", with(0, 0x12345678)},
      {"a major revision we do not know", with(4, 0x00010000)},
      {"more entries than the tables hold", with(8, 1000)},
      {"a table outside the file", with(12, 0xFFFFFFF0u)},
      {"a string outside the file", with(28 + 8 + 4, 0xFFFFFFFFu)},
      {"a string longer than the file", with(28 + 8, 0xFFFFFFFFu)},
      {"a string without its zero byte", unterminated},
      {"another character set", MakeCatalogue({{"", "Content-Type: text/plain; charset=EUC-JP\n"}, {"a", "b"}})},
  };
  for (const Case& c : cases) {
    TMessageCatalogue cat;
    std::string error;
    EXPECT_FALSE(cat.Parse(c.Bytes, error)) << c.What;
    EXPECT_FALSE(error.empty()) << c.What;
    // A refused file leaves no entries at all, not even the sound ones before the fault.
    EXPECT_TRUE(cat.Empty()) << c.What;
  }
  // Cut anywhere, the file points past its end.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TMessageCatalogue cat;
    std::string error;
    EXPECT_FALSE(cat.Parse(std::string_view(good).substr(0, cut), error)) << "cut at " << cut;
  }
}

TEST(MessageCatalogue, AMissingFileIsAnError) {
  TMessageCatalogue c;
  std::string error;
  EXPECT_FALSE(c.Load("/nonexistent/kerblam.mo", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
