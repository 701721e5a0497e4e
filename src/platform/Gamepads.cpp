/*
 * Turns SDL controller events and polled state into one bit mask of inputs. Events open and close
 * pads and collect what went down in each pad's WentDown; a read merges that with the state SDL
 * reports at that moment, then updates the pad's memory. Reading thus uses up pending taps, so two
 * readers of one pad would take them from each other. Open must succeed before events have an
 * effect.
 */
#include "platform/Gamepads.h"

#include <SDL.h>

#include <algorithm>

// The header spells these numbers out so that it needs no SDL include; a mismatch stops the build
// here.
static_assert(pad::RawSouth == SDL_CONTROLLER_BUTTON_A && pad::RawEast == SDL_CONTROLLER_BUTTON_B &&
              pad::RawBack == SDL_CONTROLLER_BUTTON_BACK && pad::RawDpadFirst == SDL_CONTROLLER_BUTTON_DPAD_UP &&
              pad::RawDpadLast == SDL_CONTROLLER_BUTTON_DPAD_RIGHT && pad::RawTouchpad == SDL_CONTROLLER_BUTTON_TOUCHPAD &&
              pad::RawButtonCount == SDL_CONTROLLER_BUTTON_MAX);

// Button gives 0 for the D-pad numbers, so directions never match: Up with South is 0x11 and
// returns 0.
int pad::LowestButton(uint32_t inputs) {
  for (int raw = 0; raw < RawButtonCount; ++raw) {
    if ((inputs & Button(raw)) != 0) return raw;
  }
  return -1;
}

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
    default:
      return pad::Button(button);
  }
}

// The limits are exclusive: a value of 8000 is still neutral, 8001 is a lean. SDL's vertical axis
// grows downwards, so negative is up. Other axes give no input.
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

// Only the plug-in event carries a device index; the other events name a pad by this instance id.
SDL_JoystickID InstanceOf(SDL_GameController* c) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)); }

constexpr uint32_t AxisDirections(int axis) {
  return axis == SDL_CONTROLLER_AXIS_LEFTX ? pad::Left | pad::Right
         : axis == SDL_CONTROLLER_AXIS_LEFTY ? pad::Up | pad::Down
                                             : 0;
}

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
  // The controllers are closed while the subsystem that owns them still runs.
  for (const TPad& p : Pads) SDL_GameControllerClose(p.Controller);
  Pads.clear();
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
      if (std::any_of(Pads.begin(), Pads.end(), [id](const TPad& p) { return p.Id == id; })) {
        SDL_GameControllerClose(c);  // SDL counts opens: this one only drops the extra
        return;
      }
      Pads.push_back({c, id, 0, 0, 0, false});
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = Pads.begin(); it != Pads.end(); ++it) {
        if (it->Id == e.cdevice.which) {
          SDL_GameControllerClose(it->Controller);
          Pads.erase(it);
          // Leaves at once, since erasing has made the iterator invalid.
          return;
        }
      }
      return;
    case SDL_CONTROLLERBUTTONDOWN:
      for (TPad& p : Pads) {
        if (p.Id == e.cbutton.which) p.WentDown |= ButtonInput(e.cbutton.button);
      }
      return;
    case SDL_CONTROLLERAXISMOTION: {
      // The stick sends moves all the time it leans: only a lean past the dead zone
      // that was not there before goes down.
      const uint32_t mask = AxisDirections(e.caxis.axis);
      for (TPad& p : Pads) {
        if (p.Id != e.caxis.which) continue;
        const uint32_t now = StickInput(e.caxis.axis, e.caxis.value);
        // Only this axis is replaced, the other keeps its lean. With Right and Up held, a jump to
        // the left adds Left to WentDown and makes Stick Left and Up.
        p.WentDown |= now & ~p.Stick;
        p.Stick = (p.Stick & ~mask) | now;
      }
      return;
    }
    default:
      return;
  }
}

uint32_t TGamepads::ReadOne(TPad& p) {
  uint32_t now = 0;
  for (int b = 0; b < pad::RawButtonCount; ++b) {
    if (SDL_GameControllerGetButton(p.Controller, static_cast<SDL_GameControllerButton>(b))) now |= ButtonInput(b);
  }
  for (int a : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
    now |= StickInput(a, SDL_GameControllerGetAxis(p.Controller, static_cast<SDL_GameControllerAxis>(a)));
  }
  // Down again since a read that found it down: up in this read, down in the next.
  const uint32_t again = p.WentDown & p.LastRead;
  // A tap between reads has WentDown set and LastRead clear, so it reads down once. If LastRead
  // has the bit too, it is held back: this read says up, WentDown keeps it, and with LastRead now
  // clear the next read says down.
  now = (now | p.WentDown) & ~again;
  p.WentDown = again;
  p.LastRead = now;
  return now;
}

uint32_t TGamepads::Read() {
  uint32_t now = 0;
  for (TPad& p : Pads) {
    // Pads set apart are not touched, so their taps wait for ReadPad.
    if (!p.Apart) now |= ReadOne(p);
  }
  return now;
}

std::vector<int32_t> TGamepads::Ids() const {
  std::vector<int32_t> ids;
  for (const TPad& p : Pads) ids.push_back(p.Id);
  return ids;
}

void TGamepads::SetApart(int32_t id, bool apart) {
  for (TPad& p : Pads) {
    // The flag lives with the plugged-in pad: one that is removed and comes back starts out shared
    // again.
    if (p.Id == id) p.Apart = apart;
  }
}

uint32_t TGamepads::ReadPad(int32_t id) {
  for (TPad& p : Pads) {
    if (p.Id == id) return ReadOne(p);
  }
  return 0;
}
