// The short sounds of the battle and the menus, each made from a few synthesized notes.
// Each is scaled to its own peak, well under full scale: the explosion is the loud one,
// and ten of these sounding together with it must still fit.
#include <cmath>

#include "Generator.h"
#include "Synth.h"

using namespace synth;

namespace {

constexpr int Rate = SoundRate;

Envelope Pluck(double decay, double release = 0.03) { return {0.003, decay, 0.0, release}; }
Envelope Held(double release = 0.04) { return {0.004, 0.05, 0.8, release}; }

Note Tone(double start, double length, double midi, Wave w, Envelope env, double gain = 1, double glideTo = 0) {
  Note n;
  n.Start = start;
  n.Length = length;
  n.Freq = NoteHz(midi);
  n.FreqEnd = glideTo > 0 ? NoteHz(glideTo) : 0;
  n.Shape = w;
  n.Env = env;
  n.Gain = gain;
  return n;
}

// Notes one after the other, `step` seconds apart.
void Run(std::vector<double>& out, const std::initializer_list<double>& midis, double step, double length, Wave w,
         Envelope env, double gain = 1) {
  double t = 0;
  for (double m : midis) {
    AddNote(out, Rate, Tone(t, length, m, w, env, gain));
    t += step;
  }
}

std::vector<double> Make(TSoundCue cue) {
  std::vector<double> s;
  Noise noise;
  switch (cue) {
    case TSoundCue::Explosion:
      break;  // MakeExplosionSound
    case TSoundCue::BombLaid:
      // A soft, low knock: a sine falling an octave and a breath of noise.
      AddNote(s, Rate, Tone(0, 0.06, 50, Wave::Sine, Pluck(0.08, 0.04), 1.0, 38));
      AddNoise(s, Rate, 0, 0.02, 0.35, 1800, 400, Pluck(0.02, 0.02), noise);
      break;
    case TSoundCue::ExtraBomb:
      Run(s, {72, 76, 79, 84}, 0.045, 0.05, Wave::Pulse25, Pluck(0.08), 0.7);
      break;
    case TSoundCue::FireUp:
      Run(s, {67, 74, 79, 86}, 0.045, 0.05, Wave::Square, Pluck(0.08), 0.6);
      break;
    case TSoundCue::KnockedOut:
      // A falling wail with a wobble.
      {
        Note n = Tone(0, 0.42, 76, Wave::Saw, {0.005, 0.1, 0.7, 0.12}, 0.6, 52);
        n.Vibrato = 0.6;
        AddNote(s, Rate, n);
        AddNote(s, Rate, Tone(0, 0.42, 64, Wave::Triangle, {0.005, 0.1, 0.7, 0.12}, 0.5, 40));
      }
      break;
    case TSoundCue::Count3:
    case TSoundCue::Count2:
    case TSoundCue::Count1:
      AddNote(s, Rate, Tone(0, 0.12, 69, Wave::Square, Held(0.06), 0.6));
      AddNote(s, Rate, Tone(0, 0.12, 81, Wave::Sine, Held(0.06), 0.4));
      break;
    case TSoundCue::Start:
      AddNote(s, Rate, Tone(0, 0.38, 81, Wave::Square, {0.004, 0.1, 0.7, 0.12}, 0.55));
      AddNote(s, Rate, Tone(0, 0.38, 93, Wave::Sine, {0.004, 0.1, 0.7, 0.12}, 0.35));
      AddNote(s, Rate, Tone(0, 0.38, 76, Wave::Triangle, {0.004, 0.1, 0.7, 0.12}, 0.4));
      break;
    case TSoundCue::RoundWon:
      Run(s, {72, 76, 79}, 0.11, 0.1, Wave::Pulse25, Held(0.05), 0.6);
      AddNote(s, Rate, Tone(0.33, 0.35, 84, Wave::Pulse25, {0.004, 0.1, 0.6, 0.15}, 0.6));
      AddNote(s, Rate, Tone(0.33, 0.35, 72, Wave::Triangle, {0.004, 0.1, 0.6, 0.15}, 0.5));
      break;
    case TSoundCue::RoundDrawn:
      Run(s, {67, 63, 60}, 0.16, 0.14, Wave::Triangle, Held(0.06), 0.7);
      AddNote(s, Rate, Tone(0.48, 0.3, 55, Wave::Square, {0.004, 0.1, 0.6, 0.15}, 0.35));
      break;
    case TSoundCue::Crowned: {
      // The match jingle: a fanfare over a held chord, about two and a half seconds.
      const double beat = 0.16;
      const double melody[][2] = {{72, 1}, {72, 1}, {72, 1}, {76, 3}, {74, 1}, {76, 1}, {79, 2}, {84, 6}};
      double t = 0;
      for (const auto& m : melody) {
        AddNote(s, Rate, Tone(t, m[1] * beat * 0.85, m[0], Wave::Pulse25, {0.004, 0.08, 0.7, 0.08}, 0.55));
        t += m[1] * beat;
      }
      const double chordAt = 8 * beat;
      for (double m : {60.0, 64.0, 67.0}) {
        AddNote(s, Rate, Tone(chordAt, 7 * beat, m, Wave::Saw, {0.02, 0.2, 0.5, 0.3}, 0.18));
      }
      AddNote(s, Rate, Tone(0, 3 * beat, 48, Wave::Triangle, {0.004, 0.1, 0.8, 0.05}, 0.5));
      AddNote(s, Rate, Tone(chordAt, 7 * beat, 48, Wave::Triangle, {0.004, 0.2, 0.6, 0.3}, 0.5));
      break;
    }
    case TSoundCue::MenuMove:
      AddNote(s, Rate, Tone(0, 0.012, 88, Wave::Square, Pluck(0.025, 0.015), 0.5));
      break;
    case TSoundCue::MenuChoose:
      Run(s, {79, 86}, 0.06, 0.05, Wave::Square, Pluck(0.07), 0.5);
      break;
    case TSoundCue::MenuBack:
      Run(s, {81, 74}, 0.06, 0.05, Wave::Triangle, Pluck(0.07), 0.7);
      break;
    case TSoundCue::PlayerJoined:
      Run(s, {74, 78, 81}, 0.07, 0.08, Wave::Sine, {0.004, 0.1, 0.4, 0.08}, 0.8);
      break;
    case TSoundCue::PlayerLeft:
      Run(s, {81, 76, 69}, 0.07, 0.08, Wave::Sine, {0.004, 0.1, 0.4, 0.08}, 0.8);
      break;
  }
  return s;
}

}  // namespace

std::vector<int16_t> MakeCueSound(TSoundCue cue) {
  if (cue == TSoundCue::Explosion) return MakeExplosionSound();
  return Finish(Make(cue), Rate, EffectPeak);
}
