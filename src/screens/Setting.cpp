/*
 * Runs the character settings screen frame by frame, with ScreenPhase choosing between set-up,
 * fade-in, editing and fade-out. The character being edited sits in LocalPlayer, which the preview
 * draws; the first player's own is put aside while another player's is shown, and
 * FinishSettingEdits must bring it back before the screen is left. Colour is edited as three
 * separate channels and then joined into LocalPlayer. The rows form a table of labels, value texts
 * and key functions under one cursor, and both name entry and the controls page take the keys away
 * from it while open.
 */
#include "screens/Setting.h"

#include <algorithm>
#include <string>

#include "common/Buttons.h"
#include "common/Form.h"
#include "common/Graphics.h"
#include "common/PlayerQuads.h"
#include "common/Quad.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/ControlsPage.h"
#include "screens/TextLayer.h"
#include "screens/VolumeRows.h"
#include "types/GameState.h"

int32_t SettingCursor = srName;
// Whose character LocalPlayer holds. It keeps its number after the screen is left, so the next
// visit opens on the same player.
int32_t SettingPlayer = 1;
const std::array<const char*, 4> BodyTypeNames = {TrMark("モナー"), TrMark("モララー"), TrMark("ギコ"),
                                                   TrMark("オニギリ")};
// The channels being edited. Edit rebuilds LocalPlayer's colour from them, so a colour set only in
// LocalPlayer would be overwritten.
uint8_t EditRed = 0, EditGreen = 0, EditBlue = 0;
TQuad PreviewFloorQuad{};
TNameEntry SettingNameEntry = TNameEntry::None;
TNameKeyboard SettingNameKeyboard;

