/*
 * Drains SDL's queue, waits on the sockets, then drains the queue again, so that events arriving
 * during the wait are handled before PumpMessages returns.
 */
#include "platform/MessagePump.h"

#include <SDL.h>

#include "platform/Poll.h"

bool QuitRequested = false;

namespace {

std::function<void(const SDL_Event&)> WindowEventHandler;

constexpr int WindowSliceMs = 4;

// The window's events, and the pads' (which come through the same queue).
bool HasWindowEvents() { return SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0; }

bool DrainWindowEvents() {
  if (!HasWindowEvents()) return false;
  bool any = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    any = true;
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      QuitRequested = true;
    }
    if (WindowEventHandler) WindowEventHandler(e);
  }
  return any;
}

}  // namespace

void SetWindowEventHandler(std::function<void(const SDL_Event&)> handler) { WindowEventHandler = std::move(handler); }

void PumpMessages(int waitMs) {
  const bool events = DrainWindowEvents();
  // Once an event has been handled there is no wait, so the caller's loop can act on it at once.
  // Otherwise a waitMs of 50 becomes 4 while SDL's video or pads are running, and stays 50 without
  // them.
  int wait = events ? 0 : waitMs;
  if (wait > WindowSliceMs && HasWindowEvents()) wait = WindowSliceMs;
  PollSockets(wait < 0 ? 0 : wait);
  DrainWindowEvents();
}
