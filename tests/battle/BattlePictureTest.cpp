// The layering of the battle picture, read back pixel by pixel. Every texture is one
// flat colour and the character textures are white, so a character's pixels carry its
// own tint and each pixel tells which layer was drawn last there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "battle/BattlePicture.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "common/Graphics.h"
#include "common/PlayerQuads.h"
#include "common/Quad.h"
#include "types/GameState.h"

namespace {

constexpr uint32_t FloorRgb = 0x404040;
constexpr uint32_t FieldRgb = 0xC00000;  // blocks and shadows
constexpr uint32_t ItemRgb = 0x00C000;
constexpr uint32_t BombRgb = 0x0000C0;
constexpr uint32_t WhiteRgb = 0xFFFFFF;  // body and face: an untinted character is white
constexpr uint32_t Tint0 = 0xFFFFFF00u;
constexpr uint32_t Tint1 = 0xFF00FFFFu;

class BattlePictureTest : public ::testing::Test {
 protected:
  TDevice Device;
  TTexture Floor, Field, Item, Bomb, Body, Face, Logo;

  void SetUp() override {
    Fill(Floor, FloorRgb);
    Fill(Field, FieldRgb);
    Fill(Item, ItemRgb);
    Fill(Bomb, BombRgb);
    Fill(Body, WhiteRgb);
    Fill(Face, WhiteRgb);
    DX = &Device;
    TexField = &Field;
    TexItem = &Item;
    TexBomb = &Bomb;
    TexBody = &Body;
    TexFace = &Face;
    TexLogo = &Logo;
    TexFloor.fill(&Floor);
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 3; ++col) {
        SetRectQuad(FloorQuads[3 * row + col], 256.0f * col, 256.0f * row, 256.0f * col + 256, 256.0f * row + 256, 0,
                    0, 255, 255, 0xFFFFFFFFu);
      }
    }
    SetInitialDeviceState(Device);
    ClearField();
    ResetPlayers();
    ClearBombsAndBlasts();
    for (TItemCell& c : ItemCells) c.Kind = ikNone;
    BuildFieldQuads();
  }
  void TearDown() override {
    DX = nullptr;
    TexField = TexItem = TexBomb = TexBody = TexFace = TexLogo = nullptr;
    TexFloor.fill(nullptr);
  }

  static void Fill(TTexture& t, uint32_t rgb) { std::fill(t.Pixels(), t.Pixels() + TTexture::Size * TTexture::Size, rgb); }

  // A character at pixel (x, y) with its looks placed there.
  static TPlayer& Put(int slot, int x, int y, uint8_t state, uint32_t tint) {
    static constexpr uint8_t name[NameBytes] = {'c'};
    SpawnPlayer(static_cast<uint8_t>(slot), name, 0, tint);
    TPlayer& p = Players[slot];
    p.X = x;
    p.Y = y;
    p.State = state;
    UpdatePlayerQuads(p);
    ApplyPlayerColour(p);
    return p;
  }

  uint32_t Draw(int x, int y) {
    Device.Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
    Device.BeginScene();
    DrawBattleField();
    Device.EndScene();
    return Rgb(x, y);
  }
  uint32_t Rgb(int x, int y) const { return Device.Pixel(x, y) & 0xFFFFFFu; }
};

// Cell (5, 5) is floor with floor all round it; its centre is (176, 176). The body
// spans y 148..180, the shadow 156..188: (176, 170) shows the body, (176, 184) only
// the shadow.
TEST_F(BattlePictureTest, EachStateShowsItsCharacterAndShadowOrNothing) {
  struct Case {
    uint8_t State;
    uint8_t Counter;
    uint32_t Body;    // what shows where the body is
    uint32_t Shadow;  // what shows below it
  };
  const Case cases[] = {
      {psEmpty, 0, FloorRgb, FloorRgb},
      {psSitOut, 0, FloorRgb, FloorRgb},
      {psOut, 0, FloorRgb, FloorRgb},
      {psGhost, 0, WhiteRgb, FloorRgb},  // untinted, no shadow
      {psPlaying, 0, Tint0 & 0xFFFFFFu, FieldRgb},
      // A dying character blinks: shown when Counter mod 15 is 7 or more, never a shadow.
      {psDying, 0, FloorRgb, FloorRgb},
      {psDying, 6, FloorRgb, FloorRgb},
      {psDying, 7, Tint0 & 0xFFFFFFu, FloorRgb},
      {psDying, 14, Tint0 & 0xFFFFFFu, FloorRgb},
      {psDying, 15, FloorRgb, FloorRgb},
      {psDying, 21, FloorRgb, FloorRgb},
      {psDying, 22, Tint0 & 0xFFFFFFu, FloorRgb},
      {psDying, 44, Tint0 & 0xFFFFFFu, FloorRgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int{c.State} << " counter " << int{c.Counter});
    Put(0, 176, 176, c.State, Tint0).Counter = c.Counter;
    EXPECT_EQ(Draw(176, 170), c.Body);
    EXPECT_EQ(Rgb(176, 184), c.Shadow);
  }
}

// A character's feet decide its pass: one standing on the centre of the bottom row of
// cells (row 13, y 432) is drawn in the pass of row 14, so it covers a character of a
// higher slot whose feet are still in row 13.
TEST_F(BattlePictureTest, CharacterOnTheBottomRowIsDrawnInTheLastPass) {
  struct Case {
    int LowSlotY, HighSlotY;
    uint32_t Shown;
  };
  const Case cases[] = {
      {432, 420, Tint0 & 0xFFFFFFu},  // slot 0 in pass 14 covers slot 1 in pass 13
      {420, 432, Tint1 & 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot 0 at y " << c.LowSlotY << ", slot 1 at y " << c.HighSlotY);
    Put(0, 9 * 32 + 16, c.LowSlotY, psPlaying, Tint0);
    Put(1, 9 * 32 + 16, c.HighSlotY, psPlaying, Tint1);
    EXPECT_EQ(Draw(9 * 32 + 16, 410), c.Shown);
  }
}

// A character 30 pixels into its cell has its feet in the row below: it is drawn after
// that row's bomb, whose top its body overlaps.
TEST_F(BattlePictureTest, CharacterCoversTheBombOfTheRowItsFeetAreIn) {
  PlaceBomb(1, 5, 6, 0, 2);
  Put(0, 176, 5 * 32 + 30, psPlaying, Tint0);
  EXPECT_EQ(Draw(176, 6 * 32 + 1), Tint0 & 0xFFFFFFu);
  EXPECT_EQ(Rgb(176, 6 * 32 + 8), BombRgb);  // below the body the bomb shows
}

TEST_F(BattlePictureTest, ItemShowsOnlyOnBareFloor) {
  struct Case {
    uint8_t Tile;
    uint32_t Shown;
  };
  const Case cases[] = {
      {tiFloor, ItemRgb},
      {tiSoftBlock, FieldRgb},
      {tiBurnFirst, FieldRgb},
      {tiBurnLast, FieldRgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << int{c.Tile});
    ClearField();
    ItemCells[CellIndex(5, 5)].Kind = ikFireUp;
    FieldMap[CellIndex(5, 5)] = c.Tile == tiFloor ? tiFloor : tiSoftBlock;
    BuildFieldQuads();
    FieldMap[CellIndex(5, 5)] = c.Tile;  // a burning block keeps the block's quad
    EXPECT_EQ(Draw(176, 176), c.Shown);
  }
}

}  // namespace
