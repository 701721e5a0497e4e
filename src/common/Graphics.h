// The form's drawing device and the game's textures, shared by every scene.
#pragma once

#include <array>

#include "platform/Device.h"

extern TDevice* DX;

extern TTexture* TexField;  // test.bmp
extern TTexture* TexItem;   // item.bmp
extern TTexture* TexBomb;   // zindrel.bmp
extern TTexture* TexFace;   // face.bmp
extern TTexture* TexBody;   // body.bmp
extern TTexture* TexLogo;   // logo.bmp
extern std::array<TTexture*, 6> TexFloor;  // floor00 .. floor12

// Points the texture names at twelve textures in load order: test, item, zindrel, face,
// body, logo, then floor00 .. floor12.
void UseTextures(std::array<TTexture, 12>& textures);

// The device state every drawing routine assumes, set once after the textures load.
void SetInitialDeviceState(TDevice& device);
