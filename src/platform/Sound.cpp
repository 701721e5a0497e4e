/*
 * Keeps loaded sounds in tables indexed by id and plays them through SDL_mixer. Loading needs an
 * open device, so while it is closed the tables stay empty and the play calls find a null entry
 * and return. CurrentMusic ties the music calls together and is -1 when no piece is chosen.
 * Volumes and muting are stored apart from the device: they may be set before Open, which applies
 * them, and they outlast Close.
 */
#include "platform/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>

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

// Multiplies before dividing to keep the steps in integer arithmetic: with MIX_MAX_VOLUME at 128,
// 7 gives 7 * 128 / 10 = 89, where dividing first would give 0.
int ToMixVolume(int v) { return std::clamp(v, 0, TSoundMixer::MaxVolume) * MIX_MAX_VOLUME / TSoundMixer::MaxVolume; }

// An id outside the table gives null, including the -1 of CurrentMusic, so callers need to test
// just the result.
template <typename T>
T* At(const std::vector<T*>& v, int id) {
  return id >= 0 && static_cast<size_t>(id) < v.size() ? v[static_cast<size_t>(id)] : nullptr;
}

// Needs id >= 0, which both loaders check, as a negative one would become a huge size_t. An old
// entry is overwritten, not freed: the loaders free it first.
template <typename T>
void Put(std::vector<T*>& v, int id, T* item) {
  if (static_cast<size_t>(id) >= v.size()) v.resize(static_cast<size_t>(id) + 1, nullptr);
  v[static_cast<size_t>(id)] = item;
}

}  // namespace

TSoundMixer::~TSoundMixer() { Close(); }

bool TSoundMixer::Open() {
  if (Opened) return true;
  const TQuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LastError = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    LastError = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(Channels);
  // Set before ApplyVolumes, which does nothing while Opened is false.
  Opened = true;
  ApplyVolumes();
  return true;
}

void TSoundMixer::Close() {
  if (!Opened) return;
  // Playback stops first, then the sounds are freed, and the device closes last, since SDL_mixer
  // must still be open to free them.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (Mix_Music* m : Music) {
    if (m != nullptr) Mix_FreeMusic(m);
  }
  for (Mix_Chunk* c : Effects) {
    if (c != nullptr) Mix_FreeChunk(c);
  }
  Music.clear();
  MusicSeconds.clear();
  Effects.clear();
  CurrentMusic = -1;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Opened = false;
}

bool TSoundMixer::LoadEffect(int id, const std::string& path) {
  if (!Opened || id < 0) return false;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (chunk == nullptr) {
    LastError = Mix_GetError();
    return false;
  }
  // The old chunk goes only once the new one has loaded, so a failed load leaves the id as it was.
  if (Mix_Chunk* old = At(Effects, id)) Mix_FreeChunk(old);
  Put(Effects, id, chunk);
  return true;
}

bool TSoundMixer::LoadMusic(int id, const std::string& path) {
  if (!Opened || id < 0) return false;
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (music == nullptr) {
    LastError = Mix_GetError();
    return false;
  }
  if (Mix_Music* old = At(Music, id)) Mix_FreeMusic(old);
  Put(Music, id, music);
  // MusicSeconds grows to cover each id in Music, so SwitchMusic and MusicFraction can index it
  // unchecked once At has found the piece.
  if (static_cast<size_t>(id) >= MusicSeconds.size()) MusicSeconds.resize(static_cast<size_t>(id) + 1, 0.0);
  MusicSeconds[static_cast<size_t>(id)] = Mix_MusicDuration(music);
  return true;
}

bool TSoundMixer::HasEffect(int id) const { return At(Effects, id) != nullptr; }
bool TSoundMixer::HasMusic(int id) const { return At(Music, id) != nullptr; }

void TSoundMixer::PlayEffect(int id) {
  Mix_Chunk* chunk = At(Effects, id);
  if (chunk == nullptr) return;
  if (Mix_PlayChannel(-1, chunk, 0) >= 0) return;
  // Every channel sounds: the one playing longest gives way.
  const int oldest = Mix_GroupOldest(-1);
  if (oldest >= 0) Mix_PlayChannel(oldest, chunk, 0);
}

void TSoundMixer::RestartEffect(int id) {
  Mix_Chunk* chunk = At(Effects, id);
  if (chunk == nullptr) return;
  for (int c = 0; c < Channels; ++c) {
    // SDL_mixer remembers a channel's last chunk after it ends, so the playing test is needed
    // beside the comparison.
    if (Mix_Playing(c) != 0 && Mix_GetChunk(c) == chunk) Mix_HaltChannel(c);
  }
  PlayEffect(id);
}

void TSoundMixer::PlayMusic(int id) {
  if (id == CurrentMusic && Mix_PlayingMusic() != 0) return;
  Mix_Music* music = At(Music, id);
  if (music == nullptr) return;
  if (Mix_PlayMusic(music, -1) == 0) CurrentMusic = id;
}

void TSoundMixer::SwitchMusic(int id, double fraction) {
  Mix_Music* music = At(Music, id);
  if (music == nullptr) return;
  // A quarter of the way through, a 120 second piece is at 30 and an 80 second one starts at 20.
  // Read MusicFraction before the switch, as it measures the piece in CurrentMusic.
  const double seconds = MusicSeconds[static_cast<size_t>(id)] * std::clamp(fraction, 0.0, 1.0);
  // A few milliseconds of fade hide the step between the two waves at the join.
  if (Mix_FadeInMusicPos(music, -1, 20, seconds) == 0) CurrentMusic = id;
}

double TSoundMixer::MusicFraction() const {
  Mix_Music* music = At(Music, CurrentMusic);
  if (music == nullptr || Mix_PlayingMusic() == 0) return 0;
  const double length = MusicSeconds[static_cast<size_t>(CurrentMusic)];
  // SDL_mixer gives -1 for a length it cannot tell; the test also keeps a zero out of the division
  // below.
  if (length <= 0) return 0;
  const double at = Mix_GetMusicPosition(music);
  return at < 0 ? 0 : std::clamp(at / length, 0.0, 1.0);
}

void TSoundMixer::StopMusic() {
  if (!Opened) return;
  Mix_HaltMusic();
  CurrentMusic = -1;
}

void TSoundMixer::SetVolumes(int music, int effects) {
  MusicVolume = std::clamp(music, 0, MaxVolume);
  EffectVolume = std::clamp(effects, 0, MaxVolume);
  ApplyVolumes();
}

void TSoundMixer::SetMuted(bool muted) {
  Muted = muted;
  ApplyVolumes();
}

void TSoundMixer::ApplyVolumes() {
  if (!Opened) return;
  Mix_VolumeMusic(Muted ? 0 : ToMixVolume(MusicVolume));
  Mix_Volume(-1, Muted ? 0 : ToMixVolume(EffectVolume));
}
