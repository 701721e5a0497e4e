// One sound channel holding one wave: stop, rewind, play once. Without an audio
// device every operation does nothing and the game runs silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSoundChannel {
 public:
  TSoundChannel() = default;
  TSoundChannel(const TSoundChannel&) = delete;
  TSoundChannel& operator=(const TSoundChannel&) = delete;
  ~TSoundChannel();

  // Opens the audio output; false (with Error()) when there is none.
  bool OpenDevice();
  // Loads a WAV file as the channel's wave, converted to the output format.
  bool LoadWave(const std::string& path);
  void ReleaseWave();
  void Stop();
  void Rewind();
  void Play();
  bool HasDevice() const { return Device != 0; }
  bool HasWave() const { return !Samples.empty(); }
  const std::string& Error() const { return LastError; }

 private:
  static void Mix(void* self, uint8_t* stream, int len);

  uint32_t Device = 0;
  int Freq = 0;
  uint16_t Format = 0;
  uint8_t Channels = 0;
  std::vector<uint8_t> Samples;
  size_t Position = 0;
  bool Playing = false;
  std::string LastError;
};
