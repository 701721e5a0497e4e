// The picture runs ahead of the confirmed state (scenes/Prediction.h), on the in-memory
// seam with the scripted battle of ScriptedBattle.h: the confirmed frames are the very
// frames of a machine whose picture does not run ahead; the picture is the true frame
// wherever the guess of the others' buttons holds, and right again after every set that
// proved it wrong; the own character answers in the frame its key is read, however
// long the sets or the others' inputs are held back.
#include "ScriptedBattle.h"

#include <algorithm>
#include <map>
#include <utility>

#include "battle/RuleFrame.h"

namespace {

class PredictionTest : public TScriptedBattle {};

// One picture as the client showed it.
struct TPicture {
  int32_t Round, Confirmed;
  int Ahead;
  uint64_t Hash;
  uint16_t Present;
  int32_t X1, Y1;
  bool Over;
};
std::vector<TPicture> Pictures;
void RecordPicture() {
  const TShownFrame& f = LastShownFrame();
  Pictures.push_back({f.Round, f.ConfirmedFrame, f.Ahead, PictureHash(), PresentPlayers(), Players[1].X, Players[1].Y,
                      RoundIsOver()});
}

// The buttons every machine applies for `slot` in frame `frame` of a round: its input
// of that number less the round's two empty first frames.
TInputEntry Applied(int slot, int32_t frame) { return frame >= 3 ? Scripted(slot, frame - 3) : TInputEntry{0, 0}; }

// Whether the others' buttons of the frames after `confirmed` up to `ahead` of them are
// what the picture guesses: held as in the confirmed frame, nothing newly pressed; the
// slot `known` (another player of the machine, whose buttons it knows) aside.
bool GuessHolds(int self, int32_t confirmed, int ahead, int known = -1) {
  for (int s = 0; s < 4; ++s) {
    if (s == self || s == known) continue;
    for (int32_t f = confirmed + 1; f <= confirmed + ahead; ++f) {
      const TInputEntry e = Applied(s, f);
      if (e.Pressed != 0 || e.Held != Applied(s, confirmed).Held) return false;
    }
  }
  return true;
}

// Every confirmed frame, whether the picture ran ahead or not, is the same on the host and
// on a client taking the sets in bursts: nothing of a frame run ahead is left behind, not
// a rising ghost's pixel nor a bomb's pulse (the trace hashes the pictures too).
TEST_F(PredictionTest, TheConfirmedFramesAreThoseOfAMachineWhosePictureDoesNotRunAhead) {
  PictureRunsAhead = false;
  const THostRun plainHost = Host({Ahead, Plain, Ahead});
  const TClientRun plainClient = Replay(plainHost.PacketsTo[0], 1, Ahead, 5);
  ASSERT_TRUE(SameFrames(plainClient.Trace, plainHost.Trace));
  PictureRunsAhead = true;
  int most = 0;
  OnPictureReady = [] { Pictures.push_back({0, 0, LastShownFrame().Ahead, 0, 0, 0, 0, false}); };
  Pictures.clear();
  const THostRun host = Host({Ahead, Plain, Ahead});
  EXPECT_TRUE(SameFrames(host.Trace, plainHost.Trace));
  for (const TPicture& p : Pictures) most = std::max(most, p.Ahead);
  EXPECT_EQ(most, 1) << "the host runs its own input of the frame ahead";
  Pictures.clear();
  const TClientRun client = Replay(host.PacketsTo[0], 1, Ahead, 5);
  EXPECT_TRUE(SameFrames(client.Trace, plainHost.Trace));
  most = 0;
  for (const TPicture& p : Pictures) most = std::max(most, p.Ahead);
  EXPECT_GE(most, Ahead) << "the client's picture never ran the window ahead";
}

// With the sets held back up to the whole window and released one, five or twelve at a
// time, or plain (one input per set): every picture shows the client's own character where it truly is in the frame
// shown, and that frame is the one of the input just read (its answer comes in the
// very frame its key is read); the whole picture is the true frame wherever the guess
// of the others held, also in the pictures right after one that guessed wrong.
TEST_F(PredictionTest, APictureGuessedWrongIsRightAgainOnceTheSetsCome) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::map<std::pair<int32_t, int32_t>, TFrameRecord> truth;
  for (const TFrameRecord& r : hosted.Frames) truth[{r.Round, r.Frame}] = r;
  struct TCase {
    int Window, Burst;
  };
  for (const TCase& c : {TCase{0, 1}, TCase{Ahead, 1}, TCase{Ahead, 5}, TCase{Ahead, Ahead}}) {
    const int burst = c.Burst;
    SCOPED_TRACE(testing::Message() << "window " << c.Window << ", sets released " << burst << " at a time");
    Pictures.clear();
    std::vector<int> sentAtPicture;
    OnPictureReady = RecordPicture;
    AfterFrame = [&](const TClientRun& run) {
      while (sentAtPicture.size() < Pictures.size()) {
        sentAtPicture.push_back(run.InputsSent.empty() ? 0 : static_cast<int>(run.InputsSent.back().size()));
      }
    };
    const TClientRun run = Replay(hosted.PacketsTo[0], 1, c.Window, burst);
    EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
    int wrong = 0, rightAfterWrong = 0, mostAhead = 0;
    bool lastWrong = false;
    for (size_t i = 0; i < Pictures.size(); ++i) {
      const TPicture& p = Pictures[i];
      if (p.Round == 0) continue;
      const auto it = truth.find({p.Round, p.Confirmed + p.Ahead});
      ASSERT_NE(it, truth.end()) << "round " << p.Round << " frame " << p.Confirmed + p.Ahead;
      const TFrameRecord& t = it->second;
      const auto confirmed = truth.find({p.Round, p.Confirmed});
      const bool sameSlots = confirmed != truth.end() && confirmed->second.Present == t.Present;
      mostAhead = std::max(mostAhead, p.Ahead);
      if (!sameSlots) continue;  // a departure lands with its set, never guessed
      SCOPED_TRACE(testing::Message() << "round " << p.Round << " confirmed " << p.Confirmed << " ahead " << p.Ahead);
      EXPECT_EQ(p.X1, t.X1);
      EXPECT_EQ(p.Y1, t.Y1);
      if (!p.Over && p.Confirmed > 1) {
        EXPECT_EQ(p.Confirmed + p.Ahead, sentAtPicture[i] + 2);
      }
      // The trace's last frame of a round is written after the round's end cleared it.
      if (p.Over) continue;
      if (GuessHolds(1, p.Confirmed, p.Ahead)) {
        EXPECT_EQ(p.Hash, t.Hash);
        if (lastWrong) ++rightAfterWrong;
        lastWrong = false;
      } else {
        wrong += p.Hash != t.Hash;
        lastWrong = lastWrong || p.Hash != t.Hash;
      }
    }
    EXPECT_GT(wrong, 0) << "no picture guessed wrong: nothing was corrected";
    EXPECT_GT(rightAfterWrong, 0);
    if (c.Window == 0) {
      EXPECT_EQ(mostAhead, 1) << "a plain client runs the input it just sent ahead";
    } else {
      EXPECT_GE(mostAhead, burst == 1 ? 2 : Ahead - 1);
    }
  }
}

