#include "platform/Gamepads.h"

#include <SDL.h>

#include <algorithm>

namespace {

uint32_t ButtonInput(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return pad::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return pad::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return pad::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return pad::Right;
    case SDL_CONTROLLER_BUTTON_A:
      return pad::South;
    case SDL_CONTROLLER_BUTTON_B:
      return pad::East;
    default:
      return 0;
  }
}

uint32_t StickInput(int axis, int value) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    if (value < -pad::StickDeadZone) return pad::Left;
    if (value > pad::StickDeadZone) return pad::Right;
  } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    if (value < -pad::StickDeadZone) return pad::Up;
    if (value > pad::StickDeadZone) return pad::Down;
  }
  return 0;
}

SDL_JoystickID InstanceOf(SDL_GameController* c) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)); }

}  // namespace

bool TGamepads::Open() {
  if (Started) return true;
  // A and B by where they sit (south, east), also on pads that print other labels there.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  Started = true;
  return true;
}

void TGamepads::Close() {
  for (SDL_GameController* c : Pads) SDL_GameControllerClose(c);
  Pads.clear();
  WentDown = 0;
  if (Started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  Started = false;
}

void TGamepads::HandleEvent(const SDL_Event& e) {
  if (!Started) return;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (c == nullptr) return;
      // The same pad may be announced twice (at start and by a plug-in event).
      const SDL_JoystickID id = InstanceOf(c);
      if (std::any_of(Pads.begin(), Pads.end(), [id](SDL_GameController* p) { return InstanceOf(p) == id; })) {
        SDL_GameControllerClose(c);  // SDL counts opens: this one only drops the extra
        return;
      }
      Pads.push_back(c);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = Pads.begin(); it != Pads.end(); ++it) {
        if (InstanceOf(*it) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          Pads.erase(it);
          return;
        }
      }
      return;
    case SDL_CONTROLLERBUTTONDOWN:
      WentDown |= ButtonInput(e.cbutton.button);
      return;
    case SDL_CONTROLLERAXISMOTION:
      WentDown |= StickInput(e.caxis.axis, e.caxis.value);
      return;
    default:
      return;
  }
}

uint32_t TGamepads::Read() {
  uint32_t now = WentDown;
  WentDown = 0;
  for (SDL_GameController* c : Pads) {
    for (int b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                  SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B}) {
      if (SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b))) now |= ButtonInput(b);
    }
    for (int a : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
      now |= StickInput(a, SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a)));
    }
  }
  return now;
}
