/*
 * Converts packet structs to fixed-size byte arrays and back, field by field, so struct padding
 * never reaches the wire. The functions share no state and can run in any order. The decoders test
 * pointer and length before the first read, so a failed call changes nothing. A lone input packet
 * and an entry of the set go through the same two helpers, which keeps their 8-byte layouts
 * identical.
 */
#include "wire/Packets.h"

#include <algorithm>

#include "wire/LittleEndian.h"

namespace {

// Writes 8 bytes unchecked, so the caller provides the room. The casts keep the bits of negative
// values: a Player of -1 goes out as 0xFFFF and GetInput reads it back as -1.
void PutInput(uint8_t* at, const TInputPacket& p) {
  Put16(at + 0, static_cast<uint16_t>(p.Kind));
  Put16(at + 2, p.Pressed);
  Put16(at + 4, p.Held);
  Put16(at + 6, static_cast<uint16_t>(p.Player));
}

TInputPacket GetInput(const uint8_t* at) {
  TInputPacket p;
  p.Kind = static_cast<int16_t>(Get16(at + 0));
  p.Pressed = Get16(at + 2);
  p.Held = Get16(at + 4);
  p.Player = static_cast<int16_t>(Get16(at + 6));
  return p;
}

}  // namespace

std::array<uint8_t, CommandPacketSize> EncodeCommand(const TCommandPacket& p) {
  std::array<uint8_t, CommandPacketSize> out{};
  Put16(&out[0], static_cast<uint16_t>(p.Kind));
  Put16(&out[2], static_cast<uint16_t>(p.Command));
  Put32(&out[4], static_cast<uint32_t>(p.A));
  Put32(&out[8], static_cast<uint32_t>(p.B));
  Put32(&out[12], static_cast<uint32_t>(p.C));
  std::copy(p.Data.begin(), p.Data.end(), out.begin() + 16);
  return out;
}

std::array<uint8_t, GridPacketSize> EncodeGrid(const TGridPacket& p) {
  std::array<uint8_t, GridPacketSize> out{};  // the 27 bytes after the cells stay zero
  Put16(&out[0], static_cast<uint16_t>(p.Kind));
  Put16(&out[2], static_cast<uint16_t>(p.Command));
  Put32(&out[4], static_cast<uint32_t>(p.Selector));
  std::copy(p.Cells.begin(), p.Cells.end(), out.begin() + GridCellsOffset);
  return out;
}

std::array<uint8_t, InputPacketSize> EncodeInput(const TInputPacket& p) {
  std::array<uint8_t, InputPacketSize> out{};
  PutInput(out.data(), p);
  return out;
}

std::array<uint8_t, InputSetSize> EncodeInputSet(const TInputSet& p) {
  std::array<uint8_t, InputSetSize> out{};
  // Entry 9 fills bytes 72 to 79, the last of the 80; a larger MaxPlayers needs a larger
  // InputSetSize, or this writes past the array.
  for (size_t k = 0; k < p.Entries.size(); ++k) PutInput(out.data() + InputPacketSize * k, p.Entries[k]);
  return out;
}

bool DecodeCommand(const uint8_t* data, size_t len, TCommandPacket& out) {
  // A longer buffer passes too; the dispatchers compare the exact size before they decode.
  if (data == nullptr || len < CommandPacketSize) return false;
  out.Kind = static_cast<int16_t>(Get16(data + 0));
  out.Command = static_cast<int16_t>(Get16(data + 2));
  out.A = static_cast<int32_t>(Get32(data + 4));
  out.B = static_cast<int32_t>(Get32(data + 8));
  out.C = static_cast<int32_t>(Get32(data + 12));
  std::copy(data + 16, data + 16 + PacketDataBytes, out.Data.begin());
  return true;
}

bool DecodeGrid(const uint8_t* data, size_t len, TGridPacket& out) {
  if (data == nullptr || len < GridPacketSize) return false;
  out.Kind = static_cast<int16_t>(Get16(data + 0));
  out.Command = static_cast<int16_t>(Get16(data + 2));
  out.Selector = static_cast<int32_t>(Get32(data + 4));
  // The cells take bytes 8 to 292, within the 320 tested above.
  std::copy(data + GridCellsOffset, data + GridCellsOffset + FieldCells, out.Cells.begin());
  return true;
}

bool DecodeInput(const uint8_t* data, size_t len, TInputPacket& out) {
  if (data == nullptr || len < InputPacketSize) return false;
  out = GetInput(data);
  return true;
}

bool DecodeInputSet(const uint8_t* data, size_t len, TInputSet& out) {
  if (data == nullptr || len < InputSetSize) return false;
  // The position k names the player; the entry's own Player field is copied without being compared
  // to it.
  for (size_t k = 0; k < out.Entries.size(); ++k) out.Entries[k] = GetInput(data + InputPacketSize * k);
  return true;
}
