// One battle-like picture drawn three ways in the same run: by our drawing device, by
// SDL2's own software renderer from the same vertices, and, as the yardstick, a plain copy
// of one 640x480 ARGB buffer. Prints ours / copy and SDL / ours at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "RatioReporter.h"

namespace {

constexpr uint32_t KeyGreen = 0x00FF00;

// Texture kinds of the picture, in the order the battle frame uses them.
enum { txField, txItem, txBomb, txFace, txBody, txFloor0, txCount = txFloor0 + 6 };

// One step of the picture. Texture indexes TPicture::Textures, and Tinted selects the separate
// tinted path in our device.
struct TDraw {
  int Texture;
  bool Tinted;
  TQuad Quad;
};

struct TPicture {
  std::vector<std::unique_ptr<TTexture>> Textures;
  std::vector<TDraw> Draws;
};

// Pure green as the game's pictures carry it: sprites are keyed outside a disc in each
// 32-texel cell, the blocks in a sparse grid; the floors, as the game's, have none.
std::unique_ptr<TTexture> MakeTexture(int kind) {
  auto t = std::make_unique<TTexture>();
  const bool sprite = kind == txItem || kind == txBomb || kind == txFace || kind == txBody;
  for (int y = 0; y < TTexture::Size; ++y)
    for (int x = 0; x < TTexture::Size; ++x) {
      // Offset from the middle of the 32-texel cell, -16..15: x = 40 gives 8 - 16 = -8.
      const int dx = x % 32 - 16, dy = y % 32 - 16;
      const bool floor = kind >= txFloor0 && kind < txFloor0 + 6;
      // A sprite cell's corner at (-16, -16) has 512 > 196 and is keyed. In a block texture, one
      // texel in 16 along a row is keyed.
      const bool keyed = sprite ? dx * dx + dy * dy > 14 * 14 : !floor && ((x ^ y) & 15) == 0;
      // The blue part is odd and so never 0, which keeps an ordinary texel from matching the key
      // by accident.
      t->At(x, y) = keyed ? KeyGreen
                          : TTexture::ColorToPixel(uint8_t(x * 3 + kind * 40), uint8_t(y * 5 + 1), uint8_t((x ^ y) | 1));
    }
  t->SetColorKey(TTexture::ColorToPixel(0, 255, 0));
  return t;
}

// Builds 754 draws: 6 floor pieces, 570 block and item cells, 50 bombs, 98 blasts and three
// sprites for each of 10 players. List order is drawing order, so later entries cover earlier
// ones.
TPicture MakePicture() {
  TPicture p;
  for (int k = 0; k < txCount; ++k) p.Textures.push_back(MakeTexture(k));
  auto add = [&p](int tex, bool tinted, float l, float t, float r, float b, int u, int v, uint32_t diffuse) {
    TDraw d{tex, tinted, {}};
    // One texel per pixel: a cell 32 wide starting at u = 64 ends at 96. The cap keeps the
    // coordinates within 0..255.
    SetRectQuad(d.Quad, l, t, r, b, u, v, std::min(u + int(r - l), 255), std::min(v + int(b - t), 255), diffuse);
    p.Draws.push_back(d);
  };
  // Three by two pieces of 256 cover 768x512, more than the screen, so the right and bottom ones
  // also exercise clipping.
  for (int k = 0; k < 6; ++k) {
    const float x = 256.0f * (k % 3), y = 256.0f * (k / 3);
    TDraw d{txFloor0 + k, false, {}};
    SetRectQuad(d.Quad, x, y, x + 256, y + 256, 0, 0, 255, 255, 0xFFFFFFFF);
    p.Draws.push_back(d);
  }
  // These run on across the rows. Four bombs a row reach the limit of 50 in the thirteenth row;
  // blasts alternate between 7 and 6 a row.
  int bombs = 0, blasts = 0, players = 0;
  for (int row = 0; row < 15; ++row) {
    const float y = row * 32.0f;
    // Blocks are 40 high and reach 8 pixels into the row above, so rows must be added from top to
    // bottom.
    for (int col = 0; col < 19; ++col) add(txField, false, col * 32.0f, y - 8, col * 32.0f + 32, y + 32, 32, 0, 0xFFFFFFFF);
    for (int col = 0; col < 19; ++col) add(txItem, false, col * 32.0f, y, col * 32.0f + 32, y + 32, 32 * (col % 3), 0, 0xFFFFFFFF);
    for (int col = row % 3; col < 19 && bombs < 50; col += 5, ++bombs)
      add(txBomb, false, col * 32.0f, y, col * 32.0f + 32, y + 32, 0, 0, 0xFFFFFFFF);
    for (int col = row % 2; col < 19 && blasts < 100; col += 3, ++blasts)
      add(txBomb, false, col * 32.0f, y, col * 32.0f + 32, y + 32, 32 * (1 + col % 4), 32, 0xFFFFFFFF);
    if (row % 3 == 1 && players < 10) {
      for (int i = 0; i < 2 && players < 10; ++i, ++players) {
        const float x = 48.0f + 61.0f * players, cy = y + 16;
        // The mask drops what the product carries past 24 bits, leaving alpha at FF. The second
        // player gets 0x7E3EFE.
        const uint32_t colour = 0xFF000000u | (0x3F1F7Fu * uint32_t(players + 1) & 0xFFFFFF);
        add(txField, false, x - 16, cy - 20, x + 16, cy + 12, 96, 0, 0xFFFFFFFF);  // shadow
        add(txBody, true, x - 16, cy - 28, x + 16, cy + 4, 32 * (players % 4), 0, colour);
        add(txFace, true, x - 16, cy - 43, x + 16, cy - 11, 32 * (players % 4), 32, colour);
      }
    }
  }
  return p;
}

// Built on the first call and then shared, so both renderers draw identical vertices and texels.
// The benchmarks call it before their timed loops, which keeps the building out of the results.
const TPicture& Picture() {
  static const TPicture picture = MakePicture();
  return picture;
}

void DrawOurs(TDevice& dev, const TPicture& p) {
  dev.Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  dev.BeginScene();
  SetDrawMode(dev, dmSprite);
  for (const TDraw& d : p.Draws) {
    const TTexture* tex = p.Textures[d.Texture].get();
    if (d.Tinted) {
      DrawTintedSprite(dev, tex, d.Quad);
      // Sets the plain mode again, since the next untinted quad is drawn without choosing a mode
      // itself.
      SetDrawMode(dev, dmSprite);
    } else {
      dev.SetTexture(0, tex);
      DrawQuad(dev, d.Quad);
    }
  }
  dev.EndScene();
}

void BM_OurDevice(benchmark::State& state) {
  const TPicture& p = Picture();
  auto dev = std::make_unique<TDevice>();
  // Viewport and starting state are set once, outside the timing; the clear and the scene are part
  // of each timed frame.
  dev->SetViewport(0, 0, TDevice::Width, TDevice::Height, 0, 1);
  SetInitialDeviceState(*dev);
  for (auto _ : state) {
    DrawOurs(*dev, p);
    benchmark::DoNotOptimize(dev->BackBuffer());
    benchmark::ClobberMemory();
  }
  // Corner 1 lies right of corner 0 and corner 2 below it, so the differences are width and
  // height. A tinted 32x32 sprite counts 2048 pixels.
  double pixels = 0;  // before clipping, both passes of a tinted sprite
  for (const TDraw& d : p.Draws)
    pixels += (d.Quad.V[1].x - d.Quad.V[0].x) * (d.Quad.V[2].y - d.Quad.V[0].y) * (d.Tinted ? 2 : 1);
  state.counters["pixels_per_frame"] = pixels;
}
// The seven repetitions give the reporter a median to keep for the ratios.
BENCHMARK(BM_OurDevice)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Owns the target surface, the renderer drawing into it and the textures. If setup fails, Renderer
// stays null, which the benchmark checks before drawing.
struct TSdl {
  SDL_Surface* Target = nullptr;
  SDL_Renderer* Renderer = nullptr;
  std::vector<SDL_Texture*> Textures;

