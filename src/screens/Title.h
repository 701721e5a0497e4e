// The title: the first scene and the hub every other screen returns to. The logo large
// over the arena with a few bombs going off, the menu with a line of key and pad hints,
// the version in a corner; driven by the keys and pads alone. Quitting asks first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "types/Types.h"

// The entries, top to bottom.
enum TTitleEntry : int32_t { tePractice, teLobby, teHost, teJoin, teSetting, teQuit, TitleEntryCount };

// The highlighted entry; kept across visits, so the title comes back on the entry
// chosen last.
extern int32_t TitleCursor;
// The entries' texts, in Japanese and marked with TrMark.
extern const std::array<const char*, TitleEntryCount> TitleEntries;

// Whether the question "quit the game?" is up, and its cursor: 0 quit, 1 stay.
extern bool TitleQuitAsked;
extern int32_t TitleQuitCursor;

// A short message shown under the entries until the title is left (the reason a battle
// ended, when the player did not end it), in Japanese and marked with TrMark: the title
// shows it in the screens' language. Null: none.
extern const char* TitleNotice;
// The value that fills the notice's "%s", when it has one (empty: none).
extern std::string TitleNoticeValue;

// One row of the last battle's score table, as its last round left it.
struct TTitleScoreRow {
  std::string Name;  // UTF-8
  uint32_t Colour;   // the text colour, 0x00BBGGRR
  int32_t Wins;
};
// The score table of the battle the host was left alone in, shown beside the menu
// until the title is left. Empty: none.
extern std::vector<TTitleScoreRow> TitleLastScores;

// The frame of the scenery's loop behind the menu; it runs on through every frame of
// the title.
extern int32_t TitleSceneryFrame;

// Where the menu stands on the screen: the first entry's y and the step between entries.
constexpr int TitleMenuTop = 196;
constexpr int TitleMenuStep = 24;

// One frame: fade-in (step 0), menu (1), fade-out (2) into the chosen scene, or out of
// the program after the player confirmed Quit; then the picture and the texts.
void TitleFrame();
