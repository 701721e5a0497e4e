/*
 * Holds the key pages of the on-screen name keyboard, moves its cursor, edits the name and draws
 * the keys. The cursor's row and column pick either a character of the shown page or, on the row
 * below the characters, one of the actions, whose cells are wider than a column. Handling presses
 * and drawing share the same column-to-action mapping, so the marked key is the one that is taken.
 */
#include "screens/NameKeyboard.h"

#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"
#include "types/Types.h"

const std::array<const char*, NameKeyActionCount> NameKeyActionLabels = {
    TrMark("ひらがな"), TrMark("カタカナ"), TrMark("英字"), TrMark("スペース"), TrMark("１字消す"), TrMark("決定")};

namespace {

// Rows of each page, left to right; the kana pages in columns of the syllabary.
const char* const Pages[NameKeyPageCount][NameKeyRows] = {
    {"あかさたなはまやらわがざだばぱぁっ", "いきしちにひみゐりをぎじぢびぴぃゃ", "うくすつぬふむゆるんぐずづぶぷぅゅ",
     "えけせてねへめゑれーげぜでべぺぇょ", "おこそとのほもよろ・ごぞどぼぽぉゎ"},
    {"アカサタナハマヤラワガザダバパァッ", "イキシチニヒミヰリヲギジヂビピィャ", "ウクスツヌフムユルングズヅブプゥュ",
     "エケセテネヘメヱレーゲゼデベペェョ", "オコソトノホモヨロ・ゴゾドボポォヮ"},
    {"ABCDEFGHIJKLMNOPQ", "RSTUVWXYZ01234567", "abcdefghijklmnopq", "rstuvwxyz89!?-_.&", "#()+*/=@:;<>,%$^~"},
};

// The UTF-8 character at index `col` of a row.
std::string CharAt(const char* row, int32_t col) {
  // Columns count characters while the row is stored as bytes, so the row is walked from its
  // start; a kana moves pos by three bytes and a latin letter by one. A column past the end gives
  // an empty string.
  const std::string text = row;
  size_t pos = 0;
  for (int32_t i = 0; pos < text.size(); ++i) {
    const size_t len = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data() + pos), text.size() - pos);
    if (len == 0) break;
    if (i == col) return text.substr(pos, len);
    pos += len;
  }
  return {};
}

void Type(std::string& text, const std::string& ch, size_t maxSjisBytes) {
  // The whole new text is measured, in code page 932 bytes and not in UTF-8. With a limit of 16
  // and 15 bytes used, a two-byte kana is refused and a latin letter still fits.
  if (Utf8ToSjis(text + ch).size() <= maxSjisBytes) text += ch;
}

void EraseLast(std::string& text) {
  // Back over continuation bytes to the start of the last character.
  size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  // The loop stopped just after the lead byte, so this steps over it as well. Empty text leaves
  // the position at 0 and erases nothing.
  if (at > 0) --at;
  text.erase(at);
}

}  // namespace

std::string NameKeyChar(int32_t page, int32_t col, int32_t row) {
  if (page < 0 || page >= NameKeyPageCount || row < 0 || row >= NameKeyRows || col < 0 || col >= NameKeyColumns) {
    return {};
  }
  return CharAt(Pages[page][row], col);
}

// Spreads six actions over 17 columns: columns 0 to 2 give action 0, 3 to 5 give action 1, and 15
// and 16 give action 5.
int32_t NameKeyActionAt(int32_t col) { return col * NameKeyActionCount / NameKeyColumns; }

int32_t NameKeyActionColumn(int32_t action) {
  // The first column that leads to the action, moved in by one under its middle.
  int32_t col = 0;
  while (col < NameKeyColumns - 1 && NameKeyActionAt(col) < action) ++col;
  // Action 1 starts at column 3 and returns 4; action 5 starts at 15 and returns 16.
  return col + 1 < NameKeyColumns && NameKeyActionAt(col + 1) == action ? col + 1 : col;
}

void OpenNameKeyboard(TNameKeyboard& keyboard, bool japanese) {
  keyboard.Page = japanese ? nkHiragana : nkLatin;
  keyboard.Col = 0;
  keyboard.Row = 0;
}