// Another player of the client's machine (slot 3, a child the client feeds, whose inputs
// it learns as they are sent) answers at once too: with its buttons known, every picture
// of a plain client (one frame ahead) is the true frame wherever the guess of the
// remaining players holds, also where the guess of that player would have been wrong.
TEST_F(PredictionTest, TheOtherPlayersOfTheMachineAnswerAtOnceToo) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::map<std::pair<int32_t, int32_t>, TFrameRecord> truth;
  for (const TFrameRecord& r : hosted.Frames) truth[{r.Round, r.Frame}] = r;
  Pictures.clear();
  OnPictureReady = RecordPicture;
  KnownLocalInput = [](int slot, int32_t, int32_t frame, TInputEntry& e) {
    if (slot != 3) return false;
    e = Applied(3, frame);
    return true;
  };
  const TClientRun run = Replay(hosted.PacketsTo[0], 1, 0, 1);
  KnownLocalInput = nullptr;
  OnPictureReady = nullptr;
  EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
  int madeRight = 0;
  for (const TPicture& p : Pictures) {
    if (p.Round == 0 || p.Over) continue;
    const auto it = truth.find({p.Round, p.Confirmed + p.Ahead});
    const auto confirmed = truth.find({p.Round, p.Confirmed});
    if (it == truth.end() || confirmed == truth.end() || confirmed->second.Present != it->second.Present) continue;
    if (!GuessHolds(1, p.Confirmed, p.Ahead, 3)) continue;
    SCOPED_TRACE(testing::Message() << "round " << p.Round << " confirmed " << p.Confirmed << " ahead " << p.Ahead);
    EXPECT_EQ(p.Hash, it->second.Hash);
    if (!GuessHolds(1, p.Confirmed, p.Ahead)) madeRight += p.Hash == it->second.Hash;
  }
  EXPECT_GT(madeRight, 0) << "no picture was right only because slot 3's buttons were known";
}

