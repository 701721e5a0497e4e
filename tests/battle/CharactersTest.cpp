/*
 * Checks how character slots are reset, spawned, restarted and drawn, and how the local player's
 * own record is filled. Spawning sets a slot's start cell, position, powers and first pictures;
 * UpdatePlayerQuads later moves the pictures to the position and picks the row of the facing, and
 * ApplyPlayerColour tints body and face. Restarting reuses the start cell and colour that the slot
 * already has. Most tests dirty a field first, to tell a value that was set from one that was
 * merely left alone.
 */
#include <algorithm>
#include <cstring>

#include "BattleFixture.h"
#include "common/PlayerQuads.h"

namespace {

using CharactersTest = BattleTest;

// Vertices run top left, top right, bottom left, bottom right, so V[0] and V[3] carry both corners
// of the texture rectangle.
void ExpectTexels(const TQuad& q, int uL, int vT, int uR, int vB) {
  EXPECT_EQ(q.V[0].tu, Texel(uL));
  EXPECT_EQ(q.V[0].tv, Texel(vT));
  EXPECT_EQ(q.V[1].tu, Texel(uR));
  EXPECT_EQ(q.V[2].tv, Texel(vB));
  EXPECT_EQ(q.V[3].tu, Texel(uR));
  EXPECT_EQ(q.V[3].tv, Texel(vB));
}
void ExpectDiffuse(const TQuad& q, uint32_t c) {
  for (const TQuadVertex& v : q.V) EXPECT_EQ(v.diffuse, c);
}

TEST_F(CharactersTest, ResetLeavesEmptySlotsWithShadows) {
  // Dirties one slot so that the reset has something to undo.
  Players[4].State = psPlaying;
  Players[4].X = 99;
  ResetPlayers();
  for (const TPlayer& p : Players) {
    EXPECT_EQ(p.State, psEmpty);
    EXPECT_EQ(p.X, 0);
    ExpectBox(p.ShadowQuad, {0, 0, 32, 32});
    ExpectTexels(p.ShadowQuad, 96, 0, 128, 32);
    ExpectDiffuse(p.ShadowQuad, 0xFFFFFFFFu);
    EXPECT_EQ(p.ShadowQuad.V[0].z, 0.5f);
    EXPECT_EQ(p.ShadowQuad.V[0].rhw, 0.2f);
  }
}

TEST_F(CharactersTest, SpawnOnStartCellOfEachSlot) {
  // Indexed by slot; a restart sends characters back to these same cells.
  const TCellPos cells[MaxPlayers] = {{1, 1}, {17, 13}, {17, 1}, {1, 13}, {9, 1},
                                      {9, 13}, {5, 5},   {13, 9}, {13, 5}, {5, 9}};
  uint8_t name[NameBytes];
  // Fills the whole array without a zero byte, so the comparison below fails if the copy stops
  // early or relies on a terminator.
  for (int i = 0; i < NameBytes; ++i) name[i] = static_cast<uint8_t>('a' + i % 26);
  for (int s = 0; s < MaxPlayers; ++s) {
    SpawnPlayer(static_cast<uint8_t>(s), name, 3, 0xFF112233u);
    const TPlayer& p = Players[s];
    EXPECT_EQ(p.State, psPlaying);
    EXPECT_EQ(p.X, cells[s].Col * 32 + 16);
    EXPECT_EQ(p.Y, cells[s].Row * 32 + 16);
    EXPECT_EQ(p.StartCol, cells[s].Col);
    EXPECT_EQ(p.StartRow, cells[s].Row);
    EXPECT_EQ(p.Facing, fcDown);
    EXPECT_EQ(p.BombCapacity, 2);
    EXPECT_EQ(p.Power, 2);
    EXPECT_EQ(0, std::memcmp(p.Name, name, NameBytes));
    // Row-0 pictures until the facing is applied.
    ExpectBox(p.BodyQuad, {float(p.X - 16), float(p.Y - 28), float(p.X + 16), float(p.Y + 4)});
    // The facing is already fcDown, yet the texture row is 0; UpdatePlayerQuads is what moves it
    // to the row of the facing, 32 to 64 for fcDown. The face column comes from the body type: 3 *
    // 32 = 96.
    ExpectTexels(p.BodyQuad, 0, 0, 32, 32);
    ExpectBox(p.FaceQuad, {float(p.X - 16), float(p.Y - 43), float(p.X + 16), float(p.Y - 11)});
    ExpectTexels(p.FaceQuad, 96, 0, 128, 32);
    ExpectDiffuse(p.BodyQuad, 0xFF112233u);
    ExpectDiffuse(p.FaceQuad, 0xFF112233u);
  }
  // Slots run from 0 to 9. These calls have only to return, whatever the slot number, up to the
  // largest a uint8_t holds.
  SpawnPlayer(10, name, 0, 0);  // no such slot
  SpawnPlayer(255, name, 0, 0);
}

// Spawning is not a full reset: the walk frame, the counter and the shadow quad survive from the
// slot's last use, while bombs out, power and position start afresh. A null name is accepted.
TEST_F(CharactersTest, SpawnIntoUsedSlotKeepsWalkCounterAndShadow) {
  TPlayer& p = PutPlayer(2, 8, 8);
  p.WalkFrame = 2;
  p.Counter = 3;
  p.BombsOut = 1;
  p.Power = 5;
  p.ShadowQuad.V[0].x = 123.0f;
  SpawnPlayer(2, nullptr, 1, 0xFF0000FFu);
  EXPECT_EQ(p.WalkFrame, 2);
  EXPECT_EQ(p.Counter, 3);
  EXPECT_EQ(p.ShadowQuad.V[0].x, 123.0f);
  EXPECT_EQ(p.BombsOut, 0);
  EXPECT_EQ(p.Power, 2);
  EXPECT_EQ(p.X, 17 * 32 + 16);
}

TEST_F(CharactersTest, UpdateQuadsFollowsPositionFacingAndBodyType) {
  TPlayer p{};
  p.X = 100;
  p.Y = 200;
  p.Facing = fcRight;
  p.BodyType = 2;
  p.WalkFrame = 1;
  // Gives the body quad texture column 64 to 96 beforehand. The update must change its row but
  // leave that column, although WalkFrame is 1.
  SetRectQuad(p.BodyQuad, 0, 0, 0, 0, 64, 0, 96, 0, 0xAABBCCDDu);
  UpdatePlayerQuads(p);
  // All boxes are 32 wide, centred on X. From Y = 200 the shadow runs from 20 above to 12 below,
  // the body from 28 above to 4 below, and the face from 43 to 11 above.
  ExpectBox(p.ShadowQuad, {84, 180, 116, 212});
  ExpectBox(p.BodyQuad, {84, 172, 116, 204});
  ExpectBox(p.FaceQuad, {84, 157, 116, 189});
  ExpectTexels(p.BodyQuad, 64, 96, 96, 128);  // walk column untouched
  ExpectTexels(p.FaceQuad, 64, 96, 96, 128);
  ExpectDiffuse(p.BodyQuad, 0xAABBCCDDu);

  p.Colour = 0x80FF0000u;
  ApplyPlayerColour(p);
  ExpectDiffuse(p.BodyQuad, 0x80FF0000u);
  ExpectDiffuse(p.FaceQuad, 0x80FF0000u);
  // The player began zeroed, so a shadow colour still at 0 shows that the tint leaves the shadow
  // alone.
  EXPECT_EQ(p.ShadowQuad.V[0].diffuse, 0u);
}

// PutPlayer spawns first and then overwrites only the position, so the start cells remain those of
// slots 0, 3 and 6. A character that is out or a ghost plays again; one sitting out keeps its
// state but is still moved to its start cell, and an empty slot stays untouched.
TEST_F(CharactersTest, RestartPutsPresentCharactersBack) {
  TPlayer& out = PutPlayer(0, 5, 7);
  out.State = psOut;
  out.BombsOut = 2;
  out.Power = 4;
  out.BombCapacity = 5;
  out.Facing = fcLeft;
  out.Colour = 0xFF00FF00u;
  TPlayer& sitter = PutPlayer(3, 9, 9);
  sitter.State = psSitOut;
  TPlayer& ghost = PutPlayer(6, 3, 3);
  ghost.State = psGhost;
  RestartPlayers();
  EXPECT_EQ(out.State, psPlaying);
  EXPECT_EQ(out.X, 48);
  EXPECT_EQ(out.Y, 48);
  EXPECT_EQ(out.Facing, fcDown);
  EXPECT_EQ(out.BombsOut, 0);
  EXPECT_EQ(out.Power, 2);
  EXPECT_EQ(out.BombCapacity, 2);
  // Unlike a plain spawn, a restart leaves the body on the fcDown row, and the shadow box already
  // matches the new position.
  ExpectTexels(out.BodyQuad, 0, 32, 32, 64);
  ExpectDiffuse(out.BodyQuad, 0xFF00FF00u);
  ExpectBox(out.ShadowQuad, {32, 28, 64, 60});
  EXPECT_EQ(sitter.State, psSitOut);
  EXPECT_EQ(sitter.X, 48);
  EXPECT_EQ(sitter.Y, 13 * 32 + 16);
  EXPECT_EQ(ghost.State, psPlaying);
  EXPECT_EQ(Players[1].State, psEmpty);
  EXPECT_EQ(Players[1].X, 0);
}

TEST_F(CharactersTest, LocalPlayerNameStopsAt32BytesAndIsZeroFilled) {
  struct Case {
    const char* text;
    int kept;
  };
  const Case cases[] = {{"", 0}, {"abc", 3}, {"0123456789abcdef0123456789abcdef", 32}};
  for (const Case& c : cases) {
    ClearLocalPlayer();
    // Old bytes in the record must not show through behind a shorter name, so they are set to
    // something visible first.
    std::memset(LocalPlayer.Name, 'x', NameBytes);
    uint8_t buffer[NameBytes];
    std::memset(buffer, 'y', NameBytes);  // bytes after the terminator are not the name
    // The terminator is copied only if it fits, so a name that fills the buffer arrives without
    // one.
    std::memcpy(buffer, c.text, std::min<size_t>(std::strlen(c.text) + 1, NameBytes));
    SetLocalPlayer(buffer, 1, 0xFF445566u);
    for (int i = 0; i < NameBytes; ++i) {
      EXPECT_EQ(LocalPlayer.Name[i], i < c.kept ? static_cast<uint8_t>(c.text[i]) : 0) << c.text << " " << i;
    }
    EXPECT_EQ(LocalPlayer.State, psPlaying);
    EXPECT_EQ(LocalPlayer.Facing, fcDown);
    EXPECT_EQ(LocalPlayer.BodyType, 1);
    ExpectTexels(LocalPlayer.FaceQuad, 32, 0, 64, 32);
    ExpectDiffuse(LocalPlayer.FaceQuad, 0xFF445566u);
    // This box is the body's usual one around position (0, 0).
    ExpectBox(LocalPlayer.BodyQuad, {-16, -28, 16, 4});
  }
  ClearLocalPlayer();
  EXPECT_EQ(LocalPlayer.State, psEmpty);
  EXPECT_EQ(LocalPlayer.Name[0], 0);
  ExpectTexels(LocalPlayer.ShadowQuad, 96, 0, 128, 32);
}

}  // namespace
