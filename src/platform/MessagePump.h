// "Process pending window messages": drains the window's events and handles every
// socket that is ready, each through its handler, then returns. Waits that loop on it
// pass a short time-out so that an idle program sleeps in poll() instead of spinning.
#pragma once

#include <functional>

union SDL_Event;

// Set when the user asked to close the window; the message loop ends after the frame.
extern bool QuitRequested;

// Receives every window event (mouse, keys, text input, focus, pads) after the pump's
// own noting of a close request.
void SetWindowEventHandler(std::function<void(const SDL_Event&)> handler);

// Handles what is pending; when nothing is, waits up to waitMs for socket activity
// (in short slices while a window is open, so its events are not delayed).
void PumpMessages(int waitMs = 0);
