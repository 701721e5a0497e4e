// The one window of the program: a fixed 640x480 client area that shows finished
// ARGB frames.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class TWindow {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;
  ~TWindow();

  // Opens the window; false (with Error() set) when there is no display.
  bool Open(const char* caption, int width, int height);
  void Close();
  bool IsOpen() const { return Window != nullptr; }
  // Copies a width x height 0xAARRGGBB picture into the window and shows it
  // (synchronised with the display's refresh where it offers that).
  void Present(const uint32_t* argb);
  const std::string& Error() const { return LastError; }

 private:
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Frame = nullptr;
  bool DirectSurface = false;  // frames go straight into the window's own surface
  int Width = 0, Height = 0;
  std::string LastError;
};
