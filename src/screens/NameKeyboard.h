// The on-screen keyboard a pad types a name with: a page of hiragana, one of katakana
// and one of latin letters, digits and marks, and a row of actions under them (change
// the page, a space, delete the last character, done). The directions move over it, Z
// (the pad's south button) takes what is under the cursor, X (east, back) gives up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int NameKeyColumns = 17;
constexpr int NameKeyRows = 5;  // of characters; the row of actions lies under them
enum TNameKeyPage : int32_t { nkHiragana, nkKatakana, nkLatin, NameKeyPageCount };
enum TNameKeyAction : int32_t { naHiragana, naKatakana, naLatin, naSpace, naDelete, naDone, NameKeyActionCount };

struct TNameKeyboard {
  int32_t Page = nkHiragana;
  int32_t Col = 0;
  int32_t Row = 0;  // NameKeyRows: the row of actions, Col then naming the action
};

// What a press did to the name being typed.
enum class TNameKeyResult { None, Done, Cancel };

// The character of a page's cell, as UTF-8.
std::string NameKeyChar(int32_t page, int32_t col, int32_t row);
// The action under a column of the action row, and the column it stands under.
int32_t NameKeyActionAt(int32_t col);
int32_t NameKeyActionColumn(int32_t action);
// The actions' labels, in Japanese and marked with TrMark.
extern const std::array<const char*, NameKeyActionCount> NameKeyActionLabels;

// Opens on the page the screens' language writes with, the cursor on its first key.
void OpenNameKeyboard(TNameKeyboard& keyboard, bool japanese);
// One frame's presses (the button bits): moves the cursor (wrapping), or types into
// `text`. A character that would make the name longer than `maxSjisBytes` in code page
// 932 is not typed.
TNameKeyResult PressNameKeyboard(TNameKeyboard& keyboard, uint16_t pressed, std::string& text, size_t maxSjisBytes);

// Draws it in the open text layer with its top-left corner at (x, y); the cursor's key
// is marked in the frame's text colour.
void DrawNameKeyboard(const TNameKeyboard& keyboard, int x, int y);
constexpr int NameKeyWidth = 24, NameKeyHeight = 22;