namespace {

// Frames the colour value's key has been held.
int32_t ColourHeldFrames = 0;

constexpr int SwatchSize = 14, SwatchStep = 18;

void SetAlpha(uint32_t& colour, uint32_t alpha) { colour = (colour & 0x00FFFFFFu) | (alpha << 24); }

// The alpha is 0xFF here whatever the fade is doing, so a ready colour matches only if its own top
// byte is 0xFF.
uint32_t WorkingColour() { return 0xFF000000u + EditRed * 0x10000u + EditGreen * 0x100u + EditBlue; }

// The first player's character while another's is edited in LocalPlayer.
struct TFirstPlayer {
  // True while the fields below hold the first player's character and LocalPlayer holds someone
  // else's.
  bool Aside = false;
  TNameBytes Name{};
  uint8_t BodyType = 0;
  uint32_t Colour = 0;
} FirstPlayer;

void LoadEditColour() {
  EditRed = static_cast<uint8_t>(LocalPlayer.Colour >> 16);
  EditGreen = static_cast<uint8_t>(LocalPlayer.Colour >> 8);
  EditBlue = static_cast<uint8_t>(LocalPlayer.Colour);
}

// Keeps what LocalPlayer holds as SettingPlayer's character.
void KeepEdited() {
  // Only the look is remembered for the first player; the name is stored by CloseNameEntry when it
  // is confirmed.
  if (SettingPlayer <= 1) {
    RememberLook(LocalPlayer.BodyType, LocalPlayer.Colour);
    return;
  }
  // The alpha is masked off so that the opaque or faded state of the preview does not count as a
  // change to the profile.
  const TLocalProfile edited{NameToUtf8(LocalPlayer.Name), LocalPlayer.BodyType, LocalPlayer.Colour & 0xFFFFFFu};
  // A character only looked at keeps its defaults unwritten: its name then follows the
  // language of the run.
  if (edited != LocalProfile(SettingPlayer)) RememberLocalProfile(SettingPlayer, edited);
}

// Puts SettingPlayer's character into LocalPlayer, the first player's aside when it is
// another's; the alpha of LocalPlayer's colour stays as it is.
void LoadEdited() {
  const uint32_t alpha = LocalPlayer.Colour & 0xFF000000u;
  if (SettingPlayer <= 1) {
    // Nothing aside means LocalPlayer already is the first player, so nothing needs copying. The
    // edit channels are not reloaded on this path.
    if (!FirstPlayer.Aside) return;
    std::copy(FirstPlayer.Name.begin(), FirstPlayer.Name.end(), LocalPlayer.Name);
    LocalPlayer.BodyType = FirstPlayer.BodyType;
    LocalPlayer.Colour = alpha | (FirstPlayer.Colour & 0xFFFFFFu);
    FirstPlayer.Aside = false;
  } else {
    // Only the first step away from player 1 saves the character. Going on from player 2 to 3 must
    // not put player 2's over it.
    if (!FirstPlayer.Aside) {
      std::copy(LocalPlayer.Name, LocalPlayer.Name + FirstPlayer.Name.size(), FirstPlayer.Name.begin());
      FirstPlayer.BodyType = LocalPlayer.BodyType;
      FirstPlayer.Colour = LocalPlayer.Colour;
      FirstPlayer.Aside = true;
    }
    const TLocalProfile p = LocalProfile(SettingPlayer);
    const TNameBytes name = StoreName(p.Name);
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
    LocalPlayer.BodyType = p.BodyType;
    LocalPlayer.Colour = alpha | p.Colour;
  }
  // The channels and the text box are copies, so they must follow the character just loaded;
  // otherwise Edit would give this player the previous one's colour.
  LoadEditColour();
  InputBox.SetText(NameToUtf8(LocalPlayer.Name));
}

std::string PlayerValue() { return TrFill("＜ %s ＞", std::to_string(SettingPlayer)); }
std::string NameValue() { return NameToUtf8(LocalPlayer.Name); }
std::string BodyValue() {
  // A body type without a name in the list shows as an empty value.
  const uint8_t body = LocalPlayer.BodyType;
  // Between marks that say Left and Right change it.
  return body < BodyTypeNames.size() ? TrFill("＜ %s ＞", Tr(BodyTypeNames[body])) : "";
}
std::string RedValue() { return std::to_string(EditRed); }
std::string GreenValue() { return std::to_string(EditGreen); }
std::string BlueValue() { return std::to_string(EditBlue); }
std::string MusicValue() { return VolumeRowValue(TVolumeRow::Music); }
std::string EffectsValue() { return VolumeRowValue(TVolumeRow::Effects); }

void PlayerKeys(const TMenuPress& press, uint16_t) {
  if (!(press.Pressed & (btnLeft | btnRight))) return;
  LocalPlayer.Colour = WorkingColour();
  // Must run while SettingPlayer still has the old number, since the character is stored under it.
  // Only after that may the number change and the next one be loaded.
  KeepEdited();
  if (press.Pressed & btnLeft) {
    SettingPlayer = SettingPlayer <= 1 ? MaxLocalPlayers : SettingPlayer - 1;
  } else {
    SettingPlayer = SettingPlayer >= MaxLocalPlayers ? 1 : SettingPlayer + 1;
  }
  LoadEdited();
}

void ControlsKeys(const TMenuPress& press, uint16_t) {
  if (!(press.Pressed & btnA)) return;
  OpenControlsPage();
  // Edit shows the button again once the controls page has closed.
  bNameChange.SetVisible(false);
}

void NameKeys(const TMenuPress& press, uint16_t) {
  // A pad has no letters to type with, so a press that came from one opens the on-screen keyboard,
  // while a key opens the text box for typing.
  if (press.Pressed & btnA) OpenNameEntry((press.Pad & btnA) != 0);
}

void BodyKeys(const TMenuPress& press, uint16_t) {
  if (press.Pressed & btnLeft) {
    // Body types run from 0 to 3 and wrap. A value above 3 is brought back into the range too:
    // Left makes it 3 and Right makes it 0.
    LocalPlayer.BodyType = LocalPlayer.BodyType == 0 || LocalPlayer.BodyType > 3 ? 3 : LocalPlayer.BodyType - 1;
  } else if (press.Pressed & btnRight) {
    LocalPlayer.BodyType = LocalPlayer.BodyType >= 3 ? 0 : LocalPlayer.BodyType + 1;
  }
}

void ReadyColourKeys(const TMenuPress& press, uint16_t) {
  const int32_t n = static_cast<int32_t>(ReadyColours.size());
  const int32_t shown = ReadyColourShown();
  // Stays -1 when neither direction was pressed, and the channels are then left alone.
  int32_t next = -1;
  if (press.Pressed & btnLeft) {
    // When the colour matches no ready one, Left starts at the last and Right at the first.
    // Otherwise the choice wraps: from 0, Left gives (0 + n - 1) % n, the last.
    next = shown < 0 ? n - 1 : (shown + n - 1) % n;
  } else if (press.Pressed & btnRight) {
    next = shown < 0 ? 0 : (shown + 1) % n;
  }
  if (next < 0) return;
  const uint32_t c = ReadyColours[static_cast<size_t>(next)];
  // Only the channels are set; Edit joins them into LocalPlayer's colour after the row's keys have
  // run.
  EditRed = static_cast<uint8_t>(c >> 16);
  EditGreen = static_cast<uint8_t>(c >> 8);
  EditBlue = static_cast<uint8_t>(c);
}

// Left wins over Right, and the value stops at its ends.
void StepColour(uint8_t& value, uint16_t held) {
  // Works on held keys, so the value runs on while a key stays down. Letting go resets the count,
  // and the next hold starts slowly again.
  if (!(held & (btnLeft | btnRight))) {
    ColourHeldFrames = 0;
    return;
  }
  const int32_t step = ColourStep(++ColourHeldFrames);
  // Worked out in 32 bits and clamped before it is narrowed, so 250 + 12 stops at 255 instead of
  // wrapping round to 6.
  const int32_t v = (held & btnLeft) ? std::max(0, value - step) : std::min(255, value + step);
  value = static_cast<uint8_t>(v);
}

void RedKeys(const TMenuPress&, uint16_t held) { StepColour(EditRed, held); }
void GreenKeys(const TMenuPress&, uint16_t held) { StepColour(EditGreen, held); }
void BlueKeys(const TMenuPress&, uint16_t held) { StepColour(EditBlue, held); }
void MusicKeys(const TMenuPress& press, uint16_t) { StepVolumeRow(TVolumeRow::Music, press.Pressed); }
void EffectsKeys(const TMenuPress& press, uint16_t) { StepVolumeRow(TVolumeRow::Effects, press.Pressed); }

void BackKeys(const TMenuPress& press, uint16_t) {
  if (press.Pressed & btnA) ScreenPhase = 3;
}

void SetUp() {
  // Set-up reads no input, so what was pressed in this frame is kept for Edit.
  KeepMenuPresses();
  SetRectQuad(PreviewFloorQuad, PreviewX - 32, PreviewY - 64, PreviewX + 32, PreviewY + 32, 0, 0, 64, 96, 0xFFFFFFFFu);
  // Needed as well as LoadEdited, which returns without touching the channels when the first
  // player is shown and nothing is aside. For any other player, LoadEdited sets them again.
  LoadEditColour();
  LoadEdited();
  LocalPlayer.X = PreviewX;
  LocalPlayer.Y = PreviewY;
  SettingCursor = srName;
  ControlsPage.Open = false;
  SettingNameEntry = TNameEntry::None;
  ColourHeldFrames = 0;
  FadeCount = 0;
  SetQuadDiffuse(LogoQuad, 0x00FFFFFFu);
  SetQuadDiffuse(PreviewFloorQuad, 0x00FFFFFFu);
  SetAlpha(LocalPlayer.Colour, 0);
  InputBox.SetText(NameToUtf8(LocalPlayer.Name));
  bNameChange.Caption = Tr("変更");
  ScreenPhase = 1;
  TextColour = 0;  // the set-up frame shows only the black background
}

void Edit() {
  TextColour = 0xFFFFFF;
  // Takes one frame's presses, possibly kept from a fade, whereas the held keys below are those of
  // the present frame.
  const TMenuPress press = TakeMenuPress();
  const uint16_t held = LocalPlayer.Held;
  // Must come before the test of the text box, which is visible during on-screen entry too; the
  // other way round, the keyboard would get no presses.
  if (SettingNameEntry == TNameEntry::OnScreen) {
    std::string text = InputBox.Text();
    // Types into a copy of the box's text. LocalPlayer's name stays as it was until CloseNameEntry
    // is told to keep the new one, so cancelling needs no undoing.
    const TNameKeyResult r = PressNameKeyboard(SettingNameKeyboard, press.Pressed, text, NameBytes);
    if (text != InputBox.Text()) InputBox.SetText(text);
    if (r != TNameKeyResult::None) CloseNameEntry(r == TNameKeyResult::Done);
    return;
  }
  if (InputBox.Visible()) return;  // the keys belong to the name being typed
  if (ControlsPage.Open) {
    // Without a keyboard object, 0 stands for no key and -1 for no pad button.
    ControlsPageKeys(press, LocalKeyboard != nullptr ? LocalKeyboard->PressedKey() : 0,
                     LocalKeyboard != nullptr ? pad::LowestButton(LocalKeyboard->PressedPadInputs()) : -1);
    // The page may have closed itself during the call above; the cursor then returns to the row
    // that opened it.
    if (!ControlsPage.Open) {
      SettingCursor = srControls;
      bNameChange.SetVisible(true);
    }
    return;
  }
  const int32_t last = SettingLastRow();
  if (press.Pressed & btnUp) {
    SettingCursor = SettingCursor <= 0 ? last : SettingCursor - 1;
  } else if (press.Pressed & btnDown) {
    SettingCursor = SettingCursor >= last ? 0 : SettingCursor + 1;
  }
  // Protects the index into SettingRows just below.
  if (SettingCursor < 0 || SettingCursor > last) SettingCursor = 0;
  if (SettingCursor < last) {
    // The cursor has already moved, so Down and Right in one frame change the row just reached.
    SettingRows[static_cast<size_t>(SettingCursor)].Keys(press, held);
  } else {
    BackKeys(press, held);
  }
  // X, Escape and the pad's back button leave from any row: every change is kept.
  if (press.Pressed & btnB) ScreenPhase = 3;
  if (ScreenPhase == 3) bNameChange.SetVisible(false);
  // Comes after the row's keys, so that the preview drawn later in this frame shows the new
  // colour.
  LocalPlayer.Colour = WorkingColour();
}

void DrawPreview(TDevice& dx) {
  dx.BeginScene();
  dx.SetTexture(0, TexLogo);
  DrawQuad(dx, LogoQuad);
  if (!ControlsPage.Open) {
    dx.SetTexture(0, TexFloor[0]);
    DrawQuad(dx, PreviewFloorQuad);
    DrawTintedSprite(dx, TexBody, LocalPlayer.BodyQuad);
    DrawTintedSprite(dx, TexFace, LocalPlayer.FaceQuad);
  }
  SetDrawMode(dx, dmSprite);
  dx.EndScene();
}

// The values stand where the Japanese name label's padding of full-width spaces ends,
// in either language, clear of the name button and under the text box.
int ValueColumn() { return 16 + TextWidth("中の人　　　　　　"); }

// The colour's level in this frame's fade: the text colour's grey.
uint32_t Faded(uint32_t rgb) {
  // Scales each channel by the grey level and returns it with red and blue swapped, as TextColour
  // is laid out. At level 128, 0xFFE040 gives red 128, green 112 and blue 32, returned as
  // 0x00207080. The top byte of the argument is ignored.
  const uint32_t level = TextColour & 0xFF;
  const uint32_t r = ((rgb >> 16) & 0xFF) * level / 255, g = ((rgb >> 8) & 0xFF) * level / 255,
                 b = (rgb & 0xFF) * level / 255;
  return r | (g << 8) | (b << 16);
}

void DrawReadyColours(int y) {
  const int32_t shown = ReadyColourShown();
  for (size_t i = 0; i < ReadyColours.size(); ++i) {
    const int x = ValueColumn() + static_cast<int>(i) * SwatchStep;
    // Drawn before the swatch and two pixels larger on each side, so that only a border remains
    // visible.
    if (static_cast<int32_t>(i) == shown) FillRect(x - 2, y - 1, x + SwatchSize + 2, y + SwatchSize + 3, TextColour);
    FillRect(x, y + 1, x + SwatchSize, y + 1 + SwatchSize, Faded(ReadyColours[i]));
  }
}

// Asks in the same order as Edit does, so the hint belongs to whatever takes the keys now.
const char* HintLine() {
  if (ControlsPage.Open) return ControlsPageHint();
  if (SettingNameEntry == TNameEntry::OnScreen) return Tr("十字：文字を選ぶ　Ａ：入力　Ｂ：やめる");
  if (InputBox.Visible()) return Tr("名前を入力して Enter：決定　Esc：やめる");
  if (SettingCursor == srName) return Tr("Z・Enter：名前を入力　パッドのＡ：文字盤で入力");
  return Tr("上下：項目を選ぶ　左右：変える　X・Esc・Ｂ：タイトルへ");
}

void DrawTexts() {
  BeginText();
  TextOut(2, 8, ControlsPage.Open ? Tr("操作の設定") : Tr("キャラセッティング"));
  TextOut(2, 24, HintLine());
  if (ControlsPage.Open) {
    DrawControlsPage();
    EndText();
    return;
  }
  const int32_t last = SettingLastRow();
  for (int32_t i = 0; i <= last; ++i) {
    const int y = SettingRowY(i);
    // The way back to the title has no entry in SettingRows, so it is drawn before the list is
    // indexed.
    if (i == last) {
      TextOut(16, y, Tr("タイトルへ戻る"));
      continue;
    }
    const TSettingRow& row = SettingRows[static_cast<size_t>(i)];
    TextOut(16, y, Tr(row.Label));
    if (i == srReadyColour) DrawReadyColours(y);
    if (row.Value != nullptr) TextOut(ValueColumn(), y, row.Value().c_str());
  }
  const int32_t cursor = SettingCursor >= 0 && SettingCursor <= last ? SettingCursor : 0;
  // This is the grey of the present fade step, full white only once the fade is done.
  const uint32_t white = TextColour;
  TextColour = Faded(0xFFE040);
  TextOut(2, SettingRowY(cursor), "●");
  TextColour = white;
  if (SettingNameEntry == TNameEntry::OnScreen) {
    // 17 columns of 24 make 408 wide; five character rows, the action row and the gap of 4 make
    // 136 high.
    constexpr int w = NameKeyColumns * NameKeyWidth, h = (NameKeyRows + 1) * NameKeyHeight + 4;
    ShadeRect(NameKeyboardLeft - 8, NameKeyboardTop - 8, NameKeyboardLeft + w + 8, NameKeyboardTop + h + 8);
    DrawNameKeyboard(SettingNameKeyboard, NameKeyboardLeft, NameKeyboardTop);
  }
  EndText();
}

// Used for both ways of entering a name. Closing replaces the Enter and Escape handlers with empty
// ones, so that the hidden box no longer ends an entry.
void ShowEntryControls(bool on) {
  InputBox.SetVisible(on);
  bNameChange.Caption = on ? Tr("決定") : Tr("変更");
  InputBox.OnEnter = on ? [] { CloseNameEntry(true); } : std::function<void()>();
  InputBox.OnEscape = on ? [] { CloseNameEntry(false); } : std::function<void()>();
}

}  // namespace

