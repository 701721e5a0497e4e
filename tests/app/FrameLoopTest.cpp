#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/Options.h"
#include "platform/Clock.h"
#include "scenes/FastPractice.h"
#include "types/GameState.h"

namespace {

std::vector<std::string> Log;
bool NestedDone = true;

const TFrameSteps* Recording();

void Await() { Log.push_back("wait"); }
void Read() { Log.push_back("read"); }
void Send() { Log.push_back(InputTaken ? "send(taken)" : "send"); }
void Clear() { Log.push_back("clear"); }
void SceneCall() {
  Log.push_back("scene");
  // A message loop entered inside the frame calls the idle handler again.
  AppIdle(*Recording(), NestedDone);
}
void Pace() { Log.push_back("pacing"); }
void Show() { Log.push_back("present"); }

const TFrameSteps RecordingSteps{Await, Read, Send, Clear, SceneCall, Pace, Show};
const TFrameSteps* Recording() { return &RecordingSteps; }

TEST(FrameLoop, StepsRunInOrderAndANestedIdleCallReturnsAtOnce) {
  Log.clear();
  InFrame = false;
  InputTaken = false;
  bool done = true;
  AppIdle(RecordingSteps, done);
  const std::vector<std::string> expected = {"wait", "read", "send(taken)", "clear", "scene", "pacing", "present"};
  EXPECT_EQ(Log, expected);
  EXPECT_FALSE(done);
  EXPECT_FALSE(NestedDone) << "the nested call still asks to be called again";
  EXPECT_FALSE(InFrame);
}

TEST(FrameLoop, SceneIdsOutsideTheTableDrawNothing) {
  // Must not crash; the frame stays as cleared.
  RunSceneFunction(-1);
  RunSceneFunction(6);
  RunSceneFunction(1000);
}

// The pacing waits until the frame's time and no longer, also where the 32-bit
// millisecond counter wraps (after 49.7 days of uptime). Each case runs in a child
// process that an alarm ends should the wait spin on.
TEST(FrameLoop, PacingWaitsForTheFrameTimeAcrossTheCountersWrap) {
  struct TCase {
    const char* What;
    uint32_t Now;
    int32_t FrameTimeFromNow;
  };
  const TCase cases[] = {
      {"no wrap", 1000000, 30},
      {"the frame time lies past the wrap", 0xFFFFFFFFu - 9, 30},
      {"the frame time passed just before the wrap", 4, -20},
      {"the frame time is now, on the wrap", 0, 0},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EXIT(
        {
          alarm(20);
          Options.NoPacing = false;
          SetTickMs(c.Now);
          NextFrameTime = TickMs() + static_cast<uint32_t>(c.FrameTimeFromNow);
          DefaultFrameSteps().PacingWait();
          std::_Exit(MsUntil(NextFrameTime, TickMs()) <= 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "exit 1: the wait ended before the frame time; killed by SIGALRM: the wait spun on";
  }
}

// A practice round played fast: four frames in the time of one on the host, whatever
// a frame's own work takes, in a running battle round only; the ordinary 30 ms from one
// frame's due time to the next everywhere else.
TEST(FrameLoop, AFastRoundPresentsFourFramesInTheTimeOfOne) {
  struct TCase {
    const char* What;
    bool Fast;
    TScene InScene;
    bool Running;
    std::vector<uint32_t> WorkMs;  // each frame's work before its present, frame by frame
    uint32_t EightFramesMs;         // from the first frame's start to the ninth's
  };
  const TCase cases[] = {
      {"fast", true, scBattle, true, {2, 2, 2, 2, 2, 2, 2, 2}, 60},
      {"fast, with frames that take long", true, scBattle, true, {7, 7, 7, 7, 7, 7, 7, 7}, 60},
      {"fast, the frames after a slow one catch up", true, scBattle, true, {2, 20, 2, 2, 2, 2, 2, 2}, 60},
      {"fast, a frame later than an ordinary one starts anew", true, scBattle, true, {2, 50, 2, 2, 2, 2, 2, 2}, 103},
      {"fast, frames longer than a fast frame", true, scBattle, true, {10, 10, 10, 10, 10, 10, 10, 10}, 80},
      {"not asked", false, scBattle, true, {2, 2, 2, 2, 2, 2, 2, 2}, 8 * 30},
      {"the round is over", true, scBattle, false, {2, 2, 2, 2, 2, 2, 2, 2}, 8 * 30},
      {"another scene", true, scTitle, false, {2, 2, 2, 2, 2, 2, 2, 2}, 8 * 30},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FastPlayOn = c.Fast;
    Scene = c.InScene;
    RoundRunning = c.Running;
    const uint32_t first = 0xFFFFFFF0u;  // across the counter's wrap
    uint32_t due = first, now = first;
    for (uint32_t work : c.WorkMs) {
      if (MsUntil(due, now) > 0) now = due;  // the pacing waits until the frame is due
      now += work;                           // and the frame is presented
      due = NextFrameTimeAfter(due, now);
    }
    if (MsUntil(due, now) > 0) now = due;
    EXPECT_EQ(now - first, c.EightFramesMs);
  }
  FastPlayOn = false;
  Scene = scTitle;
  RoundRunning = false;
}

// A window presents with the display's refresh: the present waits for the next one.
// The 30 ms clock sets the pace all the same, on a 60 Hz display as on others: 33.3
// frames a second, not the 30 that adding the wait to each frame's 30 ms would make.
// A stall (a frame presented long after it was due) starts the schedule anew, without
// a burst of frames to catch up.
TEST(FrameLoop, TheClockSetsThePaceNotTheDisplaysRefresh) {
  struct TCase {
    const char* What;
    double RefreshHz;  // 0: a present that waits for nothing
    uint32_t StallMs;  // one frame's extra work, in the middle
    uint32_t FramesMs;  // 300 frames, from the first frame's start to the last present, at least
    uint32_t Slack;     // and at most this much more
  };
  const TCase cases[] = {
      {"no refresh to wait for", 0, 0, 299 * 30, 1},
      {"60 Hz", 60, 0, 299 * 30, 17},
      {"50 Hz", 50, 0, 299 * 30, 20},
      {"144 Hz", 144, 0, 299 * 30, 7},
      {"60 Hz, one frame stalled 200 ms", 60, 200, 299 * 30 + 200, 47},
  };
  Scene = scBattle;
  RoundRunning = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Microseconds, so that a refresh period need not be whole milliseconds.
    const uint64_t start = 1000000;
    uint64_t nowUs = start;
    uint32_t due = static_cast<uint32_t>(nowUs / 1000);
    uint32_t shortest = ~0u;
    uint64_t lastPresent = 0;
    for (int f = 0; f < 300; ++f) {
      nowUs += 1000;  // the frame's own work
      if (f == 150) nowUs += c.StallMs * 1000ull;
      const uint32_t nowMs = static_cast<uint32_t>(nowUs / 1000);
      if (MsUntil(due, nowMs) > 0) nowUs = due * 1000ull;  // the pacing wait
      if (c.RefreshHz > 0) {
        const auto period = static_cast<uint64_t>(1e6 / c.RefreshHz);
        nowUs = (nowUs + period - 1) / period * period;  // the present waits for the refresh
      }
      if (f > 0) shortest = std::min(shortest, static_cast<uint32_t>((nowUs - lastPresent) / 1000));
      lastPresent = nowUs;
      due = NextFrameTimeAfter(due, static_cast<uint32_t>(nowUs / 1000));
    }
    const uint32_t tookMs = static_cast<uint32_t>((nowUs - start) / 1000);
    EXPECT_GE(tookMs, c.FramesMs);
    EXPECT_LE(tookMs, c.FramesMs + c.Slack);
    // Never two frames at once, not even after the stall.
    EXPECT_GE(shortest, c.RefreshHz > 0 ? static_cast<uint32_t>(1000 / c.RefreshHz) - 1 : 29u);
  }
  Scene = scTitle;
  RoundRunning = false;
}

// A computer player paces only between rounds: in a round the host's input sets pace
// it, so that it keeps up with a host that plays fast.
TEST(FrameLoop, AComputerPlayerInARoundWaitsForTheHostAlone) {
  struct TCase {
    const char* What;
    const char* Ai;
    int32_t Id;
    bool Running;
    bool Paced;
  };
  const TCase cases[] = {
      {"a computer player in a round", "easy", 1, true, false},
      {"a computer player between rounds", "easy", 1, false, true},
      {"a person's client in a round", "", 1, true, true},
      {"a host with a computer player in a round", "hard", 0, true, true},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EXIT(
        {
          alarm(20);
          Options.NoPacing = false;
          Options.AiLevel = std::nullopt;
          TAiLevel level{};
          if (ParseAiLevel(c.Ai, level)) Options.AiLevel = level;
          LocalPlayerId = c.Id;
          Scene = scBattle;
          RoundRunning = c.Running;
          NextFrameTime = TickMs() + 200;
          DefaultFrameSteps().PacingWait();
          const bool waited = MsUntil(NextFrameTime, TickMs()) <= 0;
          std::_Exit(waited == c.Paced ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
