/*
 * Checks both directions between UTF-8 names and the 32-byte code page 932 field: StoreName fills
 * the field and NameToUtf8 turns it back into text. A table of cases pins down each direction by
 * itself, and the last test chains them, storing a name, showing it and storing the shown text
 * again. A name may fill all 32 bytes and leave no zero, so reading has to end at the field's
 * length as well as at a zero.
 */
#include "platform/Sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const TNameBytes& name) { return {name.begin(), name.end()}; }

// Expected field contents: the given bytes, then zeros up to 32.
std::vector<uint8_t> Field(std::initializer_list<int> head) {
  std::vector<uint8_t> out(32, 0);
  size_t i = 0;
  // There is no bound check here, so head may hold at most 32 values.
  for (int b : head) out[i++] = static_cast<uint8_t>(b);
  return out;
}

// Appends whole units until count runs out or total is reached, then pads with zeros or cuts to
// total.
std::vector<uint8_t> Repeat(std::initializer_list<int> unit, size_t count, size_t total = 32) {
  std::vector<uint8_t> out;
  while (out.size() < total && count-- > 0) {
    for (int b : unit) out.push_back(static_cast<uint8_t>(b));
  }
  out.resize(total, 0);
  return out;
}

// `head` followed by n copies of s.
std::string Times(const std::string& s, int n, std::string head = "") {
  for (int i = 0; i < n; ++i) head += s;
  return head;
}

struct TStoreCase {
  const char* What;
  std::string Text;
  std::vector<uint8_t> Expected;
};

TEST(StoreName, FillsTheFieldByTheNameRule) {
  // 人 is 0x90 0x6C in code page 932; 中の人 is 92 86 82 CC 90 6C.
  const std::vector<TStoreCase> cases = {
      {"short ASCII", "abc", Field({'a', 'b', 'c'})},
      {"empty", "", Field({})},
      {"exactly 32 ASCII bytes, no terminator", Times("x", 32), Repeat({'x'}, 32)},
      {"longer ASCII keeps the first 32", Times("y", 31) + "ZZZ", [] {
         // The 31 y's fill indexes 0 to 30, so only the first Z fits.
         auto v = Repeat({'y'}, 31);
         v[31] = 'Z';
         return v;
       }()},
      {"short Japanese", "中の人", Field({0x92, 0x86, 0x82, 0xCC, 0x90, 0x6C})},
      {"exactly 32 bytes of Japanese", Times("人", 16), Repeat({0x90, 0x6C}, 16)},
      {"longer Japanese keeps the first 32", Times("人", 20), Repeat({0x90, 0x6C}, 16)},
      {"a cut double-byte character keeps its lead byte", Times("人", 16, "a"), [] {
         // One byte plus 16 times 2 makes 33; the resize drops the last 0x6C and leaves 0x90 alone
         // at the end.
         std::vector<uint8_t> v{'a'};
         for (int i = 0; i < 16; ++i) v.insert(v.end(), {0x90, 0x6C});
         v.resize(32);
         return v;
       }()},
      {"half-width katakana are single bytes", "ｱｲ", Field({0xB1, 0xB2})},
      {"no code page 932 form", "a€b", Field({'a', '?', 'b'})},
      {"a character outside the BMP", "😀!", Field({'?', '!'})},
      {"bytes that are not UTF-8", "a\xFF\xC3(b", Field({'a', '?', '?', '(', 'b'})},
  };
  for (const TStoreCase& c : cases) {
    // The whole field is compared, so the zeros after a short name count too.
    EXPECT_EQ(Bytes(StoreName(c.Text)), c.Expected) << c.What;
  }
}

struct TShowCase {
  const char* What;
  std::vector<uint8_t> Bytes;  // read as a 32-byte field
  std::string Shown;
};

TEST(NameToUtf8, ShowsWholeCharactersOnly) {
  auto field = [](std::vector<uint8_t> v) {
    v.resize(32, 0);
    return v;
  };
  const std::vector<TShowCase> cases = {
      {"Japanese with zeros after", field({0x92, 0x86, 0x82, 0xCC, 0x90, 0x6C}), "中の人"},
      {"empty", field({}), ""},
      {"stops at the first zero", field({'a', 'b', 0, 'c'}), "ab"},
      {"a lead byte cut at 32 bytes is dropped", [] {
         // 1 + 15 * 2 + 1 = 32 bytes, already a full field.
         std::vector<uint8_t> v{'a'};
         for (int i = 0; i < 15; ++i) v.insert(v.end(), {0x90, 0x6C});
         v.push_back(0x90);
         return v;
       }(),
       Times("人", 15, "a")},
      {"a lead byte before the zero is dropped", field({'a', 0x90, 0, 0x6C}), "a"},
      {"a lead byte with no valid second byte", field({0x81, ' ', 'b'}), "? b"},
      {"bytes that start no character", field({0x80, 'x', 0xA0, 0xFD}), "?x??"},
      {"control characters", field({'a', '\n', 0x7F, 'b'}), "a??b"},
      {"half-width katakana", field({0xB1, 0xDF}), "ｱﾟ"},
      {"backslash and tilde stay ASCII", field({0x5C, 0x7E}), "\\~"},
  };
  for (const TShowCase& c : cases) {
    // NameToUtf8 gets a bare pointer, so a shorter row must stop the test before the call.
    ASSERT_EQ(c.Bytes.size(), 32u) << c.What;
    EXPECT_EQ(NameToUtf8(c.Bytes.data()), c.Shown) << c.What;
  }
}

TEST(NameToUtf8, NeverReadsPastThirtyTwoBytes) {
  // The eight q's after the field would appear in the result if reading ran on.
  std::vector<uint8_t> buffer(40, 'q');
  for (int i = 0; i < 32; ++i) buffer[i] = 'n';
  EXPECT_EQ(NameToUtf8(buffer.data()), Times("n", 32));
  // Every byte value in every position of a full field decodes without trouble.
  for (int b = 1; b < 256; ++b) {
    std::vector<uint8_t> v(32, static_cast<uint8_t>(b));
    const std::string shown = NameToUtf8(v.data());
    // A half-width katakana byte such as 0xB1 becomes three UTF-8 bytes, so a full field can reach
    // 96.
    EXPECT_LE(shown.size(), 32u * 3) << b;
  }
}

TEST(StoreName, ConfirmingAShownNameStoresTheSameBytes) {
  const std::vector<std::string> names = {
      "中の人123", "", "abc", Times("人", 16), "ｶﾀｶﾅとカタカナ", "モナー＆ギコ", Times("x", 32), "①～\\~",
  };
  for (const std::string& n : names) {
    const TNameBytes stored = StoreName(n);
    const std::string shown = NameToUtf8(stored.data());
    // Stored bytes are compared, not texts, so a name may be shown differently as long as it
    // stores the same.
    EXPECT_EQ(Bytes(StoreName(shown)), Bytes(stored)) << n;
  }
  EXPECT_EQ(NameToUtf8(StoreName("中の人42").data()), "中の人42");
}

}  // namespace
