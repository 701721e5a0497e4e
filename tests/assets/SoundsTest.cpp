// The generated sounds and music as the game plays them: every file decodes, none
// clips, each starts and ends at silence (no click), the effects are short and heard
// beside the explosion yet ten of them at once stay under full scale, and the themes are
// loops of more than a minute.
#include <SDL.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "types/SoundCues.h"

namespace {

const std::string Dir = KERBLAM_BIN_DIR;
constexpr double Full = 32767.0;

struct TDecoded {
  int Rate = 0;
  std::vector<int16_t> Samples;  // mono
  double Seconds() const { return Rate > 0 ? static_cast<double>(Samples.size()) / Rate : 0; }
};

TDecoded LoadWav(const std::string& name) {
  TDecoded d;
  SDL_AudioSpec spec;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (SDL_LoadWAV((Dir + "/" + name).c_str(), &spec, &data, &len) == nullptr) {
    ADD_FAILURE() << name << ": " << SDL_GetError();
    return d;
  }
  EXPECT_EQ(spec.format, AUDIO_S16LSB) << name;
  EXPECT_EQ(spec.channels, 1) << name;
  d.Rate = spec.freq;
  d.Samples.assign(reinterpret_cast<const int16_t*>(data), reinterpret_cast<const int16_t*>(data) + len / 2);
  SDL_FreeWAV(data);
  return d;
}

TDecoded LoadOgg(const std::string& name) {
  TDecoded d;
  OggVorbis_File vf;
  if (ov_fopen((Dir + "/" + name).c_str(), &vf) != 0) {
    ADD_FAILURE() << name << ": not an Ogg Vorbis file";
    return d;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  EXPECT_EQ(info->channels, 1) << name;
  d.Rate = static_cast<int>(info->rate);
  char buf[8192];
  int section = 0;
  for (long got; (got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0;) {
    const auto* s = reinterpret_cast<const int16_t*>(buf);
    d.Samples.insert(d.Samples.end(), s, s + got / 2);
  }
  EXPECT_EQ(static_cast<ogg_int64_t>(d.Samples.size()), ov_pcm_total(&vf, -1)) << name << ": decoded whole";
  ov_clear(&vf);
  return d;
}

double Peak(const TDecoded& d) {
  int m = 0;
  for (int16_t s : d.Samples) m = std::max(m, std::abs(static_cast<int>(s)));
  return m / Full;
}

// The loudest stretch of `seconds`, as RMS of full scale.
double LoudestRms(const TDecoded& d, double seconds) {
  const size_t w = std::min(d.Samples.size(), static_cast<size_t>(seconds * d.Rate));
  double sum = 0, best = 0;
  for (size_t i = 0; i < d.Samples.size(); ++i) {
    sum += static_cast<double>(d.Samples[i]) * d.Samples[i];
    if (i >= w) sum -= static_cast<double>(d.Samples[i - w]) * d.Samples[i - w];
    if (i + 1 >= w) best = std::max(best, sum);
  }
  return w > 0 ? std::sqrt(best / static_cast<double>(w)) / Full : 0;
}

// No clipping, and silence at both ends.
void ExpectClean(const TDecoded& d, const std::string& name, double edge) {
  ASSERT_FALSE(d.Samples.empty()) << name;
  EXPECT_LT(Peak(d), 0.98) << name << " clips";
  EXPECT_LT(std::abs(d.Samples.front()) / Full, edge) << name << " starts with a click";
  EXPECT_LT(std::abs(d.Samples.back()) / Full, edge) << name << " ends with a click";
}

TEST(Sounds, EveryEffectIsShortCleanAndHeardBesideTheExplosion) {
  const TDecoded bang = LoadWav(SoundCueFiles[0].File);
  const double bangLoudness = LoudestRms(bang, 0.05);
  for (const TSoundCueFile& f : SoundCueFiles) {
    const TDecoded d = LoadWav(f.File);
    ExpectClean(d, f.File, 0.01);
    EXPECT_GT(d.Seconds(), 0.02) << f.File;
    EXPECT_LT(d.Seconds(), 3.0) << f.File << " is not short";
    // Within 20 dB of the explosion at its loudest.
    EXPECT_GT(LoudestRms(d, 0.02), bangLoudness / 10) << f.File << " is drowned by the explosion";
  }
}

TEST(Sounds, TenDifferentEffectsAtOnceStayUnderFullScale) {
  // The ten loudest of them, all starting in the same sample: the worst a frame can do,
  // since the same sound twice in a frame starts once.
  std::vector<TDecoded> all;
  for (size_t c = 1; c < SoundCueFiles.size(); ++c) all.push_back(LoadWav(SoundCueFiles[c].File));
  std::sort(all.begin(), all.end(), [](const TDecoded& a, const TDecoded& b) { return Peak(a) > Peak(b); });
  ASSERT_GE(all.size(), 10u);
  std::vector<int> sum;
  for (size_t k = 0; k < 10; ++k) {
    if (sum.size() < all[k].Samples.size()) sum.resize(all[k].Samples.size(), 0);
    for (size_t i = 0; i < all[k].Samples.size(); ++i) sum[i] += all[k].Samples[i];
  }
  int peak = 0;
  for (int v : sum) peak = std::max(peak, std::abs(v));
  EXPECT_LT(peak, 32767);
}

TEST(Sounds, ThemesAreCleanLoopsOfMoreThanAMinute) {
  std::vector<double> seconds;
  for (const char* name : MusicFiles) {
    const TDecoded d = LoadOgg(name);
    ExpectClean(d, name, 0.02);
    EXPECT_GE(d.Seconds(), 60.0) << name;
    EXPECT_GT(LoudestRms(d, 1.0), 0.05) << name << " is too quiet to hear";
    // The join: the last samples lead into the first without a step.
    if (d.Samples.size() > 2) {
      EXPECT_LT(std::abs(d.Samples.back() - d.Samples.front()) / Full, 0.02) << name;
    }
    seconds.push_back(d.Seconds());
  }
  // The fast battle theme is the same score at 170 beats a minute against 140.
  ASSERT_EQ(seconds.size(), 3u);
  EXPECT_NEAR(seconds[2] / seconds[1], 140.0 / 170.0, 0.005);
}

}  // namespace
