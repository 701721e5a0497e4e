// Presenting one frame on the software path (no GPU), at 1x, 2x and 3x, against one
// copy of a 640x480 buffer measured in the same run: the scaling into a window-sized
// surface alone, and, when a display is there, the whole present into a real window
// (scaling, then the window system's copy to the screen). Prints each / copy at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/PictureLayout.h"
#include "platform/Window.h"

namespace {

constexpr int PW = 640, PH = 480;

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(static_cast<size_t>(PW) * PH);
  for (int y = 0; y < PH; ++y)
    for (int x = 0; x < PW; ++x) p[static_cast<size_t>(y) * PW + x] = 0xFF000000u | uint32_t(x * 977 + y * 131) * 2654435761u >> 8;
  return p;
}

void BM_BufferCopy(benchmark::State& state) { CopyOneBuffer(state); }

void Scale(benchmark::State& state, int k) {
  const std::vector<uint32_t> src = Picture();
  std::vector<uint32_t> dst(static_cast<size_t>(PW * k) * PH * k);
  const TPictureRect r = PlacePicture(PW, PH, PW * k, PH * k);
  for (auto _ : state) {
    ScalePicture(src.data(), PW, PH, dst.data(), PW * k, r);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void Present(benchmark::State& state, int k) {
  TWindow window;
  if (!window.Open("present", PW, PH, {false, k})) {
    state.SkipWithError(("no window: " + window.Error()).c_str());
    return;
  }
  if (window.Mode().Scale != k) {
    state.SkipWithError("the desktop is too small for this scale");
    return;
  }
  SDL_PumpEvents();
  const std::vector<uint32_t> src = Picture();
  for (auto _ : state) {
    window.Present(src.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_BufferCopy", BM_BufferCopy)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  for (int k = 1; k <= 3; ++k) {
    benchmark::RegisterBenchmark(("BM_Scale" + std::to_string(k) + "x").c_str(), Scale, k)
        ->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  }
  const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (display && SDL_Init(0) == 0) {
    for (int k = 1; k <= 3; ++k) {
      benchmark::RegisterBenchmark(("BM_Present" + std::to_string(k) + "x").c_str(), Present, k)
          ->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
    }
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* what : {"Scale", "Present"}) {
    for (int k = 1; k <= 3; ++k) {
      const std::string name = std::string("BM_") + what + std::to_string(k) + "x";
      const double ratio = reporter.Ratio(name, "BM_BufferCopy");
      if (ratio > 0) std::printf("%s / copy = %.1f%s\n", name.c_str(), ratio, k == 3 ? " (goal at most 10)" : "");
    }
  }
  if (display) SDL_Quit();
  benchmark::Shutdown();
  return 0;
}
