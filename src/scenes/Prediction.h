// The picture runs ahead of the agreed state. Each machine's rules apply a frame only
// once its inputs from every player are known (the confirmed state); the picture shows
// that state run forward over the frames this machine already knows its own input of,
// so its own character answers in the next frame shown, whatever the round trip. The
// other players are guessed to hold what they held in the last frame known, with
// nothing newly pressed (a guessed press would lay phantom bombs). The guess is run
// anew from the confirmed state for every picture: a set that differs from it corrects
// the picture at once, and a rules frame costs a few microseconds.
//
// The confirmed state is saved first and put back before anything else runs: the
// trace, the sounds of the others' actions, the round's end and every network handler
// see it alone. The frames run ahead make no sound of their own except this machine's
// own actions and what timers fix (a fuse, the countdown); those are keyed by round,
// frame and object, so the confirmed frame that repeats them is not heard again.
#pragma once

#include <cstdint>

#include "battle/RuleEvents.h"
#include "types/Types.h"

// What the last picture showed: how many frames it ran ahead of the confirmed state,
// and this machine's own character in it.
struct TShownFrame {
  int32_t Round = 0;
  int32_t ConfirmedFrame = 0;
  int Ahead = 0;
  int32_t X = 0, Y = 0;
  uint8_t Facing = 0;
};
const TShownFrame& LastShownFrame();

// Off: the picture shows the confirmed state alone (tests compare the two).
extern bool PictureRunsAhead;
// Called once a picture's state is in place, run ahead or not, before it is drawn.
extern void (*OnPictureReady)();

// The buttons of another player of this machine (a child it feeds) that the rules apply
// in frame `frame` of round `round`, when this machine knows them already: the picture
// runs them ahead as it runs its own, instead of guessing. Null: none.
extern bool (*KnownLocalInput)(int slot, int32_t round, int32_t frame, TInputEntry& entry);

// Called for every frame run ahead with the events it may be heard by: this machine's
// own bombs and pick-ups, the explosions and the countdown.
extern void (*OnPredictedFrameEvents)(const TRuleEvents& events);

// The events of a frame run ahead that are heard at once; the rest (the others'
// actions, knock-outs, the round's end) wait for the confirmed frame.
TRuleEvents HeardAhead(const TRuleEvents& events, int32_t self);

// For the scope of one picture: the confirmed state saved and run ahead (when `run` and
// this machine knows frames ahead), put back by PutBack or at the scope's end.
class TPredictedPicture {
 public:
  TPredictedPicture(bool run, int32_t round, int32_t confirmedFrame);
  ~TPredictedPicture() { PutBack(); }
  TPredictedPicture(const TPredictedPicture&) = delete;
  TPredictedPicture& operator=(const TPredictedPicture&) = delete;
  void PutBack();

 private:
  int Frames = 0;
  bool Saved = false;
};
