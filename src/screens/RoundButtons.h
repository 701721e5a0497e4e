// The three round choice buttons between rounds: take part, sit out, leave. The only
// use of the mouse in the game.
#pragma once

#include <cstdint>

// How many clients the host's server socket holds; filled in by the network layer.
extern int (*ServerConnectionCount)();

void FormMouseMove(int x, int y);
void FormClick();

// Whether the menu takes the mouse now, and whether button i (0..2) is enabled.
bool RoundMenuLive();
bool RoundButtonEnabled(int button);
// The button whose hit rectangle holds (x, y), or -1.
int RoundButtonAt(int x, int y);
