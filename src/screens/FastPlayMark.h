// In the top right corner of a practice round the player is out of: the small "»"
// while it plays fast, and otherwise the hint that holding the choose button does so.
#pragma once

void DrawFastPlayMark(bool fast);
