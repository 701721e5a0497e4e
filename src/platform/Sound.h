// The sound output: effects mixed on channels of their own (several at once), one
// music stream decoded as it plays, and a volume for each of the two groups. Without an
// audio device every operation does nothing and the game runs silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

class TSoundMixer {
 public:
  static constexpr int Channels = 16;  // effects that can sound at once
  static constexpr int MaxVolume = 10;

  TSoundMixer() = default;
  TSoundMixer(const TSoundMixer&) = delete;
  TSoundMixer& operator=(const TSoundMixer&) = delete;
  ~TSoundMixer();

  // Opens the audio output; false (with Error()) when there is none.
  bool Open();
  // Releases every effect and piece of music and closes the output.
  void Close();
  bool IsOpen() const { return Opened; }

  // Loads a WAV file as effect `id` (ids from 0, one per file); false with Error().
  bool LoadEffect(int id, const std::string& path);
  // Opens an Ogg Vorbis file as piece `id` of music, decoded while it plays.
  bool LoadMusic(int id, const std::string& path);
  bool HasEffect(int id) const;
  bool HasMusic(int id) const;

  // Plays effect `id` once on a free channel (the oldest one when all sound).
  void PlayEffect(int id);
  // Stops the copies of effect `id` still sounding, then plays it once from the start.
  void RestartEffect(int id);
  // Loops piece `id` from its start; nothing when it already plays.
  void PlayMusic(int id);
  // Loops piece `id` from `fraction` (0..1) of its length: the same point of a piece
  // played at another tempo.
  void SwitchMusic(int id, double fraction);
  // How far (0..1) the music playing is through its loop; 0 with none.
  double MusicFraction() const;
  int MusicPlaying() const { return CurrentMusic; }
  void StopMusic();

  // 0..MaxVolume each; Muted silences both and keeps them.
  void SetVolumes(int music, int effects);
  void SetMuted(bool muted);

  const std::string& Error() const { return LastError; }

 private:
  void ApplyVolumes();

  bool Opened = false;
  std::vector<Mix_Chunk*> Effects;
  std::vector<_Mix_Music*> Music;
  std::vector<double> MusicSeconds;
  int CurrentMusic = -1;
  int MusicVolume = MaxVolume;
  int EffectVolume = MaxVolume;
  bool Muted = false;
  std::string LastError;
};
