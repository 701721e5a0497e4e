// The frame loop: one frame of the current scene per idle call.
#pragma once

#include <cstdint>

// The work of one frame, in the order the loop performs it. The game's own steps are
// DefaultFrameSteps(); a test may substitute its own to watch the order.
struct TFrameSteps {
  void (*AwaitInputs)();    // lockstep wait while a round runs
  void (*ReadInput)();      // the six buttons into LocalPlayer
  void (*SendInput)();      // a client's input packet while a round runs
  void (*ClearFrame)();     // back buffer and depth buffer
  void (*RunScene)();       // the function of the current scene
  void (*PacingWait)();     // until 30 ms have passed since the last present
  void (*Present)();        // show the frame
};

const TFrameSteps& DefaultFrameSteps();

// When the next frame is due, given the time the one just presented was due and now:
// 30 ms after the one before was due (not after its present, which may have waited for
// the display's refresh), and while the host plays a practice round fast
// (scenes/FastPractice.h) four frames in each 30 ms.
inline constexpr uint32_t NormalFrameMs = 30;
uint32_t NextFrameTimeAfter(uint32_t lastFrameTime, uint32_t now);
// Whether a frame skips its own pacing because it is a computer player's (the --ai run
// of a client) in a running round, where the host's input sets pace it.
bool ComputerPlayerInRound(bool computerPlayer);

// One frame. Returns at once when a frame is already in progress (a message loop
// entered inside a frame may call it again). `done` is always set to false: the loop
// renders continuously.
void AppIdle(const TFrameSteps& steps, bool& done);

// The scene function for a scene id; ids outside 0..5 draw nothing.
void RunSceneFunction(int scene);

// The number of frames presented since start-up.
extern unsigned FramesPresented;
