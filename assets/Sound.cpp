// bomb.wav: a synthesized explosion. A burst of noise with a sharp attack is
// low-passed by a filter that closes quickly, over a falling sub-bass thump and
// a rumble that dies away; a fixed seed makes every build sound the same.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Generator.h"

namespace {

struct Noise {
  uint32_t s = 0x2545f491u;
  double Next() {  // xorshift32, uniform in -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<double>(s) / 2147483648.0 - 1.0;
  }
};

// One-pole low-pass whose cutoff is set per sample.
struct LowPass {
  double y = 0;
  double Step(double x, double cutoffHz) {
    const double a = 1.0 - std::exp(-2.0 * M_PI * cutoffHz / SoundRate);
    y += a * (x - y);
    return y;
  }
};

}  // namespace

std::vector<int16_t> MakeExplosionSound() {
  const double seconds = 0.85;
  const int n = static_cast<int>(seconds * SoundRate);
  std::vector<double> mix(static_cast<size_t>(n));
  Noise noise;
  LowPass crackA, crackB, rumbleA, rumbleB;
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SoundRate;
    const double attack = std::min(1.0, t / 0.003);
    const double white = noise.Next();
    // The crack: bright at first, the cutoff sweeping from 7 kHz to 250 Hz.
    const double cutoff = 250.0 + 6750.0 * std::exp(-t / 0.06);
    const double crack = crackB.Step(crackA.Step(white, cutoff), cutoff) * std::exp(-t / 0.16);
    // The rumble: deep filtered noise that lingers.
    const double rumble = rumbleB.Step(rumbleA.Step(white, 140.0), 140.0) * 3.2 * std::exp(-t / 0.32);
    // The thump: a sine falling from 110 Hz to 38 Hz.
    const double freq = 38.0 + 72.0 * std::exp(-t / 0.08);
    phase += 2 * M_PI * freq / SoundRate;
    const double thump = std::sin(phase) * 0.9 * std::exp(-t / 0.18);
    // Fade the last 60 ms to silence so the sound ends without a click.
    const double tail = std::clamp((seconds - t) / 0.06, 0.0, 1.0);
    mix[static_cast<size_t>(i)] = attack * tail * (1.1 * crack + rumble + thump);
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  std::vector<int16_t> out(mix.size());
  const double gain = peak > 0 ? 0.9 * 32767.0 / peak : 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    // A gentle soft clip gives the crack some grit without hard clipping.
    const double v = std::tanh(1.4 * mix[i] * gain / 32767.0) / std::tanh(1.4);
    out[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0 * 0.95));
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto tag = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}
