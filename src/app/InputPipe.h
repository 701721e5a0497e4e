// The buttons a local player's child process takes from its parent: numbered records in
// order on its standard input (a record channel), one a frame of the parent. In a
// running round the child takes exactly one for each input it sends and reports back
// which record became which input of its slot, so that the parent knows which buttons
// the child sent for which frame; elsewhere it takes all that wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TButtonRecord {
  uint32_t Number = 0;  // 1 for the first record, then one more each
  uint16_t Pressed = 0;
  uint16_t Held = 0;
};
constexpr size_t ButtonRecordSize = 8;

// Little-endian: the number, the pressed mask, the held mask.
std::array<uint8_t, ButtonRecordSize> EncodeButtonRecord(const TButtonRecord& r);
// False for a record of another size.
bool DecodeButtonRecord(const uint8_t* data, size_t size, TButtonRecord& out);

// What the child tells its parent back for every input it sends in a round: which
// record it was, in which slot, and which input of the round (the n-th input of a round
// goes into the round's n-th set), with its buttons.
struct TInputReport {
  uint32_t Record = 0;
  int32_t Round = 0;   // as the child counts the battle's rounds, from 1
  int32_t Input = 0;   // from 1
  uint8_t Slot = 0;
  uint16_t Pressed = 0;
  uint16_t Held = 0;
};
constexpr size_t InputReportSize = 17;
std::array<uint8_t, InputReportSize> EncodeInputReport(const TInputReport& r);
bool DecodeInputReport(const uint8_t* data, size_t size, TInputReport& out);

// The child's end, read from (and reported on) descriptor `fd` (standard input) from now on.
void StartPipedButtons(int fd);
bool PipedButtonsOn();
// One frame's buttons: the next record, waited for while the message pump runs (outside
// a running round, every record waiting, pressed buttons gathered, the last one held;
// in a round, none in a frame that sends no input). At the round buttons they read as
// released (a local player always takes part; the parent alone reads a removal there).
// When the parent has gone, or a record comes out of order, both read as released and
// the program is asked to end.
void ReadPipedButtons(uint16_t& pressed, uint16_t& held);
