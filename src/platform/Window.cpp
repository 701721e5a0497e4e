#include "platform/Window.h"

#include <SDL.h>

#include <cstring>

namespace {

// True when the renderer draws through an OpenGL that runs on the processor (as on a
// virtual display): copying into the window's surface then costs a fraction of it.
bool RendererIsSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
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

}  // namespace

TWindow::~TWindow() { Close(); }

bool TWindow::Open(const char* caption, int width, int height) {
  Close();
  // Input methods may send long compositions whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LastError = SDL_GetError();
    return false;
  }
  // The game renders continuously; the screen saver stays off while it runs.
  SDL_DisableScreenSaver();
  Window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
  if (Window == nullptr) {
    LastError = SDL_GetError();
    return false;
  }
  Width = width;
  Height = height;
  Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (Renderer != nullptr && RendererIsSoftwareGl(Renderer)) {
    SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
  }
  if (Renderer == nullptr) {
    // No graphics hardware to help: blit into the window's surface directly.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(Window) == nullptr) {
      LastError = SDL_GetError();
      Close();
      return false;
    }
    DirectSurface = true;
    return true;
  }
  Frame = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (Frame == nullptr) {
    LastError = SDL_GetError();
    Close();
    return false;
  }
  return true;
}

void TWindow::Close() {
  if (Frame) SDL_DestroyTexture(Frame);
  if (Renderer) SDL_DestroyRenderer(Renderer);
  if (Window) SDL_DestroyWindow(Window);
  Frame = nullptr;
  Renderer = nullptr;
  Window = nullptr;
  DirectSurface = false;
}

void TWindow::Present(const uint32_t* argb) {
  if (Window == nullptr) return;
  if (DirectSurface) {
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (surface == nullptr) return;
    // The frame's alpha means nothing on screen: copy it as XRGB, without blending.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), Width, Height, 32, Width * 4,
                                                            SDL_PIXELFORMAT_RGB888);
    if (frame != nullptr) {
      SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(frame, nullptr, surface, nullptr);
      SDL_FreeSurface(frame);
    }
    SDL_UpdateWindowSurface(Window);
    return;
  }
  SDL_UpdateTexture(Frame, nullptr, argb, Width * 4);
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Frame, nullptr, nullptr);
  SDL_RenderPresent(Renderer);
}
