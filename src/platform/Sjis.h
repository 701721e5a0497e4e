// Names are shown and typed as UTF-8 but stored and sent as Shift-JIS (code page 932),
// in a field of 32 bytes with zeros after the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TNameBytes = std::array<uint8_t, 32>;

// UTF-8 to code page 932. A character with no form there, and any byte that is not
// valid UTF-8, becomes "?".
std::string Utf8ToSjis(std::string_view utf8);
// The same without replacements: false when some character has no form in code page
// 932 or the text is not valid UTF-8.
bool Utf8ToSjisExact(std::string_view utf8, std::string& sjis);

// Code page 932 to UTF-8, reading at most `size` bytes and stopping at the first zero.
// Only whole characters are shown: a lead byte cut off at the end is dropped, and a
// byte that starts no valid character becomes "?", as does a control character.
std::string SjisToUtf8(const uint8_t* bytes, size_t size);

// What a name field shows: its first 32 bytes at most, up to the first zero.
inline std::string NameToUtf8(const uint8_t* name) { return SjisToUtf8(name, 32); }

// The name field for a typed text: the first 32 bytes of its code page 932 form, zeros
// after it. A text of 32 bytes or more keeps its first 32 bytes and no terminator,
// even where that cuts a double-byte character in two.
TNameBytes StoreName(std::string_view utf8);

// The length of the well-formed UTF-8 sequence that starts s (n bytes available), or 0
// when none does.
size_t Utf8SequenceLength(const unsigned char* s, size_t n);
