/*
 * Builds sounds by adding notes and noise bursts into a buffer of doubles, then converts the sum
 * to 16-bit samples. AddNote multiplies an oscillator by an envelope and a gain, AddNoise does the
 * same with filtered noise, and both store through Put. The buffer may exceed full scale while
 * mixing, because Finish, called last, scales the whole by its loudest sample.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

// The state must not be zero, which xorshift would never leave. Calls share one sequence, so their
// order decides the samples.
double Noise::Next() {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<double>(s) / 2147483648.0 - 1.0;
}

// Moves y towards x by the fraction a: 1000 Hz at a rate of 44100 gives a of about 0.133.
double LowPass::Step(double x, double cutoffHz, int rate) {
  const double a = 1.0 - std::exp(-2.0 * M_PI * cutoffHz / rate);
  y += a * (x - y);
  return y;
}

double Envelope::At(double t, double length) const {
  if (t < 0) return 0;
  double level;
  if (t < Attack) {
    level = t / Attack;
  } else if (t < Attack + Decay) {
    level = 1.0 - (1.0 - Sustain) * (t - Attack) / Decay;
  } else {
    level = Sustain;
  }
  if (t < length) return level;
  // The release starts from wherever the note had got to.
  const double held = At(length - 1e-9, length);
  // With the default envelope and a length of 0.055 s, the decay is half done and held is 0.85;
  // halfway through the release the level is 0.85 * 0.25, about 0.21.
  const double r = (t - length) / Release;
  return r >= 1 ? 0 : held * (1 - r) * (1 - r);
}

double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

namespace {

// PolyBLEP: the step of a naive saw or square smoothed over one sample either side.
double Blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    // Just before the edge t runs from -1 to 0 and the correction from 0 to 1; just after it, from
    // -1 back to 0. The two sides meet halfway up the step.
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double PulseWave(double phase, double dt, double width) {
  double v = phase < width ? 1.0 : -1.0;
  v += Blep(phase, dt);
  // Shifts the falling edge at width to phase 0, where Blep expects an edge.
  double shifted = phase + (1.0 - width);
  shifted -= std::floor(shifted);
  v -= Blep(shifted, dt);
  return v;
}

}  // namespace

double Oscillator(Wave w, double phase, double step) {
  switch (w) {
    case Wave::Sine:
      return std::sin(2 * M_PI * phase);
    case Wave::Triangle:
      return 1.0 - 4.0 * std::abs(phase - 0.5);
    case Wave::Square:
      return PulseWave(phase, step, 0.5);
    case Wave::Pulse25:
      return PulseWave(phase, step, 0.25);
    case Wave::Saw:
      return 2.0 * phase - 1.0 - Blep(phase, step);
  }
  return 0;
}

namespace {

void Put(std::vector<double>& out, long i, double v, bool wrap, size_t loop) {
  // A loop of 1000 samples puts index 1003 at 3. An empty buffer has no length to wrap at, so it
  // grows instead.
  if (wrap && loop > 0) {
    out[static_cast<size_t>(i) % loop] += v;
    return;
  }
  if (static_cast<size_t>(i) >= out.size()) out.resize(static_cast<size_t>(i) + 1, 0.0);
  out[static_cast<size_t>(i)] += v;
}

}  // namespace

void AddNote(std::vector<double>& out, int rate, const Note& note, bool wrap) {
  const size_t loop = out.size();
  const long first = std::lround(note.Start * rate);
  const long count = std::lround((note.Length + note.Env.Release) * rate);
  double phase = 0;
  for (long k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / rate;
    double f = note.Freq;
    if (note.FreqEnd > 0 && note.Length > 0) {
      // Glides by equal ratios: 440 to 880 Hz passes about 622 Hz at half the length. The min
      // holds the end pitch through the release.
      f = note.Freq * std::pow(note.FreqEnd / note.Freq, std::min(1.0, t / note.Length));
    }
    if (note.Vibrato > 0) f *= std::pow(2.0, note.Vibrato * std::sin(2 * M_PI * 5.5 * t) / 12.0);
    const double step = f / rate;
    const double v = Oscillator(note.Shape, phase, step) * note.Env.At(t, note.Length) * note.Gain;
    Put(out, first + k, v, wrap, loop);
    // Summing steps keeps the wave continuous while the frequency changes; the wrap below keeps
    // the phase in 0..1, as Oscillator needs.
    phase += step;
    phase -= std::floor(phase);
  }
}

void AddNoise(std::vector<double>& out, int rate, double start, double length, double gain, double cutoffHz,
              double cutoffEndHz, const Envelope& env, Noise& noise, bool highPass, bool wrap) {
  const size_t loop = out.size();
  const long first = std::lround(start * rate);
  const long count = std::lround((length + env.Release) * rate);
  LowPass a, b;
  for (long k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / rate;
    const double cutoff = cutoffHz * std::pow(cutoffEndHz / cutoffHz, std::min(1.0, t / (length + env.Release)));
    const double white = noise.Next();
    double v = b.Step(a.Step(white, cutoff, rate), cutoff, rate);
    // What the low-pass removes is the high part.
    if (highPass) v = white - v;
    Put(out, first + k, v * env.At(t, length) * gain, wrap, loop);
  }
}

std::vector<int16_t> Finish(const std::vector<double>& in, int rate, double peak, double fadeSeconds) {
  double top = 0;
  for (double v : in) top = std::max(top, std::abs(v));
  const double gain = top > 0 ? peak / top : 0;
  // Limited to half the sound so that the two fades do not overlap.
  const size_t fade = std::min(in.size() / 2, static_cast<size_t>(fadeSeconds * rate));
  std::vector<int16_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    double edge = 1.0;
    if (fade > 0) {
      const size_t fromEnd = in.size() - 1 - i;
      edge = std::min(1.0, static_cast<double>(std::min(i, fromEnd)) / static_cast<double>(fade));
    }
    const double v = std::clamp(in[i] * gain * edge, -1.0, 1.0);
    out[i] = static_cast<int16_t>(std::lround(v * 32767.0));
  }
  return out;
}

}  // namespace synth
