// The sign that counts a round in: three numbers of 30 frames, then a wide picture
// for 30 more. Play already runs while it is shown.
#pragma once

// Picks the picture for the current Countdown, counts down and writes CountdownQuad;
// clears CountdownShown once the wide picture has had its 30 frames.
void TickCountdown();
