#include <gtest/gtest.h>
#include <unistd.h>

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

// A practice round played fast: four frames in the time of one on the host, in a
// running battle round only; the ordinary 30 ms everywhere else.
TEST(FrameLoop, AFastRoundPresentsFourFramesInTheTimeOfOne) {
  struct TCase {
    const char* What;
    bool Fast;
    TScene InScene;
    bool Running;
    uint32_t FourFramesMs;
  };
  const TCase cases[] = {
      {"fast", true, scBattle, true, 30},
      {"not asked", false, scBattle, true, 120},
      {"the round is over", true, scBattle, false, 120},
      {"another scene", true, scTitle, false, 120},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FastPlayOn = c.Fast;
    Scene = c.InScene;
    RoundRunning = c.Running;
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t ms = FrameIntervalMs();
      EXPECT_TRUE(c.FourFramesMs == 120 ? ms == NormalFrameMs : ms == 7 || ms == 8) << ms;
      sum += ms;
    }
    EXPECT_EQ(sum, c.FourFramesMs);
  }
  FastPlayOn = false;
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
          Options.AiLevel = c.Ai;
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
