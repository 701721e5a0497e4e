// Sprites kept as text grids: a palette maps one character to a colour, and
// each sprite is a block of equally long rows of those characters.
//
//   # comment
//   palette
//   . key
//   K 2a2430
//   end
//   sprite name
//   ..KK..
//   .KWWK.
//   end
//
// A later palette block adds to or overrides the earlier entries. Inside a
// palette, '#' may name a colour ('# ffffff'); other lines starting with '#'
// are comments there too.
#pragma once

#include <map>
#include <string>

#include "Image.h"

using SpriteSet = std::map<std::string, Image>;

// Throws std::runtime_error naming the file and line of the first mistake.
SpriteSet ParseSprites(const std::string& text, const std::string& fileName);
SpriteSet LoadSprites(const std::string& path);
// All *.txt files in a directory; a name defined twice is an error.
SpriteSet LoadSpriteDir(const std::string& dir);
// Looks a sprite up, throwing with its name when it is missing.
const Image& Sprite(const SpriteSet& set, const std::string& name);
