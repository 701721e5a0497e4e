// The mixer on SDL's dummy audio driver: it opens, takes the game's effects and music,
// sounds several effects at once, restarts one, switches a piece at the same point of
// its loop, and takes volumes; a driver that is not there fails with a reason.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Sound.h"

namespace {

const std::string Bin = KERBLAM_BIN_DIR;

int Sounding() { return Mix_Playing(-1); }

TEST(SoundMixer, PlaysEffectsTogetherAndStreamsMusic) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TSoundMixer m;
  ASSERT_TRUE(m.Open()) << m.Error();
  EXPECT_TRUE(m.IsOpen());
  ASSERT_TRUE(m.LoadEffect(0, Bin + "/bomb.wav")) << m.Error();
  ASSERT_TRUE(m.LoadEffect(3, Bin + "/crown.wav")) << m.Error();
  EXPECT_FALSE(m.HasEffect(1));
  EXPECT_FALSE(m.LoadEffect(1, Bin + "/no-such.wav"));
  EXPECT_FALSE(m.Error().empty());
  m.PlayEffect(1);  // none loaded there: nothing
  EXPECT_EQ(Sounding(), 0);

  m.PlayEffect(3);
  m.PlayEffect(3);
  m.PlayEffect(0);
  EXPECT_EQ(Sounding(), 3) << "several at once, the same one twice included";
  m.RestartEffect(0);
  EXPECT_EQ(Sounding(), 3) << "the explosion starts again instead of doubling";
  for (int i = 0; i < TSoundMixer::Channels + 4; ++i) m.PlayEffect(3);
  EXPECT_EQ(Sounding(), TSoundMixer::Channels) << "the oldest gives way when all sound";

  ASSERT_TRUE(m.LoadMusic(1, Bin + "/battle.ogg")) << m.Error();
  ASSERT_TRUE(m.LoadMusic(2, Bin + "/battle_fast.ogg")) << m.Error();
  EXPECT_FALSE(m.LoadMusic(0, Bin + "/lay.wav.missing"));
  m.PlayMusic(1);
  EXPECT_EQ(m.MusicPlaying(), 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  m.SwitchMusic(2, 0.5);
  EXPECT_EQ(m.MusicPlaying(), 2);
  EXPECT_NEAR(m.MusicFraction(), 0.5, 0.05) << "the fast piece from the same point of the loop";

  m.SetVolumes(5, 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
  EXPECT_EQ(Mix_Volume(0, -1), 0);
  m.SetMuted(true);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  m.SetMuted(false);
  m.SetVolumes(12, 10);  // beyond the top: the top
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
  EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);

  m.Close();
  EXPECT_FALSE(m.IsOpen());
  EXPECT_FALSE(m.HasMusic(1));
  m.PlayEffect(0);  // closed: nothing, no crash
  m.StopMusic();
}

TEST(SoundMixer, NoOutputIsAReasonNotACrash) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TSoundMixer m;
  EXPECT_FALSE(m.Open());
  EXPECT_FALSE(m.Error().empty());
  EXPECT_FALSE(m.LoadEffect(0, Bin + "/bomb.wav"));
  m.PlayEffect(0);
  m.PlayMusic(0);
  EXPECT_EQ(m.MusicPlaying(), -1);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
