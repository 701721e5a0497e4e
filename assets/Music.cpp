// The two themes, written as a small score in code and rendered by the synthesizer:
// a chord progression per section, a bass, an arpeggio or stabs, a drum pattern and a
// melody walked over the chord tones by a fixed sequence (so every build sounds the
// same). Every note ends before the loop does, so the last sample and the first are
// silence and the loop joins without a seam.
#include <algorithm>
#include <cmath>

#include "Generator.h"
#include "Synth.h"

using namespace synth;

namespace {

constexpr int Rate = MusicRate;

// A chord: root (MIDI) and whether it is minor.
struct Chord {
  int Root;
  bool Minor;
};

struct Score {
  double Beat = 0.5;  // seconds
  int Bars = 0;
  std::vector<double> Out;
  Noise Hiss;

  double Loop() const { return Bars * 4 * Beat; }

  // A note cut so that it has died away before the loop ends.
  void Add(Note n) {
    const double room = Loop() - n.Env.Release - 0.005 - n.Start;
    if (n.Length > room) n.Length = room;
    if (n.Length < 0.01) return;
    AddNote(Out, Rate, n);
  }
  void Hit(double start, double length, double gain, double cutoff, double cutoffEnd, bool high) {
    const Envelope env{0.001, length, 0.0, 0.02};
    if (start + length + env.Release + 0.005 > Loop()) return;
    AddNoise(Out, Rate, start, length, gain, cutoff, cutoffEnd, env, Hiss, high);
  }
  void Kick(double start, double gain) {
    Note n;
    n.Start = start;
    n.Length = 0.12;
    n.Freq = 120;
    n.FreqEnd = 42;
    n.Shape = Wave::Sine;
    n.Env = {0.002, 0.12, 0.0, 0.04};
    n.Gain = gain;
    Add(n);
  }
};

Note Voice(double start, double length, double midi, Wave w, Envelope env, double gain) {
  Note n;
  n.Start = start;
  n.Length = length;
  n.Freq = NoteHz(midi);
  n.Shape = w;
  n.Env = env;
  n.Gain = gain;
  return n;
}

std::array<int, 3> Triad(Chord c) { return {c.Root, c.Root + (c.Minor ? 3 : 4), c.Root + 7}; }

// A fixed walk: the same seed gives the same melody, so a section that returns sounds
// the same.
struct Walk {
  uint32_t s;
  int Next(int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<uint32_t>(n));
  }
};

// One bar of melody over `c` from `bar`'s first beat: the rhythm (in eighths) from a
// table, the pitches chord tones an octave or two up, stepping rather than leaping.
void MelodyBar(Score& sc, double barStart, Chord c, Walk& w, int& last, int octave, Wave shape, double gain,
               const std::vector<std::vector<int>>& rhythms) {
  const std::vector<int>& r = rhythms[static_cast<size_t>(w.Next(static_cast<int>(rhythms.size())))];
  double t = barStart;
  const std::array<int, 3> tri = Triad(c);
  for (int eighths : r) {
    const double len = eighths * sc.Beat / 2;
    if (eighths > 0) {
      // The chord tone nearest to the last one, moved by a step now and then.
      int best = tri[0] + octave;
      for (int o = -12; o <= 12; o += 12) {
        for (int tone : tri) {
          const int p = tone + octave + o;
          if (std::abs(p - last) + w.Next(3) < std::abs(best - last)) best = p;
        }
      }
      last = best;
      Note n = Voice(t, len * 0.85, best, shape, {0.006, 0.08, 0.6, 0.06}, gain);
      n.Vibrato = len > sc.Beat ? 0.15 : 0;
      sc.Add(n);
    }
    t += std::abs(eighths) * sc.Beat / 2;
  }
}

std::vector<int16_t> Title() {
  Score sc;
  sc.Beat = 60.0 / 96;
  // A A B A: 32 bars, 80 s.
  const std::vector<Chord> a = {{57, true}, {53, false}, {48, false}, {55, false},
                                {57, true}, {53, false}, {55, false}, {52, false}};
  const std::vector<Chord> b = {{53, false}, {55, false}, {52, true}, {57, true},
                                {50, true},  {55, false}, {48, false}, {55, false}};
  std::vector<Chord> chords;
  for (const auto* part : {&a, &a, &b, &a}) chords.insert(chords.end(), part->begin(), part->end());
  sc.Bars = static_cast<int>(chords.size());
  sc.Out.assign(static_cast<size_t>(std::lround(sc.Loop() * Rate)), 0.0);
  const std::vector<std::vector<int>> rhythms = {{4, 2, 2}, {2, 2, 4}, {3, 1, 4}, {6, 2}, {2, 2, 2, 2}, {8}};
  int last = 72;
  for (int bar = 0; bar < sc.Bars; ++bar) {
    const double t0 = bar * 4 * sc.Beat;
    const Chord c = chords[static_cast<size_t>(bar)];
    // Soft pad: the triad held through the bar.
    for (int tone : Triad(c)) sc.Add(Voice(t0, 4 * sc.Beat - 0.05, tone + 12, Wave::Triangle, {0.25, 0.5, 0.7, 0.3}, 0.12));
    // Arpeggio in eighths.
    const std::array<int, 3> tri = Triad(c);
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 8; ++e) {
      const int up = arp[e] == 2 && e % 2 == 1 ? 12 : 0;
      sc.Add(Voice(t0 + e * sc.Beat / 2, sc.Beat / 2 * 0.6, tri[static_cast<size_t>(arp[e])] + 24 + up - 12,
                   Wave::Pulse25, {0.003, 0.15, 0.0, 0.05}, 0.10));
    }
    // Bass: root on beats one and three.
    sc.Add(Voice(t0, sc.Beat * 1.8, c.Root - 12, Wave::Triangle, {0.005, 0.3, 0.6, 0.08}, 0.45));
    sc.Add(Voice(t0 + 2 * sc.Beat, sc.Beat * 1.8, c.Root - 12 + (bar % 2 ? 7 : 0), Wave::Triangle,
                 {0.005, 0.3, 0.6, 0.08}, 0.4));
    // Light drums, from the second section on.
    if (bar >= 8) {
      sc.Kick(t0, 0.5);
      sc.Kick(t0 + 2.5 * sc.Beat, 0.35);
      for (int e = 1; e < 8; e += 2) sc.Hit(t0 + e * sc.Beat / 2, 0.03, 0.08, 9000, 6000, true);
    }
    // The melody: the walk restarts at each section, so A is the same each time.
    if (bar % 8 == 0) last = 72;
    Walk w{static_cast<uint32_t>(bar / 8 == 2 ? 77 : 31) + static_cast<uint32_t>(bar % 8) * 7919u};
    if (bar >= 8 || bar % 2 == 1) MelodyBar(sc, t0, c, w, last, 12, Wave::Square, 0.16, rhythms);
  }
  return Finish(sc.Out, Rate, MusicPeak, 0.002);
}

