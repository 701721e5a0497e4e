// The character setting screen: name, body type and colour of the user's own character,
// edited in LocalPlayer in place, with a live preview on a patch of floor.
#pragma once

#include <array>
#include <cstdint>

#include "types/Types.h"

// The selected row, 0..6: body type, red, green, blue, music and effects volumes, back
// to the title.
extern int32_t SettingCursor;
// The cursor mark's y for each row.
extern const std::array<int32_t, 7> SettingRowY;
extern const std::array<const char*, 4> BodyTypeNames;
// The working red, green and blue of LocalPlayer's colour.
extern uint8_t EditRed, EditGreen, EditBlue;
// The top-left 64x96 pixels of the first floor texture, behind the preview.
extern TQuad PreviewFloorQuad;

// One frame of the screen: its step by ScreenPhase, the preview, the drawing.
void SettingFrame();

// The name button on this screen: opens the text box on the name, or closes it and
// stores what it holds as LocalPlayer's name.
void SettingNameButtonClick();