// The order must agree with the sr constants, because the cursor both indexes this list and is
// compared with them. A null value function means that no text is drawn in the value column.
const std::vector<TSettingRow> SettingRows = {
    {TrMark("プレイヤー"), PlayerValue, PlayerKeys},
    {TrMark("中の人"), NameValue, NameKeys},
    {TrMark("ボディタイプ"), BodyValue, BodyKeys},
    {TrMark("色を選ぶ"), nullptr, ReadyColourKeys},
    {TrMark("カラー(赤)"), RedValue, RedKeys},
    {TrMark("カラー(緑)"), GreenValue, GreenKeys},
    {TrMark("カラー(青)"), BlueValue, BlueKeys},
    {TrMark("音楽の音量"), MusicValue, MusicKeys},
    {TrMark("効果音の音量"), EffectsValue, EffectsKeys},
    {TrMark("操作の設定"), nullptr, ControlsKeys},
};

// One past the end of the list: ten rows have the indices 0 to 9, and 10 is the row back to the
// title.
int32_t SettingLastRow() { return static_cast<int32_t>(SettingRows.size()); }

int32_t SettingRowY(int32_t row) {
  // The name row stands over its controls, the player row just over it; the last row a
  // little apart.
  if (row <= srPlayer) return 42;
  if (row == srName) return 64;
  // The body row stands at 96 and each later one 24 lower; the last gets 8 more.
  return 96 + 24 * (row - srBody) + (row == SettingLastRow() ? 8 : 0);
}

