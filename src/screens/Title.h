// The title menu: the first scene and the hub every other screen returns to. Four
// entries and a cursor mark over the logo, driven by the keyboard alone.
#pragma once

#include <array>
#include <cstdint>

#include "types/Types.h"

// The highlighted entry, 0..3; kept across visits, so the title comes back on the
// entry chosen last.
extern int32_t TitleCursor;
extern const std::array<const char*, 4> TitleEntries;
// The scene each entry leads to.
extern const std::array<TScene, 4> TitleTargets;

// A short message shown under the entries until the title is left (the reason a battle
// ended, when the player did not end it), in Japanese and marked with TrMark: the title
// shows it in the screens' language. Null: none.
extern const char* TitleNotice;

// One frame: fade-in (step 0), menu (1), fade-out (2) into the chosen scene; then the
// logo and the texts.
void TitleFrame();
