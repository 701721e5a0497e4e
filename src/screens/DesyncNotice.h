// The client's notice that the host has found this machine's state of the battle to
// differ from its own: what is seen here is no longer what the others see. One shaded
// line along the bottom of the battle picture, for the rest of the battle.
#pragma once

// Draws the notice, opening and closing the text layer itself.
void DrawDesyncNotice();
