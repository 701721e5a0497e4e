// Practice that respects the player's time: once this machine's player is out of the
// round and only this machine's computer players stand, holding the choose button plays
// the rest of the round at four times the speed. Only the host's pacing changes: the
// computer players follow its input sets, and the rules see the same frames.
#pragma once

// How many computer players this machine runs; kept by the program between frames.
extern int LocalComputerPlayers;

// Whether fast play may be had now: on the host, while a round runs, with this
// machine's player not standing, somebody standing, and every connection of the battle
// one of this machine's computer players (as many connections as computer players
// run, each from loopback): a friend who joined the practice turns it off.
bool FastPlayOffered();

// Whether the frame that ran plays fast: offered, with the choose button held. Set by
// each battle frame, false elsewhere; the frame loop paces by it.
extern bool FastPlayOn;
// Called by the battle frame once its rules have run.
void UpdateFastPlay();
// While fast play is offered, its mark (screens/FastPlayMark.h); in the text layer.
void DrawFastPlayOffer();
