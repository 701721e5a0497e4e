// The lockstep exchange of inputs while a round runs: every machine applies the
// buttons of all players of frame N in frame N + 1.
#pragma once

#include <cstdint>

#include "types/Types.h"

// Frame loop, first thing in a frame: while a round runs, waits until the inputs of
// the previous frame are complete (or the connection ended), then flips the parity.
void AwaitFrameInputs();
// Frame loop, after the buttons are read: a client sends its input; everyone pumps once.
void SendLocalInput();

// Host: a client's input for the current frame. An input that arrives after this
// frame's set went out belongs to the next frame and is held until the flip.
void HostFileInput(int slot, uint16_t pressed, uint16_t held);
// Host: sends the set once every present client's input is in. Called when an input
// arrives and whenever a slot is freed (a departure can leave the set complete).
void HostTryCompleteSet();
// Client: the host's set of all ten players' buttons for one frame.
void ClientFileInputSet(const TInputEntry (&entries)[MaxPlayers]);

// Battle frame: copies the previous frame's half of the table into the players.
void ApplyFrameInputs();
void StartRound();
void EndRoundExchange();

// A player's state changed by the network while a round runs (a departure): the change
// takes effect, on every machine, when the next input set is applied — the set that
// the host sent after announcing it — or at the round's end if no set follows.
void ScheduleStateChange(int slot, uint8_t state);
// Applies, and forgets, every scheduled change that has not yet taken effect.
void ApplyPendingStateChanges();
// Whether a scheduled change has not yet taken effect.
bool StateChangesPending();
