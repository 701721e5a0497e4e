#include "platform/Sound.h"

#include <SDL.h>

#include <dlfcn.h>

#include <cstring>

namespace {

// ALSA writes its own complaints to stderr (seven lines or more on a machine without
// a sound card) while SDL looks for an output. They are kept quiet while the device is
// opened; SDL's own error says what went wrong. ALSA is reached through the copy SDL
// loads, if any, so the program does not depend on it.
class TQuietAlsa {
 public:
  TQuietAlsa() {
    Library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (Library == nullptr) return;
    SetHandler = reinterpret_cast<TSetHandler>(dlsym(Library, "snd_lib_error_set_handler"));
    if (SetHandler != nullptr) SetHandler(&Silent);
  }
  ~TQuietAlsa() {
    if (SetHandler != nullptr) SetHandler(nullptr);  // ALSA's own handler again
    if (Library != nullptr) dlclose(Library);
  }
  TQuietAlsa(const TQuietAlsa&) = delete;
  TQuietAlsa& operator=(const TQuietAlsa&) = delete;

 private:
  using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using TSetHandler = int (*)(THandler);
  static void Silent(const char*, int, const char*, int, const char*, ...) {}
  void* Library = nullptr;
  TSetHandler SetHandler = nullptr;
};

}  // namespace

TSoundChannel::~TSoundChannel() {
  if (Device != 0) SDL_CloseAudioDevice(Device);
}

bool TSoundChannel::OpenDevice() {
  const TQuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LastError = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = [](void* self, Uint8* stream, int len) { Mix(self, stream, len); };
  want.userdata = this;
  SDL_AudioSpec have{};
  Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (Device == 0) {
    LastError = SDL_GetError();
    return false;
  }
  Freq = have.freq;
  Format = have.format;
  Channels = have.channels;
  SDL_PauseAudioDevice(Device, 0);
  return true;
}

bool TSoundChannel::LoadWave(const std::string& path) {
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (SDL_LoadWAV(path.c_str(), &spec, &buf, &len) == nullptr) {
    LastError = SDL_GetError();
    return false;
  }
  std::vector<uint8_t> converted;
  if (Device != 0) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, Format, Channels, Freq) < 0) {
      LastError = SDL_GetError();
      SDL_FreeWAV(buf);
      return false;
    }
    converted.resize(static_cast<size_t>(len) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(converted.data(), buf, len);
    cvt.len = static_cast<int>(len);
    cvt.buf = converted.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
      LastError = SDL_GetError();
      SDL_FreeWAV(buf);
      return false;
    }
    converted.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len);
  } else {
    converted.assign(buf, buf + len);
  }
  SDL_FreeWAV(buf);
  if (Device != 0) SDL_LockAudioDevice(Device);
  Samples = std::move(converted);
  Position = 0;
  Playing = false;
  if (Device != 0) SDL_UnlockAudioDevice(Device);
  return true;
}

void TSoundChannel::ReleaseWave() {
  if (Device != 0) SDL_LockAudioDevice(Device);
  Samples.clear();
  Samples.shrink_to_fit();
  Playing = false;
  Position = 0;
  if (Device != 0) SDL_UnlockAudioDevice(Device);
}

void TSoundChannel::Stop() {
  if (Device == 0) return;
  SDL_LockAudioDevice(Device);
  Playing = false;
  SDL_UnlockAudioDevice(Device);
}

void TSoundChannel::Rewind() {
  if (Device == 0) return;
  SDL_LockAudioDevice(Device);
  Position = 0;
  SDL_UnlockAudioDevice(Device);
}

void TSoundChannel::Play() {
  if (Device == 0) return;
  SDL_LockAudioDevice(Device);
  Playing = !Samples.empty();
  SDL_UnlockAudioDevice(Device);
}

void TSoundChannel::Mix(void* self, uint8_t* stream, int len) {
  auto* ch = static_cast<TSoundChannel*>(self);
  std::memset(stream, 0, static_cast<size_t>(len));
  if (!ch->Playing) return;
  const size_t left = ch->Samples.size() - ch->Position;
  const size_t n = left < static_cast<size_t>(len) ? left : static_cast<size_t>(len);
  std::memcpy(stream, ch->Samples.data() + ch->Position, n);
  ch->Position += n;
  if (ch->Position >= ch->Samples.size()) ch->Playing = false;
}
