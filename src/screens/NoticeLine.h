// A notice of the battle picture: one shaded line along its bottom, below the field and
// the round buttons, over the round or between rounds.
#pragma once

// Draws the line of text (UTF-8, translated already), opening and closing the text layer.
void DrawNoticeLine(const char* line);
