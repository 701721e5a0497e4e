// The host's notice that the matchmaking server could not reach its game from outside:
// players on the internet cannot join it (its port is not forwarded). One shaded line
// along the bottom of the battle picture, over the round or between rounds.
#pragma once

// Draws the notice, opening and closing the text layer itself.
void DrawUnreachableNotice();
