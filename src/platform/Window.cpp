/*
 * Shows fixed-size ARGB frames in a resizable SDL window by one of two paths that Open chooses: a
 * streaming texture on an accelerated renderer or, without one or with OpenGL running on the
 * processor, the window's own surface. UpdatePlace must run after each size change, since mouse
 * positions and the text input area are converted through the Place it computes. Reported holds
 * the last known mode, which is how a change made by the player is told from one made through
 * SetMode. Open starts with Close, so a window can be opened again.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// True when the renderer draws through an OpenGL that runs on the processor (as on a
// virtual display): copying into the window's surface then costs a fraction of it.
bool RendererIsSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // Comparing six characters also takes in SDL's OpenGL ES renderers; a renderer of another kind
  // returns here, before any GL call is made.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using TGetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// Starts SDL's video on a display the environment names: X11 or Wayland. SDL would
// otherwise fall back to a driver that shows nothing and run on unseen. A driver the
// user asked for through SDL_VIDEODRIVER is taken as it is.
bool StartVideo(std::string& error, bool& nothingToShowOn) {
  nothingToShowOn = false;
  if (EnvSet("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  const char* drivers[2] = {};
  int n = 0;
  if (EnvSet("DISPLAY")) drivers[n++] = "x11";
  if (EnvSet("WAYLAND_DISPLAY")) drivers[n++] = "wayland";
  if (n == 0) {
    nothingToShowOn = true;
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // X11 is tried before Wayland when both are named, and error keeps the message of the last
  // attempt.
  for (int i = 0; i < n; ++i) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers[i]);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
  }
  return false;
}

// In both formats a pixel is one 32-bit word with red, green and blue in the low 24 bits, so words
// of an ARGB frame can be written unchanged.
bool IsXrgb32(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

TWindow::~TWindow() { Close(); }

bool TWindow::Open(const char* caption, int width, int height, const TWindowMode& mode) {
  Close();
  // Input methods may send long compositions whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (!StartVideo(LastError, NothingToShowOn)) return false;
  // The game renders continuously; the screen saver stays off while it runs.
  SDL_DisableScreenSaver();
  // Set before DesktopScale, which reads them; with no window yet it measures display 0. Where 3
  // fits, a mode scale of 5 opens at 3, 2 at 2 and 0 at 3.
  Width = width;
  Height = height;
  const int fit = DesktopScale();
  WindowedScale = mode.Scale > 0 ? std::min(mode.Scale, fit) : fit;
  FullScreen = mode.FullScreen;
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (FullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowedW = width * WindowedScale;
  WindowedH = height * WindowedScale;
  Window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowedW, WindowedH, flags);
  if (Window == nullptr) {
    LastError = SDL_GetError();
    return false;
  }
  // Smaller than the picture is allowed: it is then shrunk with its shape kept.
  SDL_SetWindowMinimumSize(Window, std::max(1, width / 4), std::max(1, height / 4));
  Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (Renderer != nullptr && RendererIsSoftwareGl(Renderer)) {
    // SDL does not allow a renderer and a window surface on the same window, so this one must go
    // before the fallback below.
    SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
  }
  if (Renderer == nullptr) {
    // No graphics hardware to help: scale into the window's surface directly.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(Window) == nullptr) {
      LastError = SDL_GetError();
      Close();
      return false;
    }
    DirectSurface = true;
  } else {
    Frame = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (Frame == nullptr) {
      LastError = SDL_GetError();
      Close();
      return false;
    }
    SDL_SetTextureScaleMode(Frame, SDL_ScaleModeNearest);
  }
  UpdatePlace();
  // The opening mode is the baseline for NoteModeChange, so size events that leave the scale as it
  // is call nothing.
  Reported = Mode();
  return true;
}

// Frees what depends on something else first: the texture before its renderer, the renderer before
// its window. The pointers are then nulled, so a second call, as from the destructor, frees
// nothing twice.
void TWindow::Close() {
  if (Staging) SDL_FreeSurface(Staging);
  if (Frame) SDL_DestroyTexture(Frame);
  if (Renderer) SDL_DestroyRenderer(Renderer);
  if (Window) SDL_DestroyWindow(Window);
  Staging = nullptr;
  Frame = nullptr;
  Renderer = nullptr;
  Window = nullptr;
  DirectSurface = false;
  TextOn = false;
  RepaintAll = true;
}

int TWindow::DesktopScale() const {
  // SDL returns a negative index on failure, which max turns into the first display.
  const int display = Window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(Window)) : 0;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
  return std::max(1, WholeScaleFitting(Width, Height, usable.w, usable.h));
}

TWindowMode TWindow::Mode() const {
  TWindowMode m;
  m.FullScreen = FullScreen;
  if (FullScreen || Window == nullptr) {
    m.Scale = WindowedScale;
  } else {
    int w = 0, h = 0;
    SDL_GetWindowSize(Window, &w, &h);
    // A 640 x 480 picture in a window dragged to 1500 x 1000 reports 2, so dragging within one
    // whole scale leaves the mode equal.
    m.Scale = std::max(1, WholeScaleFitting(Width, Height, w, h));
  }
  return m;
}

void TWindow::SetMode(const TWindowMode& mode) {
  if (Window == nullptr) return;
  const int fit = DesktopScale();
  const int scale = mode.Scale > 0 ? std::min(mode.Scale, fit) : fit;
  if (mode.FullScreen) {
    if (!FullScreen) {
      // Leaving full screen gives back this size: the window's own when it is at the
      // scale asked for (a resized window keeps its size), else that scale's.
      WindowedScale = scale;
      // Read before the switch, after which the window has the desktop's size. For a 640 x 480
      // picture, a window of 1500 x 1000 keeps that size when scale 2 is asked for, but scale 1
      // replaces it with 640 x 480.
      SDL_GetWindowSize(Window, &WindowedW, &WindowedH);
      if (std::max(1, WholeScaleFitting(Width, Height, WindowedW, WindowedH)) != scale) {
        WindowedW = Width * scale;
        WindowedH = Height * scale;
      }
      FullScreen = SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
  } else {
    if (FullScreen) {
      SDL_SetWindowFullscreen(Window, 0);
      FullScreen = false;
    }
    // Set even when leaving full screen: without a window manager the window would
    // keep the desktop's size.
    WindowedScale = scale;
    SDL_SetWindowSize(Window, Width * scale, Height * scale);
  }
  UpdatePlace();
  Reported = Mode();
}

void TWindow::ToggleFullScreen() {
  if (!FullScreen) {
    SetMode({true, Mode().Scale});
    return;
  }
  // Leaving does not go through SetMode, which would size the window to a whole scale and lose the
  // size it was dragged to.
  SDL_SetWindowFullscreen(Window, 0);
  FullScreen = false;
  // Set even so: without a window manager the window would keep the desktop's size.
  if (WindowedW > 0 && WindowedH > 0) SDL_SetWindowSize(Window, WindowedW, WindowedH);
  UpdatePlace();
  Reported = Mode();
}

void TWindow::NoteModeChange() {
  const TWindowMode now = Mode();
  if (now == Reported) return;
  // Updated before the callback, so that a SetMode called from inside it has the last word on
  // Reported.
  Reported = now;
  if (OnModeChanged) OnModeChanged(now);
}

// Works in window coordinates, the units of SDL's mouse events. The text input area is placed
// again because it depends on Place.
void TWindow::UpdatePlace() {
  if (Window == nullptr) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(Window, &w, &h);
  Place = PlacePicture(Width, Height, w, h);
  RepaintAll = true;
  ApplyTextInputRect();
}

bool TWindow::HandleEvent(const SDL_Event& e) {
  if (Window == nullptr) return false;
  if (e.type == SDL_KEYDOWN && e.key.windowID == SDL_GetWindowID(Window)) {
    const SDL_Keysym& k = e.key.keysym;
    // Lock keys are not part of the test, so Caps Lock or Num Lock does not stop Alt+Enter.
    const bool altOnly = (k.mod & KMOD_ALT) != 0 && (k.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
    const bool enter = k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER;
    if (k.scancode == SDL_SCANCODE_F11 || (enter && altOnly)) {
      // Repeats of a held key are consumed without toggling again.
      if (e.key.repeat == 0) {
        const TWindowMode before = Reported;
        ToggleFullScreen();
        // ToggleFullScreen has already updated Reported, so NoteModeChange would see no difference
        // here; the mode saved beforehand is compared instead.
        if (!(Reported == before) && OnModeChanged) OnModeChanged(Reported);
      }
      return true;
    }
    return false;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(Window)) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        UpdatePlace();
        if (!FullScreen) NoteModeChange();
        break;
      default:
        // Shown again, exposed, restored: paint the borders anew.
        RepaintAll = true;
        break;
    }
  }
  return false;
}

// Converts positions in a copy; the relative motion of a mouse event stays in window units.
SDL_Event TWindow::ToPicture(const SDL_Event& e) const {
  SDL_Event out = e;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      WindowToPicture(Place, Width, Height, e.motion.x, e.motion.y, out.motion.x, out.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      WindowToPicture(Place, Width, Height, e.button.x, e.button.y, out.button.x, out.button.y);
      break;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    case SDL_MOUSEWHEEL:
      WindowToPicture(Place, Width, Height, e.wheel.mouseX, e.wheel.mouseY, out.wheel.mouseX, out.wheel.mouseY);
      break;
#endif
    default:
      break;
  }
  return out;
}

void TWindow::TextInput(bool on, int x, int y, int w, int h) {
  TextOn = on;
  // The area and TextOn are stored first because ApplyTextInputRect reads both, now and again at
  // each resize.
  TextArea = {x, y, w, h};
  if (on) {
    ApplyTextInputRect();
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void TWindow::ApplyTextInputRect() {
  if (!TextOn || Window == nullptr) return;
  const TPictureRect r = PictureToWindow(Place, Width, Height, TextArea.x, TextArea.y, TextArea.w, TextArea.h);
  SDL_Rect wr{r.X, r.Y, r.W, r.H};
  SDL_SetTextInputRect(&wr);
}

void TWindow::Present(const uint32_t* argb) {
  if (Window == nullptr) return;
  if (DirectSurface) {
    PresentToSurface(argb);
    return;
  }
  int w = 0, h = 0;
  // The output is measured in pixels, which on a high-density display can differ from the window
  // coordinates in Place, so the rectangle is worked out afresh.
  SDL_GetRendererOutputSize(Renderer, &w, &h);
  const TPictureRect r = PlacePicture(Width, Height, w, h);
  const SDL_Rect dst{r.X, r.Y, r.W, r.H};
  SDL_UpdateTexture(Frame, nullptr, argb, Width * 4);
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Frame, nullptr, &dst);
  SDL_RenderPresent(Renderer);
}

void TWindow::PresentToSurface(const uint32_t* argb) {
  // Fetched for each frame, since a resize makes the earlier surface invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (surface == nullptr) return;
  const TPictureRect r = PlacePicture(Width, Height, surface->w, surface->h);
  if (r.W <= 0 || r.H <= 0) return;
  // A surface of another pixel format gets the picture through a staging copy.
  SDL_Surface* target = surface;
  if (!IsXrgb32(surface)) {
    if (Staging == nullptr || Staging->w != surface->w || Staging->h != surface->h) {
      if (Staging) SDL_FreeSurface(Staging);
      Staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
      if (Staging == nullptr) return;
      RepaintAll = true;
    }
    target = Staging;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  // SDL gives the pitch in bytes, and rows may be padded; here it is counted in 32-bit pixels.
  const int pitch = target->pitch / 4;
  // Taken before RepaintAll is cleared below. A staging copy is blitted whole, so the whole window
  // is updated then too.
  const bool all = RepaintAll || target != surface;
  if (RepaintAll) {
    for (int y = 0; y < target->h; ++y) std::memset(pixels + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(target->w) * 4);
    RepaintAll = false;
  }
  ScalePicture(argb, Width, Height, pixels, pitch, r);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) SDL_BlitSurface(Staging, nullptr, surface, nullptr);
  if (all) {
    SDL_UpdateWindowSurface(Window);
  } else {
    // The borders have not changed since the last full repaint, so updating the picture's
    // rectangle is enough.
    const SDL_Rect shown{r.X, r.Y, r.W, r.H};
    SDL_UpdateWindowSurfaceRects(Window, &shown, 1);
  }
}
