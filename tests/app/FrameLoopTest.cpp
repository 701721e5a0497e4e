#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/Options.h"
#include "platform/Clock.h"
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

}  // namespace