  explicit TSdl(const TPicture& p) {
    Target = SDL_CreateRGBSurfaceWithFormat(0, TDevice::Width, TDevice::Height, 32, SDL_PIXELFORMAT_ARGB8888);
    Renderer = Target ? SDL_CreateSoftwareRenderer(Target) : nullptr;
    if (!Renderer) return;
    for (const auto& t : p.Textures) {
      // Four bytes a pixel without alpha. Rows are copied one at a time because the surface's
      // pitch may be wider than the row.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, TTexture::Size, TTexture::Size, 32, SDL_PIXELFORMAT_RGB888);
      for (int y = 0; y < TTexture::Size; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, t->Pixels() + y * TTexture::Size,
                    TTexture::Size * 4);
      // The key must be set before the texture is made: the conversion turns keyed pixels
      // transparent, and blending then leaves them out.
      SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 0, 255, 0));
      SDL_Texture* tex = SDL_CreateTextureFromSurface(Renderer, s);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      SDL_FreeSurface(s);
      Textures.push_back(tex);
    }
  }
  ~TSdl() {
    // Goes from dependent to owner: textures belong to the renderer, and the renderer draws into
    // the surface.
    for (SDL_Texture* t : Textures) SDL_DestroyTexture(t);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Target) SDL_FreeSurface(Target);
  }
};

