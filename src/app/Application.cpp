#include "app/Application.h"

#include <SDL.h>

#include <cstdio>

#include "app/ComputerPlayers.h"
#include "app/ExitStatus.h"
#include "app/FindGames.h"
#include "app/FrameLoop.h"
#include "app/LocalPlayers.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/Scripted.h"
#include "common/Form.h"
#include "common/Graphics.h"
#include "finder/Matchmaking.h"
#include "finder/PortMapping.h"
#include "lobbyd/LobbyServer.h"
#include "scenes/LobbyGlue.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "prefs/Settings.h"
#include "screens/RoundButtons.h"
#include "types/GameState.h"

namespace {

// Window events reach the window itself first (full screen, size), the pads and the
// keys' taps, then, in the picture's coordinates, the form's controls and the form's
// own mouse events.
void HandleWindowEvent(const SDL_Event& raw) {
  if (Main->Window.HandleEvent(raw)) {
    // F11 and Alt+Enter are the window's: the Enter of Alt+Enter chooses nothing.
    if (raw.type == SDL_KEYDOWN) Main->DI.Swallow(raw.key.keysym.scancode);
    return;
  }
  Main->Pads.HandleEvent(raw);
  Main->DI.NoteEvent(raw);
  const SDL_Event e = Main->Window.ToPicture(raw);
  // The keys typed into the text box are the box's: the buttons do not see them (an X
  // in an address, the Enter that confirms a name).
  if (e.type == SDL_KEYDOWN && InputBox.Focused()) Main->DI.Swallow(e.key.keysym.scancode);
  if (RouteFormEvent(e)) return;
  if (e.type == SDL_MOUSEMOTION) {
    FormMouseMove(e.motion.x, e.motion.y);
  } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
    FormClick();
  }
}

}  // namespace

void PresentFormFrame() {
  uint32_t* frame = Main->Device.BackBuffer();
  DrawFormControls(frame, TDevice::Width, TDevice::Height);
  const unsigned number = FramesPresented + 1;
  TakeScreenshots(frame, TDevice::Width, TDevice::Height, number);
  Main->Window.Present(frame);
}

int RunApplication(int argc, char** argv) {
  std::string error;
  if (!ParseOptions(argc, argv, Options, error)) {
    std::fprintf(stderr, "kerblam: %s; kerblam --help lists the options\n", error.c_str());
    return exitUsage;
  }
  if (Options.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return exitOk;
  }
  if (Options.Version) {
    std::fputs(VersionText(), stdout);
    return exitOk;
  }
  SetLobbyServer(Options.Lobby);
  // Neither needs a window, a sound or a game.
  if (Options.LobbyServer) {
    return RunLobbyServer(Options.PortGiven ? Options.Port : LobbyServerPort, Options.RelayPorts);
  }
  if (Options.FindGamesSeconds > 0) return RunFindGames(Options.FindGamesSeconds, Options.Port);
  if (!OpenOutputs()) return exitNotWritten;
  StartPreferences(Options);
  if (PortMappingWanted(Options, RememberedSettings())) EnablePortMapping();
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "kerblam: cannot start SDL: %s\n", SDL_GetError());
    return exitCannotStart;
  }
  static TMain form;
  Main = &form;
  form.Headless = Options.Headless;
  if (!form.Headless) {
    if (!form.Window.Open("Kerblam v0.2", TDevice::Width, TDevice::Height, RememberedWindowMode())) {
      if (form.Window.NoDisplay()) {
        std::fprintf(stderr, "kerblam: %s; start it on a desktop, or with --headless to run without a window\n",
                     form.Window.Error().c_str());
      } else {
        std::fprintf(stderr, "kerblam: cannot open the window (%s); run under a display, or with --headless\n",
                     form.Window.Error().c_str());
      }
      SDL_Quit();
      return exitCannotStart;
    }
    SetWindowEventHandler(HandleWindowEvent);
    form.Window.OnModeChanged = RememberWindowMode;
    InputBox.TextInput = [](bool on, int x, int y, int w, int h) { Main->Window.TextInput(on, x, y, w, h); };
    form.Pads.Open();
    form.DI.SetPadSource([] { return Main->Pads.Read(); });
  }
  DXInit();
  StartScriptedRun();

  // The message loop: window messages between idle calls, then one frame. The end of
  // the program is looked at only here, between frames.
  bool done = false;
  for (;;) {
    PumpMessages(0);
    PollPortMapping();
    PollAnnouncer(TickMs());
    LobbyDiscoveryStep(TickMs());
    ScriptedStep();
    ComputerPlayersStep();
    LocalPlayersStep();
    if (QuitRequested || ScriptedRunOver()) break;
    AppIdle(DefaultFrameSteps(), done);
    ScriptedFrameShown();
    if (QuitRequested) break;
    if (Options.Frames != 0 && FramesPresented >= Options.Frames) break;
  }
  FormDestroy();
  StopPortMapping();
  StopComputerPlayers();
  StopLocalPlayers();
  DXDestroy();
  const int status = FinishScriptedRun(FramesPresented);
  form.Pads.Close();
  form.Window.Close();
  SDL_Quit();
  return status;
}
