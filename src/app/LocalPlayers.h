// The other players of this machine: each an ordinary client of the battle this
// machine is in (its own host or another's), run as a child process without a window
// that takes its buttons from this process, one numbered record a frame (InputPipe.h).
// The wire and every other machine see ordinary players; this process alone draws.
//
// At the round buttons, the choose button of a pad that has no player yet, or the bomb
// key of the keyboard's second keys, adds a player for the next round; the back button
// of that pad (or key) there removes it. A player added plays every round until removed
// or until this machine leaves the battle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/LocalPlayersLine.h"
#include "types/Types.h"

// Frame loop, once this machine's own buttons are read: the pads' and the second keys'
// joining and leaving, then each running player's record of this frame.
void FeedLocalPlayers();
// Between frames: a battle left ends every player of it; players whose child has ended
// are forgotten.
void LocalPlayersStep();
// Ends every child (the program's end), each within a short wait.
void StopLocalPlayers();

// Who plays on which pad or keys, in the order they joined.
std::vector<TLocalPlayerLabel> LocalPlayerLabels();
// The buttons the player of this machine in `slot` sent as the `input`-th input (from 1)
// of round `round` (counted as BattleRoundsStarted counts them here), as its child told;
// the n-th input of a round goes into the round's n-th set, which the rules apply in
// the round's frame n + 2. False when not known (yet, or any more: the last 256 inputs
// of each player are kept). A picture that runs ahead of the agreed frames can show
// these players' own moves at once with them.
bool LocalPlayerInput(int slot, int32_t round, int32_t input, uint16_t& pressed, uint16_t& held);
// The same as the entry the rules apply for `slot` in frame `frame` of the round (the
// input of number frame - 2): what the picture that runs ahead takes for these players.
bool LocalPlayerEntry(int slot, int32_t round, int32_t frame, TInputEntry& entry);
// The process ids of the players' children, in the order they joined (tests, the CPU's
// measurement).
std::vector<int> LocalPlayerProcesses();

// The program each player's child runs: this program's own file unless set otherwise
// (a test that is not the game runs the game's).
void SetLocalPlayerProgram(const std::string& path);

// The argument of --local-player for a profile: the name's UTF-8 bytes in hexadecimal,
// the body type and the colour's RRGGBB; nothing in it can read as another option.
std::string LocalPlayerArgument(const std::string& name, uint8_t body, uint32_t colour);