// SDL's pixel centres lie at half coordinates, so positions move by half a pixel. A tinted
// sprite is one pass with the tint as the vertex colour, which SDL multiplies onto the texture.
bool DrawSdl(TSdl& sdl, const TPicture& p) {
  bool ok = true;
  // Two triangles sharing the diagonal between corners 1 and 2.
  static const int indices[6] = {0, 1, 2, 2, 1, 3};
  SDL_SetRenderDrawColor(sdl.Renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.Renderer);
  for (const TDraw& d : p.Draws) {
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
      const TQuadVertex& q = d.Quad.V[i];
      v[i].position = {q.x + 0.5f, q.y + 0.5f};
      // Unpacks ARGB into SDL's red, green, blue, alpha order: 0xFF7E3EFE becomes 7E, 3E, FE, FF.
      v[i].color = {uint8_t(q.diffuse >> 16), uint8_t(q.diffuse >> 8), uint8_t(q.diffuse), uint8_t(q.diffuse >> 24)};
      v[i].tex_coord = {q.tu, q.tv};
    }
    ok = SDL_RenderGeometry(sdl.Renderer, sdl.Textures[d.Texture], v, 4, indices, 6) == 0 && ok;
  }
  // SDL queues its drawing; without the flush the timing could miss the actual rasterizing.
  return SDL_RenderFlush(sdl.Renderer) == 0 && ok;
}

void BM_SdlSoftware(benchmark::State& state) {
  const TPicture& p = Picture();
  TSdl sdl(p);
  // This first frame tests that drawing works and fills the target for the pixel check below.
  if (!sdl.Renderer || !DrawSdl(sdl, p)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  // The picture must really be there, or the timing means nothing.
  const auto* px = static_cast<const uint32_t*>(sdl.Target->pixels);
  // Pitch is in bytes, so it is divided by 4: at 2560 bytes a row, pixel (100, 100) is index
  // 64100. Opaque black is the clear colour, which the floor should have covered.
  if (px[(100 * sdl.Target->pitch) / 4 + 100] == 0xFF000000u) {
    state.SkipWithError("SDL drew nothing");
    return;
  }
  for (auto _ : state) {
    DrawSdl(sdl, p);
    benchmark::DoNotOptimize(sdl.Target->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SdlSoftware)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_BufferCopy(benchmark::State& state) { CopyOneBuffer(state); }
BENCHMARK(BM_BufferCopy)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

// A main of its own, so that the runs go through TRatioReporter and the ratios can be printed
// after them.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark that was filtered out or ended with an error has no entry, and a ratio needing it
  // is left out.
  const auto ours = reporter.Times.find("BM_OurDevice"), sdl = reporter.Times.find("BM_SdlSoftware"),
             copy = reporter.Times.find("BM_BufferCopy");
  // With 900 us for ours and 50 us for the copy this prints 18.0, within the goal.
  if (ours != reporter.Times.end() && copy != reporter.Times.end())
    std::printf("ours / copy = %.1f (goal at most 20)\n", ours->second / copy->second);
  // The slower side is on top here, so a larger number means our device is further ahead.
  if (ours != reporter.Times.end() && sdl != reporter.Times.end())
    std::printf("SDL / ours = %.1f (goal at least 20)\n", sdl->second / ours->second);
  benchmark::Shutdown();
  return 0;
}
