#include "platform/Window.h"

#include <SDL.h>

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
  Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (Renderer == nullptr) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
  if (Renderer == nullptr) {
    LastError = SDL_GetError();
    Close();
    return false;
  }
  Frame = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (Frame == nullptr) {
    LastError = SDL_GetError();
    Close();
    return false;
  }
  Width = width;
  Height = height;
  return true;
}

void TWindow::Close() {
  if (Frame) SDL_DestroyTexture(Frame);
  if (Renderer) SDL_DestroyRenderer(Renderer);
  if (Window) SDL_DestroyWindow(Window);
  Frame = nullptr;
  Renderer = nullptr;
  Window = nullptr;
}

void TWindow::Present(const uint32_t* argb) {
  if (Window == nullptr) return;
  SDL_UpdateTexture(Frame, nullptr, argb, Width * 4);
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Frame, nullptr, nullptr);
  SDL_RenderPresent(Renderer);
}
