// Inputs sent ahead, on the in-memory seam (ScriptedBattle.h): the host sends the very
// same bytes whatever its clients do, and a client that replays what the host sent it,
// plain or always the whole window ahead, runs the host's very frames.
#include "ScriptedBattle.h"

namespace {

class SendAheadTest : public TScriptedBattle {};

// Whatever its clients send ahead, the host sends every one of them the same bytes and
// runs the same frames: the n-th input of a round in the n-th set, what was sent past a
// round's end (and past a departure) in none.
TEST_F(SendAheadTest, TheHostSendsTheSameBytesWhetherItsClientsSendAheadOrNot) {
  const THostRun plain = Host({Plain, Plain, Plain});
  ASSERT_EQ(plain.PacketsTo.size(), 3u);
  ASSERT_GT(plain.Trace.size(), 200u);
  struct TMix {
    const char* What;
    std::vector<int> Windows;
  };
  const TMix mixes[] = {
      {"all ahead", {Ahead, Ahead, Ahead}},
      {"one plain beside two ahead", {Ahead, Plain, Ahead}},
  };
  for (const TMix& mix : mixes) {
    SCOPED_TRACE(mix.What);
    const THostRun run = Host(mix.Windows);
    for (size_t c = 0; c < plain.PacketsTo.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "bytes to client " << c + 1);
      EXPECT_TRUE(SamePackets(run.PacketsTo[c], plain.PacketsTo[c]));
    }
    EXPECT_TRUE(SameFrames(run.Trace, plain.Trace));
  }
}

// A client replaying what the host sent it runs the host's frames, its own inputs the
// script's, one per set: plain, or always the whole window ahead with the sets coming
// one or several at a time, through a departure that lands in the host's frame.
TEST_F(SendAheadTest, AClientThatSendsAheadRunsTheHostsFrames) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  struct TCase {
    const char* What;
    int Slot, Window, Burst;
  };
  const TCase cases[] = {
      {"plain, no offer", 2, 0, 1},
      {"ahead, sets one at a time", 1, Ahead, 1},
      {"ahead, sets in bursts of five", 1, Ahead, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TClientRun run = Replay(hosted.PacketsTo[static_cast<size_t>(c.Slot - 1)], c.Slot, c.Window, c.Burst);
    EXPECT_TRUE(SameFrames(run.Trace, hosted.Trace));
    EXPECT_EQ(run.MostAhead, c.Window > 0 ? c.Window : 1);
    ASSERT_EQ(run.InputsSent.size(), 2u);
    for (const std::vector<TInputEntry>& round : run.InputsSent) {
      for (size_t k = 0; k < round.size(); ++k) {
        const TInputEntry want = Scripted(c.Slot, static_cast<int>(k));
        ASSERT_EQ(round[k].Pressed, want.Pressed) << "input " << k;
        ASSERT_EQ(round[k].Held, want.Held) << "input " << k;
      }
    }
  }
}

// A host that files this machine's inputs otherwise than they were sent (here, set 100
// of the first round without the bomb that input 100 laid) is caught: said on stderr,
// and from then on the round is played one input per set; the battle goes on.
TEST_F(SendAheadTest, AShiftedInputIsCaughtAndTheRoundGoesOnPlain) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::vector<TReceived> shifted = hosted.PacketsTo[0];
  int sets = 0;
  for (TReceived& r : shifted) {
    if (!r.IsInputSet() || sets++ != 100) continue;
    TInputSet set = r.AsInputSet();
    ASSERT_EQ(set.Entries[1].Pressed, btnA);
    set.Entries[1].Pressed = 0;
    const auto bytes = EncodeInputSet(set);
    r.Bytes.assign(bytes.begin(), bytes.end());
  }
  testing::internal::CaptureStderr();
  const TClientRun run = Replay(shifted, 1, Ahead, 5);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("set 100 does not carry this machine's input 100"), std::string::npos) << said;
  EXPECT_EQ(run.InputsSent.size(), 2u);
}

// A host gone silent in the middle of a round: a client that sends ahead plays on to
// the end of its window, then gives up once the host has been silent for the client's
// limit since its last set, as a plain client does, not the window's frames later.
TEST_F(SendAheadTest, AHostGoneSilentIsGivenUpOnAtTheLimitAfterItsLastSet) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::vector<TReceived> cut;
  int sets = 0;
  for (const TReceived& r : hosted.PacketsTo[0]) {
    if (r.IsInputSet() && ++sets > 60) break;
    cut.push_back(r);
  }
  testing::internal::CaptureStderr();
  const TClientRun run = Replay(cut, 1, Ahead, Ahead, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the host has been silent"), std::string::npos) << said;
  ASSERT_GT(run.LeftAt, 0u) << "still in the battle";
  EXPECT_GE(run.LeftAt - run.LastSetAt, ClientSilenceLimitMs());
  EXPECT_LE(run.LeftAt - run.LastSetAt, ClientSilenceLimitMs() + 100);
}

}  // namespace