int32_t ReadyColourShown() {
  const uint32_t c = WorkingColour();
  for (size_t i = 0; i < ReadyColours.size(); ++i) {
    if (ReadyColours[i] == c) return static_cast<int32_t>(i);
  }
  return -1;
}

// Holding Right from 0 adds 10 * 1 in the first ten frames and 15 * 4 in the next fifteen, so the
// value is 70 after 25 frames. From then on it moves by 12 and reaches 255 at frame 41.
int32_t ColourStep(int32_t frames) {
  if (frames <= 10) return 1;
  if (frames <= 25) return 4;
  return 12;
}

void SettingFrame() {
  switch (ScreenPhase) {
    case 0:
      SetUp();
      break;
    case 1:
      FadeInStep({{&PreviewFloorQuad}, {&LocalPlayer.Colour}}, [] {
        SetAlpha(LocalPlayer.Colour, 255);
        bNameChange.SetVisible(true);
      });
      break;
    case 2:
      Edit();
      break;
    default:
      FadeOutStep({{&PreviewFloorQuad}, {&LocalPlayer.Colour}}, [] {
        Scene = scTitle;
        FinishSettingEdits();
      });
      break;
  }

  // Done after the phase's step, so that the preview is built from what this frame changed.
  UpdatePlayerQuads(LocalPlayer);
  ApplyPlayerColour(LocalPlayer);
  if (DX != nullptr) DrawPreview(*DX);
  DrawTexts();

  if (Scene != scSetting) {
    // The fade leaves the alpha at 0; the colour kept for the battles is opaque.
    SetAlpha(LocalPlayer.Colour, 255);
    ApplyPlayerColour(LocalPlayer);
  }
}

