/*
 * Pins the byte layout of the command, grid, input and input-set packets. Records are encoded and
 * compared with hex literals or with offsets written as plain numbers, so a change of layout fails
 * here even if encoder and decoder change together. Decoding is checked from the literals or from
 * encoder output, field by field. The last test passes lengths one byte short and expects a
 * refusal that leaves the target record untouched.
 */
#include "wire/Packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "01 00 03 00" -> bytes, padded with zeros to `size`.
std::vector<uint8_t> Hex(const std::string& text, size_t size) {
  // Extraction with >> skips any run of blanks, so the double spaces in the tables merely group
  // fields.
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  // This also cuts: text holding more than size bytes loses its tail without a failure.
  out.resize(size, 0);
  return out;
}

// Turns the encoders' fixed arrays into vectors, so that EXPECT_EQ can compare them with the
// result of Hex.
template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

// The name must fit in Data, since its length is not checked here.
TCommandPacket Command(int16_t command, int32_t a, int32_t b, int32_t c, const char* name = "") {
  TCommandPacket p = MakeCommand(command, a, b, c);
  // Copies no terminating zero, which lets a 32-character name occupy the field completely.
  std::memcpy(p.Data.data(), name, std::strlen(name));
  return p;
}

// Bytes may stop after the last non-zero byte, because Hex supplies the remaining zeros.
struct TCommandCase {
  const char* What;
  TCommandPacket Packet;
  std::string Bytes;
};

// One table serves both directions, encoding and decoding. Numbers lie low byte first: 0xFF112233
// becomes 33 22 11 ff, and -2 becomes fe ff ff ff. The name starts at offset 16, after two 16-bit
// words and three 32-bit values.
const std::vector<TCommandCase>& CommandCases() {
  static const std::vector<TCommandCase> cases = {
      {"profile from the host: body, colour, slot, name",
       Command(cmdProfile, 3, static_cast<int32_t>(0xFF112233u), 7, "abc"),
       "01 00 03 00  03 00 00 00  33 22 11 ff  07 00 00 00  61 62 63"},
      {"player id reply", Command(cmdPlayerId, 9, 0, 0), "01 00 04 00  09 00 00 00"},
      {"choice with every bit of B set", Command(cmdChoice, 2, -1, 0), "01 00 06 00  02 00 00 00  ff ff ff ff"},
      {"ready", Command(cmdReady, 0, 0, 0), "01 00 07 00"},
      {"start", Command(cmdStart, 0, 0, 0), "01 00 08 00"},
      {"wide values in A and C", Command(cmdProfile, 0x12345678, 0, -2, ""),
       "01 00 03 00  78 56 34 12  00 00 00 00  fe ff ff ff"},
      {"a 32-byte name fills the data field to its end", Command(cmdProfile, 0, 0, 0, "0123456789abcdef0123456789ABCDEF"),
       "01 00 03 00  00 00 00 00  00 00 00 00  00 00 00 00"
       "  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46"},
  };
  return cases;
}

TEST(CommandPacket, EncodesEachFieldAtItsOffset) {
  for (const TCommandCase& c : CommandCases()) {
    EXPECT_EQ(Vec(EncodeCommand(c.Packet)), Hex(c.Bytes, CommandPacketSize)) << c.What;
  }
}

TEST(CommandPacket, DecodesWhatWasEncoded) {
  for (const TCommandCase& c : CommandCases()) {
    const std::vector<uint8_t> bytes = Hex(c.Bytes, CommandPacketSize);
    TCommandPacket p;
    // Stops the test on refusal, as the field comparisons below would then say nothing about
    // decoding.
    ASSERT_TRUE(DecodeCommand(bytes.data(), bytes.size(), p)) << c.What;
    EXPECT_EQ(p.Kind, c.Packet.Kind) << c.What;
    EXPECT_EQ(p.Command, c.Packet.Command) << c.What;
    EXPECT_EQ(p.A, c.Packet.A) << c.What;
    EXPECT_EQ(p.B, c.Packet.B) << c.What;
    EXPECT_EQ(p.C, c.Packet.C) << c.What;
    EXPECT_EQ(p.Data, c.Packet.Data) << c.What;
  }
}

TEST(GridPacket, CellsLieRowByRowAfterTheSelectorAndTheSpareIsZero) {
  TGridPacket g;
  g.Selector = gridItems;
  for (int row = 0; row < FieldRows; ++row) {
    // Row 2, column 3 gets 2 * 16 + 3 = 35, which the check below expects at byte 8 + 19 * 2 + 3 =
    // 49.
    for (int col = 0; col < FieldCols; ++col) g.Cells[static_cast<size_t>(row * FieldCols + col)] = static_cast<uint8_t>(row * 16 + col);
  }
  const auto bytes = EncodeGrid(g);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), Hex("01 00 05 00  01 00 00 00", 8));
  for (int row = 0; row < FieldRows; ++row) {
    for (int col = 0; col < FieldCols; ++col) {
      ASSERT_EQ(bytes[static_cast<size_t>(8 + 19 * row + col)], row * 16 + col) << "cell " << col << "," << row;
    }
  }
  // The cells end at 8 + 19 * 15 = 293; the bytes from there on are padding.
  for (size_t i = 293; i < GridPacketSize; ++i) EXPECT_EQ(bytes[i], 0) << "spare byte " << i;
}

