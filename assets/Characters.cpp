// face.bmp and body.bmp, assembled from the character sprites. Facing right
// is facing left mirrored unless a sprite of its own is given.
#include <stdexcept>

#include "Generator.h"

namespace {

const char* const Facings[4] = {"up", "down", "left", "right"};
const char* const BodyTypes[4] = {"mona", "morar", "giko", "onigiri"};

// The sprite for `base_facing`, or the mirrored left-facing one for right.
Image Facing(const SpriteSet& s, const std::string& base, int facing) {
  const std::string name = base + "_" + Facings[facing];
  if (facing == 3 && !s.count(name)) return Sprite(s, base + "_left").MirrorX();
  return Sprite(s, name);
}

void PlaceInCell(Image& tex, const Image& sprite, int cellX, int cellY, const std::string& what) {
  if (sprite.W() != Cell || sprite.H() > Cell) throw std::runtime_error(what + " must be 32 wide and at most 32 high");
  tex.Paste(sprite, cellX, cellY);
}

}  // namespace

Image MakeFaceTexture(const SpriteSet& s) {
  Image t(TextureSize, TextureSize);
  // Heads sit at the top of their cells: the lower rows overlap the body.
  for (int type = 0; type < 4; ++type)
    for (int f = 0; f < 4; ++f) {
      const std::string base = std::string("face_") + BodyTypes[type];
      PlaceInCell(t, Facing(s, base, f), type * Cell, f * Cell, base);
    }
  return t;
}

Image MakeBodyTexture(const SpriteSet& s) {
  Image t(TextureSize, TextureSize);
  for (int f = 0; f < 4; ++f)
    for (int frame = 0; frame < 3; ++frame) {
      const std::string base = "body_" + std::to_string(frame);
      Image img;
      // Walking towards or away from the viewer, the second step is the
      // first one mirrored.
      if (frame == 2 && f < 2 && !s.count(base + "_" + Facings[f]))
        img = Sprite(s, std::string("body_1_") + Facings[f]).MirrorX();
      else
        img = Facing(s, base, f);
      // Bodies stand on the bottom of their cells.
      PlaceInCell(t, img, frame * Cell, f * Cell + Cell - img.H(), base);
    }
  const Image& ghost = Sprite(s, "ghost");
  if (ghost.W() != Cell || ghost.H() > 64) throw std::runtime_error("ghost must be 32 wide and at most 64 high");
  t.Paste(ghost, 0, TextureSize - ghost.H());
  return t;
}
