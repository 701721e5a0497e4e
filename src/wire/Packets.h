// The packets between host and clients, as they travel: little-endian, no header, the
// kind (and for kind 1 the command) fixing the size. Encoding writes every field at its
// offset, spare bytes as zero; decoding reads the fields back and ignores spare bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "types/Types.h"

constexpr int GamePort = 8931;

// Packet kinds: the int16 at offset 0.
enum : int16_t {
  pkCommand = 1,
  pkInput = 2,
};

// Commands of kind 1: the int16 at offset 2.
enum : int16_t {
  cmdProfile = 3,
  cmdPlayerId = 4,
  cmdGrid = 5,
  cmdChoice = 6,
  cmdReady = 7,
  cmdStart = 8,
};

// What the cells of a grid packet hold; receivers take any selector but 0 as item kinds.
enum : int32_t {
  gridField = 0,
  gridItems = 1,
};

constexpr size_t CommandPacketSize = 48;
constexpr size_t GridPacketSize = 320;
constexpr size_t InputPacketSize = 8;
constexpr size_t InputSetSize = 80;
constexpr size_t PacketDataBytes = 32;
constexpr size_t GridCellsOffset = 8;

// Commands 3, 4, 6, 7, 8 (48 bytes). A, B, C and Data mean what each command says;
// a player state or body type travels in the low byte of A or B.
struct TCommandPacket {
  int16_t Kind = pkCommand;
  int16_t Command = 0;
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  std::array<uint8_t, PacketDataBytes> Data{};
};

// Command 5 (320 bytes): the field's tile codes or its item kinds, row by row.
struct TGridPacket {
  int16_t Kind = pkCommand;
  int16_t Command = cmdGrid;
  int32_t Selector = gridField;
  std::array<uint8_t, FieldCells> Cells{};
};

// Kind 2 (8 bytes): one player's buttons of one frame (bit layout of the button reader).
struct TInputPacket {
  int16_t Kind = pkInput;
  uint16_t Pressed = 0;
  uint16_t Held = 0;
  int16_t Player = 0;
};

// Kind 2 from the host (80 bytes): entry k holds player k's buttons.
struct TInputSet {
  std::array<TInputPacket, MaxPlayers> Entries{};
};

inline TCommandPacket MakeCommand(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0,
                                  const uint8_t* data = nullptr) {
  TCommandPacket p;
  p.Command = command;
  p.A = a;
  p.B = b;
  p.C = c;
  if (data != nullptr) {
    for (size_t i = 0; i < PacketDataBytes; ++i) p.Data[i] = data[i];
  }
  return p;
}

inline bool GridHoldsItems(const TGridPacket& p) { return p.Selector != gridField; }

std::array<uint8_t, CommandPacketSize> EncodeCommand(const TCommandPacket& p);
std::array<uint8_t, GridPacketSize> EncodeGrid(const TGridPacket& p);
std::array<uint8_t, InputPacketSize> EncodeInput(const TInputPacket& p);
std::array<uint8_t, InputSetSize> EncodeInputSet(const TInputSet& p);

// Each reads one packet from the start of `data`; false (and `out` untouched) when fewer
// bytes than the packet's size are given. Kind and command are read, not checked.
bool DecodeCommand(const uint8_t* data, size_t len, TCommandPacket& out);
bool DecodeGrid(const uint8_t* data, size_t len, TGridPacket& out);
bool DecodeInput(const uint8_t* data, size_t len, TInputPacket& out);
bool DecodeInputSet(const uint8_t* data, size_t len, TInputSet& out);
