// One of SDL's virtual game pads, with every button and axis of SDL's standard layout:
// plugged in when made, pressed and moved as a test says, unplugged when it goes.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

class TVirtualPad {
 public:
  TVirtualPad() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index < 0) return;
    Id = SDL_JoystickGetDeviceInstanceID(index);
    Joystick = SDL_JoystickOpen(index);
  }
  ~TVirtualPad() { Unplug(); }
  TVirtualPad(const TVirtualPad&) = delete;
  TVirtualPad& operator=(const TVirtualPad&) = delete;

  bool Plugged() const { return Joystick != nullptr; }
  void Button(int b, bool down) { SDL_JoystickSetVirtualButton(Joystick, b, down ? 1 : 0); }
  void Axis(int a, int value) { SDL_JoystickSetVirtualAxis(Joystick, a, static_cast<Sint16>(value)); }
  // Closed and detached: SDL reports the pad removed. Found by its instance, as the
  // indices of the pads left move down.
  void Unplug() {
    if (Joystick == nullptr) return;
    SDL_JoystickClose(Joystick);
    Joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == Id) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  SDL_JoystickID Id = -1;
  SDL_Joystick* Joystick = nullptr;
};
