// The character setting screen: name, body type and colour of a character of this
// machine's players (the first row chooses whose), edited in LocalPlayer in place, with a
// live preview on a patch of floor; the volumes; and the Controls page (ControlsPage.h).
// Every row is reached by the cursor; a row is an entry of SettingRows, so a new setting
// is one more entry there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prefs/LocalProfiles.h"
#include "screens/MenuInput.h"
#include "screens/NameKeyboard.h"
#include "types/Types.h"

// One row: its label (Japanese, marked with TrMark), what is shown after it, and what
// the keys do while the cursor stands on it (presses of this frame, and the buttons
// held). Z on the last row, and X on any row, go back to the title.
struct TSettingRow {
  const char* Label;
  std::string (*Value)();  // null: nothing after the label
  void (*Keys)(const TMenuPress& press, uint16_t held);
};
extern const std::vector<TSettingRow> SettingRows;
// Rows by their place in SettingRows.
enum TSettingRowId : int32_t {
  srPlayer,
  srName,
  srBody,
  srReadyColour,
  srRed,
  srGreen,
  srBlue,
  srMusic,
  srEffects,
  srControls,
};
int32_t SettingLastRow();  // back to the title

// The selected row; the screen opens on the name.
extern int32_t SettingCursor;
// Whose character the rows edit: player 1 (LocalPlayer's own) .. MaxLocalPlayers. Kept
// while the program runs; while another player's is edited, LocalPlayer holds that
// one and the first player's waits aside.
extern int32_t SettingPlayer;
// The y of a row's text (and of the cursor mark on it).
int32_t SettingRowY(int32_t row);
extern const std::array<const char*, 4> BodyTypeNames;
// The working red, green and blue of LocalPlayer's colour.
extern uint8_t EditRed, EditGreen, EditBlue;

// The ready colour the working colour is, or -1.
int32_t ReadyColourShown();
// How far one frame moves a colour value that has been held for `frames` frames (1 in
// the first): it speeds up the longer the key is held.
int32_t ColourStep(int32_t frames);

// The top-left 64x96 pixels of the first floor texture, behind the preview.
extern TQuad PreviewFloorQuad;
// The preview character's centre.
constexpr int32_t PreviewX = 480, PreviewY = 144;

// How the name is being entered: not at all, typed in the text box (keyboard), or on
// the on-screen keyboard (a pad).
enum class TNameEntry { None, Typing, OnScreen };
extern TNameEntry SettingNameEntry;
extern TNameKeyboard SettingNameKeyboard;
// Where the on-screen keyboard stands.
constexpr int NameKeyboardLeft = 20, NameKeyboardTop = 316;

// One frame of the screen: its step by ScreenPhase, the preview, the drawing.
void SettingFrame();

// Keeps the character being edited (RememberLook, or the other player's profile) and
// puts the first player's back into LocalPlayer: when the screen is left, and when the
// program ends on it.
void FinishSettingEdits();

// Starts entering the name: in the text box, or, for a pad, on the on-screen keyboard.
void OpenNameEntry(bool onScreen);
// Ends it: keeping what was entered as LocalPlayer's name, or leaving the name as it was.
void CloseNameEntry(bool keep);

// The name button on this screen: opens the text box on the name, or closes it and
// stores what it holds as LocalPlayer's name.
void SettingNameButtonClick();