// The host's own character answers in the frame its key is read, before the clients'
// inputs of that frame have come: its picture runs its own input ahead, the others
// guessed; once they come the round goes on exactly as it would have.
TEST_F(PredictionTest, TheHostsOwnCharacterAnswersBeforeTheClientsInputsCome) {
  Fresh();
  BeginHosting();
  TPeer peer(*Net);
  const int slot = JoinAndTakePart(peer);
  ASSERT_GT(slot, 0);
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  for (int f = 0; f < 5; ++f) HostRoundFrame({&peer});
  const int32_t x = Players[0].X, y = Players[0].Y;
  OnPictureReady = RecordPicture;
  // The host walks right (it starts in the top left corner, where right is open);
  // the client's input of this frame is held back.
  Net->Hold(peer.Handle);
  peer.Send(Input(0, 0));
  Pictures.clear();
  AwaitFrameInputs();
  LocalPlayer.Pressed = btnRight;
  LocalPlayer.Held = btnRight;
  InputTaken = true;
  SendLocalInput();
  BattleFrame();
  ASSERT_FALSE(FrameReady) << "the client's input was not held back";
  ASSERT_EQ(Pictures.size(), 1u);
  EXPECT_EQ(LastShownFrame().Ahead, 1);
  EXPECT_GT(LastShownFrame().X, x) << "the host's character did not move in its picture";
  EXPECT_EQ(LastShownFrame().Y, y);
  EXPECT_EQ(Players[0].X, x) << "the confirmed state moved before the set was complete";
  const int32_t shownX = LastShownFrame().X;
  Net->Release(peer.Handle);
  HostRoundFrame({&peer});
  EXPECT_EQ(Players[0].X, shownX) << "the confirmed frame is not where the picture was";
}

// What a frame run ahead lets be heard at once: this machine's own bomb and its own
// pick-up (the item of the cell its character stands on), the explosions and the
// countdown, which timers fix; never another player's bomb or pick-up, a knock-out, even
// its own, or the round's end, which wait for the confirmed frame.
TEST(HeardAheadTest, OwnActionsAndTimedEventsOnly) {
  ResetGameState();
  LocalPlayerId = 2;
  for (int s : {1, 2}) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
  const int ownCell = (Players[2].Y / CellSize) * FieldCols + Players[2].X / CellSize;
  const int otherCell = (Players[1].Y / CellSize) * FieldCols + Players[1].X / CellSize;
  struct TCase {
    const char* What;
    TRuleEventKind Kind;
    int32_t Object, Detail;
    bool Heard;
  };
  const TCase cases[] = {
      {"own bomb", TRuleEventKind::BombLaid, 7, 2, true},
      {"another's bomb", TRuleEventKind::BombLaid, 8, 1, false},
      {"own pick-up", TRuleEventKind::ItemTaken, ownCell, ikFireUp, true},
      {"another's pick-up", TRuleEventKind::ItemTaken, otherCell, ikExtraBomb, false},
      {"explosion", TRuleEventKind::Explosion, 3, 2, true},
      {"countdown", TRuleEventKind::Countdown, 0, 2, true},
      {"own knock-out", TRuleEventKind::KnockedOut, 2, 0, false},
      {"round won", TRuleEventKind::RoundWon, 2, 0, false},
      {"round drawn", TRuleEventKind::RoundDrawn, -1, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRuleEvents e;
    e.Round = 4;
    e.Frame = 77;
    e.Add(c.Kind, c.Object, c.Detail);
    const TRuleEvents heard = HeardAhead(e, LocalPlayerId);
    ASSERT_EQ(heard.Count, c.Heard ? 1 : 0);
    EXPECT_EQ(heard.Round, 4);
    EXPECT_EQ(heard.Frame, 77);
    if (c.Heard) {
      EXPECT_EQ(heard.List[0].Object, c.Object);
    }
  }
  ResetGameState();
}

}  // namespace