// Stores the character shown, then poses as player 1 for a moment so that LoadEdited puts the
// first player's character back into LocalPlayer. The real number is restored afterwards. When
// player 1 is shown already, nothing is aside and the load does nothing.
void FinishSettingEdits() {
  KeepEdited();
  const int32_t whose = SettingPlayer;
  SettingPlayer = 1;
  LoadEdited();
  SettingPlayer = whose;
}

void OpenNameEntry(bool onScreen) {
  // A second call during an entry would otherwise replace the text typed so far with the old name.
  if (SettingNameEntry != TNameEntry::None) return;
  InputBox.SetText(NameToUtf8(LocalPlayer.Name));
  ShowEntryControls(true);
  // The name button can be clicked while the cursor is on another row.
  SettingCursor = srName;
  if (onScreen) {
    SettingNameEntry = TNameEntry::OnScreen;
    OpenNameKeyboard(SettingNameKeyboard, ScreenLanguage() == TLanguage::Japanese);
  } else {
    SettingNameEntry = TNameEntry::Typing;
    InputBox.SetFocus();
  }
}

void CloseNameEntry(bool keep) {
  // A visible box is the sign of an open entry, so closing twice does nothing.
  if (!InputBox.Visible()) return;
  if (keep) {
    const TNameBytes name = StoreName(InputBox.Text());
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
    if (SettingPlayer <= 1) {
      // Read back from LocalPlayer and not from the box, so the remembered name is the one that
      // came through StoreName. KeepEdited would not store it, as it leaves out the first player's
      // name.
      RememberName(NameToUtf8(LocalPlayer.Name));
    } else {
      KeepEdited();
    }
  }
  ShowEntryControls(false);
  SettingNameEntry = TNameEntry::None;
}

void SettingNameButtonClick() {
  if (InputBox.Visible()) {
    // The same button opens the entry and confirms it, on-screen entry included.
    CloseNameEntry(true);
  } else {
    OpenNameEntry(false);
  }
}
