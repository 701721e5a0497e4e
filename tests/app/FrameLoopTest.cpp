#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrameLoop.h"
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

}  // namespace
