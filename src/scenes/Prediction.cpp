/*
 * For the life of one TPredictedPicture the rules' own state is stepped forward in place: the
 * constructor saves it, runs one rule frame for each known entry and reports what may be heard,
 * and PutBack restores it. Current, CurrentRound and CurrentFrame carry the frame being run to
 * ApplyPredictedInputs, which RunRuleFrame takes without arguments. GuessedHeld carries each
 * player's last known buttons from one frame to the next. All of this exists once, so two pictures
 * that have both run ahead must not overlap.
 */
#include "scenes/Prediction.h"

#include <cstddef>

#include "battle/Countdown.h"
#include "battle/RuleFrame.h"
#include "battle/RuleSnapshot.h"
#include "session/Lockstep.h"
#include "types/GameState.h"

void (*OnPredictedFrameEvents)(const TRuleEvents& events) = nullptr;
bool PictureRunsAhead = true;
void (*OnPictureReady)() = nullptr;
bool (*KnownLocalInput)(int slot, int32_t round, int32_t frame, TInputEntry& entry) = nullptr;

namespace {

TRuleState Confirmed;
TShownFrame Shown;

TFrameKnownAhead Known[MostFramesKnownAhead];
// The others' guessed buttons: held as in the last frame known whole.
uint16_t GuessedHeld[MaxPlayers];
const TFrameKnownAhead* Current = nullptr;
int32_t CurrentRound = 0, CurrentFrame = 0;  // of the frame run ahead

void ApplyPredictedInputs() {
  for (int i = 0; i < MaxPlayers; ++i) {
    TPlayer& p = Players[static_cast<size_t>(i)];
    if (p.State == psEmpty) {
      p.Pressed = p.Held = 0;
      continue;
    }
    TInputEntry e = Current->Entries[i];
    const bool known = Current->Whole || i == LocalPlayerId ||
                       (KnownLocalInput != nullptr && KnownLocalInput(i, CurrentRound, CurrentFrame, e));
    // With two frames known and only the first Whole, a player holding Left in the first runs the
    // second with Left held and nothing pressed.
    if (!known) e = {0, GuessedHeld[i]};
    p.Pressed = e.Pressed;
    p.Held = e.Held;
    // What is known of a frame is the guess for the frames after it that are not.
    if (known && i != LocalPlayerId) GuessedHeld[i] = e.Held;
  }
}

bool OwnCell(int32_t self, int32_t cell) {
  if (self < 0 || self >= MaxPlayers) return false;
  const TPlayer& p = Players[static_cast<size_t>(self)];
  return p.State == psPlaying && (p.Y / CellSize) * FieldCols + p.X / CellSize == cell;
}

void NoteShown(int32_t round, int32_t confirmedFrame, int ahead) {
  Shown.Round = round;
  Shown.ConfirmedFrame = confirmedFrame;
  Shown.Ahead = ahead;
  if (LocalPlayerId >= 0 && LocalPlayerId < MaxPlayers) {
    const TPlayer& p = Players[static_cast<size_t>(LocalPlayerId)];
    Shown.X = p.X;
    Shown.Y = p.Y;
    Shown.Facing = p.Facing;
  }
}

}  // namespace

const TShownFrame& LastShownFrame() { return Shown; }

TRuleEvents HeardAhead(const TRuleEvents& events, int32_t self) {
  TRuleEvents out;
  out.Round = events.Round;
  out.Frame = events.Frame;
  for (int i = 0; i < events.Count; ++i) {
    const TRuleEvent& e = events.List[static_cast<size_t>(i)];
    bool heard = false;
    switch (e.Kind) {
      case TRuleEventKind::BombLaid:
        heard = e.Detail == self;
        break;
      case TRuleEventKind::ItemTaken:
        // Matched by place: the cell is compared with where the player stands after the frame has
        // run.
        heard = OwnCell(self, e.Object);
        break;
      case TRuleEventKind::Explosion:
      case TRuleEventKind::Countdown:
        heard = true;
        break;
      default:
        break;
    }
    if (heard) out.Add(e.Kind, e.Object, e.Detail);
  }
  return out;
}

TPredictedPicture::TPredictedPicture(bool run, int32_t round, int32_t confirmedFrame) {
  const int known = run && RoundRunning && PictureRunsAhead ? FramesKnownAhead(Known) : 0;
  if (known > 0) {
    SaveRuleState(Confirmed);
    Saved = true;
    // Read before the first frame is run, because ApplyPredictedInputs overwrites Held.
    for (int i = 0; i < MaxPlayers; ++i) GuessedHeld[i] = Players[static_cast<size_t>(i)].Held;
    for (int k = 0; k < known && !RoundIsOver(); ++k) {
      Current = &Known[k];
      // With confirmedFrame 100 and three frames known, this runs 101, 102 and 103, or fewer if
      // the round ends on the way.
      const int32_t frame = confirmedFrame + k + 1;
      CurrentRound = round;
      CurrentFrame = frame;
      // Must precede RunRuleFrame: the events are collected by comparing the state after the frame
      // with this snapshot.
      const TRuleSnapshot before = TakeRuleSnapshot();
      RunRuleFrame(ApplyPredictedInputs);
      const TRuleEvents heard = HeardAhead(CollectRuleEvents(before, round, frame), LocalPlayerId);
      if (CountdownShown) TickCountdown();
      if (OnPredictedFrameEvents != nullptr && heard.Count > 0) OnPredictedFrameEvents(heard);
      ++Frames;
    }
    Current = nullptr;
  }
  // Reads Players while they are still run ahead; with no frames known it records the confirmed
  // state and Ahead 0.
  NoteShown(round, confirmedFrame, Frames);
  if (run && OnPictureReady != nullptr) OnPictureReady();
}

void TPredictedPicture::PutBack() {
  if (!Saved) return;
  RestoreRuleState(Confirmed);
  // Keeps the destructor, after an explicit PutBack, from restoring an old state over one that has
  // since moved on.
  Saved = false;
}