std::vector<int16_t> Battle(double bpm) {
  Score sc;
  sc.Beat = 60.0 / bpm;
  // Intro 4, A 8, A 8, B 8, C 8, A 8, outro 4: 48 bars.
  const std::vector<Chord> intro = {{45, true}, {45, true}, {41, false}, {43, false}};
  const std::vector<Chord> a = {{45, true}, {45, true}, {41, false}, {43, false},
                                {45, true}, {48, false}, {43, false}, {40, false}};
  const std::vector<Chord> b = {{41, false}, {43, false}, {45, true}, {45, true},
                                {38, true},  {40, false}, {41, false}, {43, false}};
  const std::vector<Chord> c = {{48, false}, {43, false}, {45, true}, {41, false},
                                {48, false}, {43, false}, {40, false}, {40, false}};
  std::vector<Chord> chords;
  for (const auto* part : {&intro, &a, &a, &b, &c, &a, &intro}) chords.insert(chords.end(), part->begin(), part->end());
  sc.Bars = static_cast<int>(chords.size());
  sc.Out.assign(static_cast<size_t>(std::lround(sc.Loop() * Rate)), 0.0);
  const std::vector<std::vector<int>> rhythms = {
      {2, 1, 1, 2, 2}, {1, 1, 2, 1, 1, 2}, {3, 3, 2}, {2, 2, 2, 2}, {1, 1, 1, 1, 4}, {4, -2, 2}};
  int last = 69;
  for (int bar = 0; bar < sc.Bars; ++bar) {
    const double t0 = bar * 4 * sc.Beat;
    const Chord ch = chords[static_cast<size_t>(bar)];
    const bool intro = bar < 4 || bar >= sc.Bars - 4;
    // Driving bass in eighths: root, root, octave, root ...
    for (int e = 0; e < 8; ++e) {
      const int p = ch.Root - 12 + (e % 4 == 2 ? 12 : 0);
      sc.Add(Voice(t0 + e * sc.Beat / 2, sc.Beat / 2 * 0.7, p, Wave::Saw, {0.003, 0.1, 0.5, 0.03}, 0.28));
    }
    // Drums: kick on one and three (and the "and" of four), snare on two and four.
    sc.Kick(t0, 0.7);
    sc.Kick(t0 + 2 * sc.Beat, 0.7);
    if (!intro) sc.Kick(t0 + 3.5 * sc.Beat, 0.45);
    for (int beat : {1, 3}) {
      sc.Hit(t0 + beat * sc.Beat, 0.10, 0.45, 5000, 1500, false);
      sc.Add(Voice(t0 + beat * sc.Beat, 0.04, 55, Wave::Triangle, {0.001, 0.05, 0.0, 0.03}, 0.25));
    }
    for (int e = 0; e < 8; ++e) sc.Hit(t0 + e * sc.Beat / 2, 0.025, e % 2 ? 0.10 : 0.06, 10000, 7000, true);
    // Chord stabs on the off-beats.
    if (!intro) {
      for (int beat : {0, 1, 2, 3}) {
        for (int tone : Triad(ch)) {
          sc.Add(Voice(t0 + (beat + 0.5) * sc.Beat, sc.Beat * 0.2, tone + 12, Wave::Square, {0.003, 0.06, 0.3, 0.03},
                       0.05));
        }
      }
    }
    // The lead.
    const int section = bar < 4 ? 0 : (bar - 4) / 8;
    if (!intro) {
      if ((bar - 4) % 8 == 0) last = 69;
      const uint32_t seed = section == 2 ? 211u : section == 3 ? 503u : 97u;
      Walk w{seed + static_cast<uint32_t>((bar - 4) % 8) * 7919u};
      MelodyBar(sc, t0, ch, w, last, 24, Wave::Pulse25, 0.18, rhythms);
    }
  }
  return Finish(sc.Out, Rate, MusicPeak, 0.002);
}

}  // namespace

std::vector<int16_t> MakeMusic(TMusicPiece piece) {
  switch (piece) {
    case TMusicPiece::Title:
      return Title();
    case TMusicPiece::Battle:
      return Battle(BattleTempo);
    case TMusicPiece::BattleFast:
      return Battle(BattleFastTempo);
  }
  return {};
}
