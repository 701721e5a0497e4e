#include "app/InputPipe.h"

#include <cstdio>
#include <deque>
#include <vector>

#include "platform/MessagePump.h"
#include "platform/Poll.h"
#include "platform/RecordChannel.h"
#include "screens/RoundButtons.h"
#include "scenes/BattleScene.h"
#include "session/Lockstep.h"
#include "types/GameState.h"

namespace {

constexpr int WaitSliceMs = 50;

class TPipeReader : public TPollClient {
 public:
  int Fd = -1;
  bool Ended = false;
  std::deque<TButtonRecord> Queue;

  void AddPollFds(std::vector<pollfd>& fds) override {
    if (Fd >= 0 && !Ended) fds.push_back({Fd, POLLIN, 0});
  }
  void HandlePoll(const pollfd* fds, size_t count) override {
    if (count == 0 || fds[0].revents == 0) return;
    ReadAll();
  }
  void ReadAll() {
    while (Fd >= 0 && !Ended) {
      uint8_t data[ButtonRecordSize + 1];
      const long n = ReceiveRecord(Fd, data, sizeof data);
      if (n == 0) return;
      TButtonRecord r;
      if (n < 0 || !DecodeButtonRecord(data, static_cast<size_t>(n), r)) {
        Ended = true;
        return;
      }
      Queue.push_back(r);
    }
  }
};

TPipeReader Reader;
uint32_t Taken = 0;
int32_t RoundOfLastInput = -1;  // the round whose inputs the records are now
int32_t InputsOfRound = 0;      // the records taken as inputs of that round

void PutLe(uint8_t* d, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLe(const uint8_t* d, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(d[i]) << (8 * i);
  return v;
}

// The parent closing the channel is the ordinary end (the player removed, the battle or
// the game over); only a broken stream is told.
void EndRun(const char* why) {
  if (why != nullptr && !QuitRequested) std::fprintf(stderr, "kerblam: the buttons' channel %s; this player leaves\n", why);
  QuitRequested = true;
}

}  // namespace

std::array<uint8_t, ButtonRecordSize> EncodeButtonRecord(const TButtonRecord& r) {
  std::array<uint8_t, ButtonRecordSize> d{};
  PutLe(&d[0], r.Number, 4);
  PutLe(&d[4], r.Pressed, 2);
  PutLe(&d[6], r.Held, 2);
  return d;
}

bool DecodeButtonRecord(const uint8_t* d, size_t size, TButtonRecord& out) {
  if (size != ButtonRecordSize) return false;
  out.Number = GetLe(&d[0], 4);
  out.Pressed = static_cast<uint16_t>(GetLe(&d[4], 2));
  out.Held = static_cast<uint16_t>(GetLe(&d[6], 2));
  return true;
}

std::array<uint8_t, InputReportSize> EncodeInputReport(const TInputReport& r) {
  std::array<uint8_t, InputReportSize> d{};
  PutLe(&d[0], r.Record, 4);
  PutLe(&d[4], static_cast<uint32_t>(r.Round), 4);
  PutLe(&d[8], static_cast<uint32_t>(r.Input), 4);
  d[12] = r.Slot;
  PutLe(&d[13], r.Pressed, 2);
  PutLe(&d[15], r.Held, 2);
  return d;
}

bool DecodeInputReport(const uint8_t* d, size_t size, TInputReport& out) {
  if (size != InputReportSize || d[12] >= MaxPlayers) return false;
  out.Record = GetLe(&d[0], 4);
  out.Round = static_cast<int32_t>(GetLe(&d[4], 4));
  out.Input = static_cast<int32_t>(GetLe(&d[8], 4));
  out.Slot = d[12];
  out.Pressed = static_cast<uint16_t>(GetLe(&d[13], 2));
  out.Held = static_cast<uint16_t>(GetLe(&d[15], 2));
  return true;
}

void StartPipedButtons(int fd) {
  Reader.Fd = fd;
  Reader.Ended = false;
  Reader.Queue.clear();
  Taken = 0;
  RegisterPollClient(&Reader);
}

bool PipedButtonsOn() { return Reader.Fd >= 0; }

void ReadPipedButtons(uint16_t& pressed, uint16_t& held) {
  pressed = held = 0;
  const bool inRound = Scene == scBattle && RoundRunning;
  // In a running round each record is one input: a frame that sends none (a client that
  // sent ahead to the end of its window) takes none.
  if (inRound && !LocalInputDue()) return;
  Reader.ReadAll();
  while (Reader.Queue.empty() && !Reader.Ended && !QuitRequested) {
    PumpMessages(WaitSliceMs);
    Reader.ReadAll();
  }
  if (Reader.Queue.empty()) {
    if (Reader.Ended) EndRun(nullptr);
    return;
  }
  // Every record waiting is taken at once, presses gathered and the last one's held
  // buttons kept, where the child may have fallen behind its parent: outside a running
  // round (joining, between rounds), at a round's first input, and in a round when more
  // wait than a send-ahead window (the parent drew on while the round stalled). So a
  // player's buttons reach its character at once.
  const bool firstInput = inRound && BattleRoundsStarted != RoundOfLastInput;
  if (firstInput) InputsOfRound = 0;
  if (inRound) RoundOfLastInput = BattleRoundsStarted;
  const size_t waiting = Reader.Queue.size();
  const size_t window = static_cast<size_t>(SendAheadWindow);
  const size_t take = !inRound || firstInput ? waiting : waiting > window ? waiting - window + 1 : 1;
  uint16_t pressedSince = 0;
  TButtonRecord r;
  for (size_t i = 0; i < take; ++i) {
    r = Reader.Queue.front();
    Reader.Queue.pop_front();
    pressedSince |= r.Pressed;
    if (r.Number != Taken + 1) {
      EndRun("sent a record out of order");
      Reader.Ended = true;
      return;
    }
    Taken = r.Number;
  }
  if (RoundMenuLive()) return;
  pressed = pressedSince;
  held = r.Held;
  if (!inRound) return;
  // The parent learns which of its records became which input of this slot.
  const TInputReport report{r.Number, BattleRoundsStarted, ++InputsOfRound, static_cast<uint8_t>(LocalPlayerId), pressed, held};
  const auto bytes = EncodeInputReport(report);
  SendRecord(Reader.Fd, bytes.data(), bytes.size());
}
