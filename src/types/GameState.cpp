/*
 * Defines the global state with its starting values and hashes the part of it that must agree
 * between machines. StateHash feeds chosen fields one by one instead of whole records, so padding,
 * quads and names stay out. Entries go in by array order, so reordering the fields or the loops
 * changes the value.
 */
#include "types/GameState.h"

TScene Scene = scTitle;
bool InFrame = false;
int32_t ScreenPhase = 0;
uint32_t NextFrameTime = 0;
bool RoundRunning = false;
bool FrameReady = false;
bool InputTaken = false;
bool Disconnected = false;
int32_t LocalPlayerId = 0;
TPlayer LocalPlayer{};

TQuad LogoQuad{};
std::array<TQuad, 6> FloorQuads{};
std::array<TQuad, 3> RoundButtonQuads{};
TQuad CountdownQuad{};
int32_t FadeCount = 0;

std::array<uint8_t, FieldCells> FieldMap{};
std::array<TItemCell, FieldCells> ItemCells{};
std::array<uint8_t, FieldCells> BombMap{};
std::array<TQuad, FieldCells> CellQuads{};

std::array<TPlayer, MaxPlayers> Players{};
std::array<TBomb, MaxBombs> Bombs{};
std::array<TBlastEffect, MaxBlastEffects> BlastEffects{};
int32_t Countdown = 0;
bool CountdownShown = false;

int32_t InputParity = 0;
TInputEntry InputTable[MaxPlayers][2]{};
uint8_t InputArrived[MaxPlayers][2]{};

int32_t SlotSocket[MaxPlayers]{};
uint8_t SlotAck[MaxPlayers]{};
int32_t StartWait = 0;
int32_t ConnState = cnIdle;
bool GoReceived = false;

bool RoundMenuShown = false;
TMousePos MousePos{0, 0};

namespace {

struct Fnv1a64 {
  uint64_t h = 0xcbf29ce484222325ull;
  void Byte(uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  // Low byte first whatever the machine's own byte order: 0x1234 feeds 0x34, then 0x12.
  void U16(uint16_t v) {
    Byte(static_cast<uint8_t>(v));
    Byte(static_cast<uint8_t>(v >> 8));
  }
  void I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  }
};

}  // namespace

uint64_t StateHash() {
  Fnv1a64 f;
  for (uint8_t b : FieldMap) f.Byte(b);
  for (const TItemCell& c : ItemCells) f.Byte(static_cast<uint8_t>(c.Kind));
  for (uint8_t b : BombMap) f.Byte(b);
  for (const TBomb& b : Bombs) {
    f.Byte(b.Active);
    // What an inactive entry still holds may differ between machines, so it is skipped. Its zero
    // flag is hashed all the same, which makes the same bomb in another entry give another hash.
    if (b.Active == 0) continue;
    f.Byte(b.Kind);
    f.Byte(b.Power);
    f.Byte(b.Owner);
    f.Byte(b.Age);
    f.I32(b.Col);
    f.I32(b.Row);
  }
  for (const TBlastEffect& e : BlastEffects) {
    f.Byte(e.Active);
    if (e.Active == 0) continue;
    f.Byte(e.EffectType);
    f.Byte(e.Age);
    f.I32(e.Col);
    f.I32(e.Row);
  }
  for (const TPlayer& p : Players) {
    f.Byte(p.State);
    if (p.State == 0) continue;
    f.Byte(p.Facing);
    f.Byte(p.BombCapacity);
    f.Byte(p.BombsOut);
    f.Byte(p.Power);
    f.Byte(p.BombKind);
    f.I32(p.X);
    f.I32(p.Y);
    f.U16(p.Held);
    f.U16(p.Pressed);
    // In the other states Counter is left out, so a difference there does not show in the hash.
    if (p.State == psGhost || p.State == psDying) f.Byte(p.Counter);
  }
  return f.h;
}
