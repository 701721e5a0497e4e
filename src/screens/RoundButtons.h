// The three round choice buttons between rounds: take part, sit out, leave. Clicked
// with the mouse, or from the keys: Left and Right move the highlight over the
// enabled buttons, Z takes the highlighted one, and X (Escape, the pad's back button)
// takes the leave button.
#pragma once

#include <cstdint>

// How many clients the host's server socket holds; filled in by the network layer.
extern int (*ServerConnectionCount)();
// Set by the battle while the host waits for players who have not chosen: only the
// leave button is shown then, and only it takes a choice.
extern bool RoundMenuLeaveOnly;

// Frames in which the keys are ignored once the menu is live, set when a round ends:
// about half a second, so that a player still pressing the bomb key as the picture
// snaps to the buttons picks nothing. The mouse is not held back.
extern int RoundMenuQuietFrames;
constexpr int RoundMenuQuietAfterRound = 16;

// The host's line under the round buttons naming the player whose connection set the
// last round's pace (held it noticeably under the game's speed), in that player's colour.
void DrawPaceSetterLine(const char* name, uint32_t colour);

void FormMouseMove(int x, int y);
void FormClick();
// The keys newly pressed in this frame (the battle frame passes them in each frame);
// they act only on a menu that is live already, that is shown in an earlier frame, and
// Z only on a highlight set (by the keys or the mouse) since the menu came up.
void RoundMenuKeys(uint16_t pressed);

// Whether the menu takes the mouse now, and whether button i (0..2) is enabled.
bool RoundMenuLive();
bool RoundButtonEnabled(int button);
// Whether button i (0..2) is drawn, with its label.
bool RoundButtonShown(int button);
// The button whose hit rectangle holds (x, y), or -1.
int RoundButtonAt(int x, int y);
// The button shown highlighted, or -1.
int RoundButtonHighlighted();
