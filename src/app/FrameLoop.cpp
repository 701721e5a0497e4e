#include "app/FrameLoop.h"

#include "app/GameSounds.h"
#include "app/InputPipe.h"
#include "app/LocalPlayers.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "scenes/FastPractice.h"
#include "scenes/Scenes.h"
#include "common/Buttons.h"
#include "common/Graphics.h"
#include "session/Session.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "types/GameState.h"

unsigned FramesPresented = 0;

namespace {

void ReadLocalButtons() {
  if (PipedButtonsOn()) {
    ReadPipedButtons(LocalPlayer.Pressed, LocalPlayer.Held);
    LocalPadPressed = LocalPadHeld = 0;
    return;
  }
  ReadButtons(Main->DI, LocalPlayer.Pressed, LocalPlayer.Held);
  ReadPadButtons(Main->DI, LocalPadPressed, LocalPadHeld);
  // The other players of this machine, each a child fed its record of this frame.
  FeedLocalPlayers();
}

void ClearBackBuffer() {
  DX->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
}

void RunCurrentScene() {
  RunSceneFunction(Scene);
  UpdateGameSound();
}

void WaitForFrameTime() {
  if (Options.NoPacing) return;
  // A computer player in a running round waits for the host's input sets alone, so
  // that it keeps up when the host plays a practice fast.
  if (ComputerPlayerInRound(Options.AiLevel.has_value())) return;
  // A local player's frames come one a record, at its parent's pace.
  if (PipedButtonsOn()) return;
  for (int32_t left = MsUntil(NextFrameTime, TickMs()); left > 0; left = MsUntil(NextFrameTime, TickMs())) {
    PumpMessages(left);
  }
}

void PresentFrame() { PresentFormFrame(); }

const TFrameSteps GameSteps{AwaitFrameInputs, ReadLocalButtons, SendLocalInput, ClearBackBuffer,
                            RunCurrentScene,  WaitForFrameTime, PresentFrame};

}  // namespace

const TFrameSteps& DefaultFrameSteps() { return GameSteps; }

bool ComputerPlayerInRound(bool computerPlayer) {
  return computerPlayer && LocalPlayerId > 0 && Scene == scBattle && RoundRunning;
}

uint32_t NextFrameTimeAfter(uint32_t lastFrameTime, uint32_t now) {
  if (!FastPlayOn || Scene != scBattle || !RoundRunning) {
    // Every 30 ms on the clock's own schedule: a present that waits for the display's
    // refresh does not add its wait to the frame's 30 ms. A frame presented more than a
    // frame late (a stall) starts the schedule anew from its present.
    const uint32_t next = lastFrameTime + NormalFrameMs;
    return MsUntil(next, now) > -static_cast<int32_t>(NormalFrameMs) ? next : now + NormalFrameMs;
  }
  // Four frames in the time of one, 8 and 7 ms in turn, on a schedule of their own so
  // that the frames' own work does not slow them: the frames after a late one catch
  // up, unless it came later than an ordinary frame, which starts the schedule anew.
  static uint32_t fastFrames = 0;
  const uint32_t next = lastFrameTime + ((++fastFrames & 1) != 0 ? 8 : 7);
  return MsUntil(next, now) > -static_cast<int32_t>(NormalFrameMs) ? next : now;
}

void AppIdle(const TFrameSteps& steps, bool& done) {
  done = false;
  if (InFrame) return;
  InFrame = true;
  steps.AwaitInputs();
  steps.ReadInput();
  InputTaken = true;
  steps.SendInput();
  steps.ClearFrame();
  steps.RunScene();
  steps.PacingWait();
  steps.Present();
  ++FramesPresented;
  NextFrameTime = NextFrameTimeAfter(NextFrameTime, TickMs());
  InFrame = false;
  done = false;
}

void RunSceneFunction(int scene) {
  if (scene < 0 || scene >= static_cast<int>(SceneFunctions.size())) return;
  if (SceneFunctions[scene] != nullptr) SceneFunctions[scene]();
}
