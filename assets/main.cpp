// make_assets SPRITE_DIR OUT_DIR [SHEET.png [ICON_DIR]]
// Writes the game's twelve bitmaps, bomb.wav, the other sounds and the music into
// OUT_DIR and, when asked,
// a contact sheet of everything for looking the art over and the desktop icons
// (ICON_DIR/kerblam-SIZE.png).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "Generator.h"
#include "platform/Png.h"

// Exits with 2 for a wrong number of arguments, 1 when loading, drawing or writing fails, and 0
// when all the requested files were written.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s SPRITE_DIR OUT_DIR [SHEET.png [ICON_DIR]]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[2];
  try {
    // Loaded before the output directory is created, so a mistake in a sprite file stops the run
    // with nothing written.
    const SpriteSet sprites = LoadSpriteDir(argv[1]);
    std::filesystem::create_directories(out);
    AssetPictures a;
    // One arena picture feeds both the floor pieces and the field texture.
    const Image arena = MakeArenaFloor();
    a.floor = SplitArenaFloor(arena);
    a.field = MakeFieldTexture(arena);
    a.item = MakeItemTexture();
    a.bomb = MakeBombTexture();
    a.face = MakeFaceTexture(sprites);
    a.body = MakeBodyTexture(sprites);
    a.logo = MakeLogoTexture(sprites);

    // The entries point into a, which must outlive the table. Floor names hold row and column,
    // with index 3 * row + column: floor12 is 3 + 2 = 5.
    const std::pair<const char*, const Image*> files[] = {
        {"test.bmp", &a.field},       {"item.bmp", &a.item},        {"zindrel.bmp", &a.bomb},
        {"face.bmp", &a.face},        {"body.bmp", &a.body},        {"logo.bmp", &a.logo},
        {"floor00.bmp", &a.floor[0]}, {"floor01.bmp", &a.floor[1]}, {"floor02.bmp", &a.floor[2]},
        {"floor10.bmp", &a.floor[3]}, {"floor11.bmp", &a.floor[4]}, {"floor12.bmp", &a.floor[5]},
    };
    bool ok = true;
    // The write stands before '&& ok' so that one failure does not skip the remaining files; the
    // loops below do the same.
    for (const auto& [name, img] : files) ok = WriteBmp(out + "/" + name, *img) && ok;
    // The counter serves both as index into the file table and as the cue value, so the two must
    // stay in the same order. The music loop relies on the same match.
    for (int c = 0; c < SoundCueCount; ++c) {
      const std::string path = out + "/" + SoundCueFiles[static_cast<size_t>(c)].File;
      ok = WriteWav(path, MakeCueSound(static_cast<TSoundCue>(c)), SoundRate) && ok;
    }
    for (int m = 0; m < MusicPieceCount; ++m) {
      const std::string path = out + "/" + MusicFiles[static_cast<size_t>(m)];
      ok = WriteOgg(path, MakeMusic(static_cast<TMusicPiece>(m)), MusicRate) && ok;
    }
    if (argc >= 4) ok = WritePng(argv[3], MakeContactSheet(a)) && ok;
    if (argc == 5) {
      const std::string icons = argv[4];
      std::filesystem::create_directories(icons);
      // Made once and used for all the icon sizes.
      const Image picture = MakeIconPicture();
      for (int size : IconSizes) {
        const std::vector<uint32_t> argb = MakeIcon(picture, size);
        const std::string path = icons + "/kerblam-" + std::to_string(size) + ".png";
        ok = WritePng(path, argb.data(), size, size, true) && ok;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "make_assets: cannot write into %s\n", out.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    // An exception, unlike a failed write, abandons the files still to come.
    std::fprintf(stderr, "make_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
