// The lockstep exchange of inputs while a round runs: every machine applies the
// buttons of all players of frame N in frame N + 1. It knows the tables and the sets,
// not the sessions: what it does is reported back to whoever called it.
#pragma once

#include <cstdint>

#include "types/Types.h"

// While a round runs: whether this frame must still wait for the inputs of the previous
// frame (its set has not come, and neither the battle nor the program has ended).
bool FrameInputsAwaited();
// Ends the wait for a frame: the parity flips to the next frame's half.
void FlipInputParity();

// Host: a client's input for the current frame. An input that arrives after this
// frame's set went out belongs to the next frame and is held until the flip. True when
// it completed the set and the set went out.
bool HostFileInput(int slot, uint16_t pressed, uint16_t held);
// Host: the inputs held back before the flip count for this frame.
void HostFileEarlyInputs();
// Host: sends the set once every present client's input is in; called when an input
// arrives and whenever a slot is freed (a departure can leave the set complete). True
// when the set went out in this call.
bool HostTryCompleteSet();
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

// Forgets every table of the exchange: the sets, early inputs and state changes, scheduled
// or bound, of a battle that is over. Part of the session's reset.
void ResetLockstep();