TNameKeyResult PressNameKeyboard(TNameKeyboard& k, uint16_t pressed, std::string& text, size_t maxSjisBytes) {
  if (pressed & btnB) return TNameKeyResult::Cancel;
  if (pressed & btnUp) {
    // The action row counts as one more row, number 5, so Up from the top row lands on it.
    k.Row = k.Row == 0 ? NameKeyRows : k.Row - 1;
  } else if (pressed & btnDown) {
    k.Row = k.Row == NameKeyRows ? 0 : k.Row + 1;
  }
  if (pressed & (btnLeft | btnRight)) {
    if (k.Row == NameKeyRows) {
      // Along the actions one action at a time.
      const int32_t step = (pressed & btnLeft) ? -1 : 1;
      // Adding the count before the remainder keeps Left from action 0 in range: (0 - 1 + 6) % 6 =
      // 5.
      const int32_t action = (NameKeyActionAt(k.Col) + step + NameKeyActionCount) % NameKeyActionCount;
      k.Col = NameKeyActionColumn(action);
    } else {
      k.Col = (pressed & btnLeft) ? (k.Col + NameKeyColumns - 1) % NameKeyColumns : (k.Col + 1) % NameKeyColumns;
    }
  }
  // The cursor has moved by now, so a direction and Z in the same frame take the key just reached.
  if (!(pressed & btnA)) return TNameKeyResult::None;
  if (k.Row < NameKeyRows) {
    Type(text, NameKeyChar(k.Page, k.Col, k.Row), maxSjisBytes);
    return TNameKeyResult::None;
  }
  switch (NameKeyActionAt(k.Col)) {
    case naHiragana:
    case naKatakana:
    case naLatin:
      // The first three actions have the same numbers as the pages they open.
      k.Page = NameKeyActionAt(k.Col);
      return TNameKeyResult::None;
    case naSpace:
      Type(text, " ", maxSjisBytes);
      return TNameKeyResult::None;
    case naDelete:
      EraseLast(text);
      return TNameKeyResult::None;
    default:
      return TNameKeyResult::Done;
  }
}

void DrawNameKeyboard(const TNameKeyboard& k, int x, int y) {
  // The frame's colour fills the cursor's key and writes the others, so it is kept here and put
  // back at the end.
  const uint32_t colour = TextColour;
  for (int32_t row = 0; row < NameKeyRows; ++row) {
    for (int32_t col = 0; col < NameKeyColumns; ++col) {
      const std::string ch = NameKeyChar(k.Page, col, row);
      const int cx = x + col * NameKeyWidth, cy = y + row * NameKeyHeight;
      if (row == k.Row && col == k.Col) FillRect(cx, cy, cx + NameKeyWidth, cy + NameKeyHeight, colour);
      TextColour = row == k.Row && col == k.Col ? 0 : colour;
      TextOut(cx + (NameKeyWidth - TextWidth(ch.c_str())) / 2, cy + 3, ch.c_str());
    }
  }
  const int actionsY = y + NameKeyRows * NameKeyHeight + 4;
  // 17 columns of 24 pixels make 408, which gives each action 68.
  const int actionWidth = NameKeyColumns * NameKeyWidth / NameKeyActionCount;
  for (int32_t a = 0; a < NameKeyActionCount; ++a) {
    const char* label = Tr(NameKeyActionLabels[static_cast<size_t>(a)]);
    const int ax = x + a * actionWidth;
    const bool here = k.Row == NameKeyRows && NameKeyActionAt(k.Col) == a;
    // The page shown is underlined; the cursor's action is filled.
    if (here) FillRect(ax + 1, actionsY, ax + actionWidth - 1, actionsY + NameKeyHeight, colour);
    if (a == k.Page) FillRect(ax + 4, actionsY + NameKeyHeight - 2, ax + actionWidth - 4, actionsY + NameKeyHeight, colour);
    TextColour = here ? 0 : colour;
    TextOut(ax + (actionWidth - TextWidth(label)) / 2, actionsY + 3, label);
  }
  TextColour = colour;
}