TEST(GridPacket, DecodesCellsAndSelectorAndIgnoresTheSpare) {
  TGridPacket g;
  g.Selector = 2;
  // The cast wraps modulo 256, so cell 37 holds 259 - 256 = 3.
  for (size_t i = 0; i < g.Cells.size(); ++i) g.Cells[i] = static_cast<uint8_t>(i * 7);
  auto bytes = EncodeGrid(g);
  // Non-zero padding shows that the decoder neither rejects it nor lets it reach the cells.
  for (size_t i = 293; i < GridPacketSize; ++i) bytes[i] = 0xAA;
  TGridPacket back;
  ASSERT_TRUE(DecodeGrid(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Kind, pkCommand);
  EXPECT_EQ(back.Command, cmdGrid);
  EXPECT_EQ(back.Selector, 2);
  EXPECT_EQ(back.Cells, g.Cells);
}

TEST(GridPacket, EveryNonZeroSelectorMeansItemKinds) {
  // 0x100 has a zero low byte, so a test of that byte alone would wrongly report no items.
  const struct {
    int32_t Selector;
    bool Items;
  } cases[] = {{gridField, false}, {gridItems, true}, {2, true}, {-1, true}, {0x100, true}};
  for (const auto& c : cases) {
    TGridPacket g;
    g.Selector = c.Selector;
    EXPECT_EQ(GridHoldsItems(g), c.Items) << c.Selector;
  }
}

// The words are kind, pressed, held and player. In the first case btnA | btnUp gives 11 00, and in
// the last a player of -1 becomes ff ff.
TEST(InputPacket, EncodesAndDecodesTheFourWords) {
  const struct {
    TInputPacket Packet;
    std::string Bytes;
  } cases[] = {
      {{pkInput, btnA, btnA | btnUp, 9}, "02 00 10 00 11 00 09 00"},
      {{pkInput, 0, 0, 0}, "02 00 00 00 00 00 00 00"},
      {{pkInput, 0xFFFF, 0x8001, -1}, "02 00 ff ff 01 80 ff ff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Vec(EncodeInput(c.Packet)), Hex(c.Bytes, InputPacketSize)) << c.Bytes;
    const auto bytes = Hex(c.Bytes, InputPacketSize);
    TInputPacket back;
    ASSERT_TRUE(DecodeInput(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.Kind, c.Packet.Kind);
    EXPECT_EQ(back.Pressed, c.Packet.Pressed);
    EXPECT_EQ(back.Held, c.Packet.Held);
    EXPECT_EQ(back.Player, c.Packet.Player);
  }
}

TEST(InputSet, EntryKLiesAtOffsetEightK) {
  TInputSet set;
  for (int k = 0; k < MaxPlayers; ++k) {
    // Every field but the kind depends on k, so swapped entries show up. Entry 3 reads 02 00 03 01
    // 03 20 03 00 and starts at byte 24.
    set.Entries[static_cast<size_t>(k)] = {pkInput, static_cast<uint16_t>(0x0100 + k), static_cast<uint16_t>(0x2000 + k),
                                           static_cast<int16_t>(k)};
  }
  const auto bytes = EncodeInputSet(set);
  for (int k = 0; k < MaxPlayers; ++k) {
    const std::vector<uint8_t> entry(bytes.begin() + 8 * k, bytes.begin() + 8 * k + 8);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(entry, (std::vector<uint8_t>{0x02, 0x00, static_cast<uint8_t>(k), 0x01, static_cast<uint8_t>(k), 0x20,
                                           static_cast<uint8_t>(k), 0x00}))
        << "entry " << k;
  }
  TInputSet back;
  ASSERT_TRUE(DecodeInputSet(bytes.data(), bytes.size(), back));
  for (int k = 0; k < MaxPlayers; ++k) {
    const TInputPacket& e = back.Entries[static_cast<size_t>(k)];
    EXPECT_EQ(e.Kind, pkInput);
    EXPECT_EQ(e.Pressed, 0x0100 + k);
    EXPECT_EQ(e.Held, 0x2000 + k);
    EXPECT_EQ(e.Player, k);
  }
}

TEST(Decoding, ABufferShorterThanThePacketIsRefusedAndLeavesTheRecordAlone) {
  // Filled with ones so that a partial decode would show: A would turn from 5 into 0x01010101, and
  // Held from 0 into 0x0101.
  const std::vector<uint8_t> bytes(GridPacketSize, 0x01);
  TCommandPacket c = MakeCommand(cmdReady, 5);
  EXPECT_FALSE(DecodeCommand(bytes.data(), CommandPacketSize - 1, c));
  EXPECT_EQ(c.A, 5);
  TGridPacket g;
  EXPECT_FALSE(DecodeGrid(bytes.data(), GridPacketSize - 1, g));
  EXPECT_EQ(g.Cells[0], 0);
  TInputPacket i;
  EXPECT_FALSE(DecodeInput(bytes.data(), InputPacketSize - 1, i));
  EXPECT_EQ(i.Held, 0);
  TInputSet s;
  EXPECT_FALSE(DecodeInputSet(bytes.data(), InputSetSize - 1, s));
  EXPECT_EQ(s.Entries[9].Held, 0);
  // A null buffer is refused even when the length given is not zero.
  EXPECT_FALSE(DecodeCommand(nullptr, 100, c));
}

}  // namespace
