// The shared records of the game and their constants.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- scenes
using TScene = int32_t;
enum : TScene {
  scTitle = 0,
  scBattle = 1,
  scHostStart = 2,
  scJoin = 3,
  scLobby = 4,
  scSetting = 5,
};

// ---------------------------------------------------------------- buttons
enum : uint16_t {
  btnUp = 0x01,
  btnDown = 0x02,
  btnLeft = 0x04,
  btnRight = 0x08,
  btnA = 0x10,  // Z: the bomb button
  btnB = 0x20,  // X
};

// ---------------------------------------------------------------- quads
// The transformed-and-lit vertex the drawing device takes (vertex format 0x1C4).
struct TQuadVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float tu, tv;
};
static_assert(sizeof(TQuadVertex) == 32, "TQuadVertex is the device's 32-byte vertex");

// Vertices in the order top-left, top-right, bottom-left, bottom-right.
struct TQuad {
  TQuadVertex V[4];
};
static_assert(sizeof(TQuad) == 128, "TQuad is four vertices");

constexpr float QuadZ = 0.5f;
constexpr float QuadRhw = 0.2f;

// A texel number as a texture coordinate: texels are counted over 255, not 256.
constexpr float Texel(int p) { return static_cast<float>(p) / 255.0f; }

// ---------------------------------------------------------------- field
constexpr int FieldCols = 19;
constexpr int FieldRows = 15;
constexpr int FieldCells = FieldCols * FieldRows;  // 285
constexpr int CellSize = 32;

enum : uint8_t {
  tiFloor = 0,
  tiHardBlock = 1,
  tiSoftBlock = 2,
  tiBurnFirst = 3,
  tiBurnLast = 17,
};

enum : int32_t {
  ikNone = 0,
  ikExtraBomb = 1,
  ikFireUp = 2,
};

struct TItemCell {
  int32_t Kind;
  TQuad Quad;
};

struct TCellPos {
  int32_t Col, Row;
};

// ---------------------------------------------------------------- players
constexpr int MaxPlayers = 10;

enum : uint8_t {
  psEmpty = 0,
  psSitOut = 1,
  psOut = 2,
  psGhost = 3,
  psDying = 4,
  psPlaying = 5,
};

enum : uint8_t {
  fcUp = 0,
  fcDown = 1,
  fcLeft = 2,
  fcRight = 3,
};

constexpr int NameBytes = 32;

struct TPlayer {
  uint8_t Name[NameBytes];  // Shift-JIS, zero bytes after the text; no terminator at 32 bytes
  uint8_t State;
  uint8_t BodyType;
  uint8_t Facing;
  uint32_t Colour;
  int32_t StartCol, StartRow;
  int32_t X, Y;
  uint8_t BombCapacity;
  uint8_t BombsOut;
  uint8_t Power;
  uint8_t BombKind;
  uint16_t Held;
  uint16_t Pressed;
  uint8_t WalkFrame;
  uint8_t Counter;
  TQuad FaceQuad;
  TQuad BodyQuad;
  TQuad ShadowQuad;
};

// ---------------------------------------------------------------- bombs and blasts
constexpr int MaxBombs = 50;
constexpr int MaxBlastEffects = 512;

struct TBomb {
  uint8_t Kind;
  uint8_t Power;
  uint8_t Owner;
  uint8_t Age;
  int32_t Col, Row;
  uint8_t Active;
  TQuad Quad;
};

enum : uint8_t {
  bcNone = 0,
  bcVertical = 1,
  bcUpEnd = 2,
  bcDownEnd = 3,
  bcHorizontal = 4,
  bcLeftEnd = 5,
  bcRightEnd = 6,
  bcCentre = 10,
  bcStop = 11,
};

struct TBlastEffect {
  int32_t Col, Row;
  uint8_t EffectType;
  uint8_t Age;
  uint8_t Active;
  TQuad Quad;
};

// ---------------------------------------------------------------- network state values
enum : uint8_t {
  ackNone = 0,
  ackWaiting = 1,
  ackDone = 2,
};

enum : int32_t {
  cnIdle = 0,
  cnConnecting = 1,
  cnConnected = 2,
  cnSendProfile = 3,
  cnAwaitId = 4,
  cnFailed = 99,
};

// One player's buttons of one frame, as filed for the lockstep exchange.
struct TInputEntry {
  uint16_t Pressed;
  uint16_t Held;
};
