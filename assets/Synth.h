// A small synthesizer for the game's sounds and music: band-limited oscillators, an
// envelope that starts and ends at silence, noise and filters, and notes mixed into a
// buffer of samples in -1..1.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

enum class Wave { Sine, Triangle, Square, Saw, Pulse25 };

// xorshift32, uniform in -1..1; a fixed seed makes every build sound the same.
struct Noise {
  uint32_t s = 0x2545f491u;
  double Next();
};

// One-pole low-pass.
struct LowPass {
  double y = 0;
  double Step(double x, double cutoffHz, int rate);
};

// Attack, decay to a sustain level, release at the end of the note's length: the
// level starts at 0, and is 0 again `release` seconds after `length`.
struct Envelope {
  double Attack = 0.005, Decay = 0.1, Sustain = 0.7, Release = 0.05;
  double At(double t, double length) const;
};

struct Note {
  double Start = 0;    // seconds
  double Length = 0;   // seconds before the release
  double Freq = 440;   // Hz at the start
  double FreqEnd = 0;  // Hz at the end of the length (0: no glide)
  double Gain = 1;
  Wave Shape = Wave::Square;
  Envelope Env;
  double Vibrato = 0;  // depth in semitones, at 5.5 Hz
};

// Hz of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midi);
// One oscillator sample at `phase` (0..1) with `step` the phase step, band-limited.
double Oscillator(Wave w, double phase, double step);

// Adds `note` into `out` (grown as needed); with `wrap`, what passes the end of the
// buffer is added at its start instead, so a loop joins without a seam.
void AddNote(std::vector<double>& out, int rate, const Note& note, bool wrap = false);

// A noise burst through a low-pass from `cutoffHz` falling to `cutoffEndHz`, with the
// envelope, added like a note.
void AddNoise(std::vector<double>& out, int rate, double start, double length, double gain, double cutoffHz,
              double cutoffEndHz, const Envelope& env, Noise& noise, bool highPass = false, bool wrap = false);

// Scales `in` to `peak` (0..1 of full scale) and converts it to 16-bit samples, the
// first and last few milliseconds faded so the sound starts and ends at silence.
std::vector<int16_t> Finish(const std::vector<double>& in, int rate, double peak, double fadeSeconds = 0.004);

}  // namespace synth
