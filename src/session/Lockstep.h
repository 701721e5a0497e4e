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

// Inputs sent ahead: a client of ours may send the input of each of its frames without
// waiting for the set of the frame before, up to SendAheadWindow frames ahead of the
// sets it has received; the host files them in arrival order, one per set, so the n-th
// input of a round still goes into the n-th set. 12 frames are 360 ms of round trip and
// jitter at the game's 33.3 frames per second.
constexpr int SendAheadWindow = 12;
// The window the host has said it takes (0: none, plain lockstep), set by whoever heard
// its answer; a client reads it at each round's start, so a round never changes mode.
extern int SendAheadOffered;
// Frame loop, client: whether this frame's input may go out (within the window).
bool LocalInputDue();
// A client's input of this frame went out. Each set received is checked against the
// input of its number: a host that does not file them so is played plain for the rest
// of the round (said on stderr).
void NoteLocalInputSent(uint16_t pressed, uint16_t held);
// Client, waiting for a set from `now` on: since when the host has been silent. A plain
// client waits for each set as soon as it is due, so from now; one that sends ahead has
// played on past the last set it received, so from that set's arrival.
uint32_t SilentSince(uint32_t now);
// Battle frame: how many rules frames this frame runs. One, except on a client that
// sends ahead while its round runs: one per set received and not yet applied (none
// while the host's next set has not come), or one in the frame the round starts.
int RuleFramesDue(bool roundStartedNow);

// Host: a client's input. The first of a round's frame goes into its set; one that
// arrives after this frame's set went out, or after the client's input of this frame,
// belongs to a later frame and is queued (one per slot and frame, in order) until the
// flips. True when it completed the set and the set went out.
bool HostFileInput(int slot, uint16_t pressed, uint16_t held);
// Host: the first input held back for each slot counts for this frame.
void HostFileEarlyInputs();
// Host: sends the set once every present client's input is in; called when an input
// arrives and whenever a slot is freed (a departure can leave the set complete). True
// when the set went out in this call.
bool HostTryCompleteSet();
// Client: the host's set of all ten players' buttons for one frame. A client that sends
// ahead queues it (a set that comes after its round ended here is dropped).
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

// What this machine knows of the frames after the last one its rules applied, for the
// picture that runs ahead of them: first the sets it holds and has not applied yet
// (every player's entry known, `Whole`), then its own inputs that no set it holds
// carries yet (only its own entry known). In frame order; returns how many, at most
// MostFramesKnownAhead. Nothing while no round runs.
constexpr int MostFramesKnownAhead = 2 * SendAheadWindow + 4;
struct TFrameKnownAhead {
  bool Whole;
  TInputEntry Entries[MaxPlayers];  // when not whole, this machine's own entry alone
};
int FramesKnownAhead(TFrameKnownAhead (&out)[MostFramesKnownAhead]);

// Forgets every table of the exchange: the sets, early inputs and state changes, scheduled
// or bound, of a battle that is over. Part of the session's reset.
void ResetLockstep();
