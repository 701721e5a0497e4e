// The builders of the game's pictures, sounds and music. Each returns a finished
// picture; main.cpp writes them out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"
#include "SpriteFile.h"
#include "types/SoundCues.h"

inline constexpr int TextureSize = 256;
inline constexpr int Cell = 32;
// The arena floor is 2 rows by 3 columns of textures; the field covers its
// first 19 x 15 cells.
inline constexpr int ArenaW = 768, ArenaH = 512;
inline constexpr int FieldCols = 19, FieldRows = 15;

Image MakeArenaFloor();
std::array<Image, 6> SplitArenaFloor(const Image& arena);  // floor00, 01, 02, 10, 11, 12
Image MakeFieldTexture(const Image& arena);                // test.bmp
Image MakeItemTexture();                                   // item.bmp
Image MakeBombTexture();                                   // zindrel.bmp
Image MakeFaceTexture(const SpriteSet& sprites);           // face.bmp
Image MakeBodyTexture(const SpriteSet& sprites);           // body.bmp
Image MakeLogoTexture(const SpriteSet& sprites);           // logo.bmp

// The desktop icon's picture, 32 by 32 with the colour key around it.
Image MakeIconPicture();
// The icon at `size` pixels (no smaller than the picture) as 0xAARRGGBB rows, the key
// made transparent.
std::vector<uint32_t> MakeIcon(const Image& picture, int size);
inline constexpr int IconSizes[] = {32, 48, 64, 128, 256};

inline constexpr int SoundRate = 22050;
std::vector<int16_t> MakeExplosionSound();
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate);
// The peak of every sound but the explosion, of full scale: heard beside it, and ten
// different ones starting together still add up to less than full scale (the same
// sound twice in one frame starts once).
inline constexpr double EffectPeak = 0.15;
// The sound of `cue` (the explosion's too), mono at SoundRate.
std::vector<int16_t> MakeCueSound(TSoundCue cue);

// The themes, mono at MusicRate; the battle theme at two tempi of the same score.
inline constexpr int MusicRate = 44100;
inline constexpr double MusicPeak = 0.5;
inline constexpr double BattleTempo = 140, BattleFastTempo = 170;
std::vector<int16_t> MakeMusic(TMusicPiece piece);
bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int rate);

struct AssetPictures {
  Image field, item, bomb, face, body, logo;
  std::array<Image, 6> floor;
};
// Every picture at 2x over a checkerboard, and a battle scene put together
// from the pieces the way the game layers them.
Image MakeContactSheet(const AssetPictures& a);
