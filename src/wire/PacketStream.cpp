#include "wire/PacketStream.h"

#include <algorithm>
#include <array>

namespace {

int16_t Int16At(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }

bool IsSlot(int32_t v) { return v >= 0 && v < MaxPlayers; }
bool IsClientSlot(int32_t v) { return v >= 1 && v < MaxPlayers; }

template <class F, class... Args>
void Call(const F& handler, const Args&... args) {
  if (handler) handler(args...);
}

}  // namespace

int PacketSizeAt(TStreamSide side, const uint8_t* data, size_t len) {
  if (len < 2) return 0;
  const int16_t kind = Int16At(data);
  if (side == TStreamSide::Host) {
    if (kind == pkCommand) return static_cast<int>(CommandPacketSize);
    if (kind == pkInput) return static_cast<int>(InputPacketSize);
    return -1;
  }
  if (kind == pkInput) return static_cast<int>(InputSetSize);
  if (kind != pkCommand) return -1;
  if (len < 4) return 0;
  return static_cast<int>(Int16At(data + 2) == cmdGrid ? GridPacketSize : CommandPacketSize);
}

TPacketStream::TPacketStream(TStreamSide side, TSink sink) : Side(side), Sink(std::move(sink)) {}

TPacketStream::~TPacketStream() { *Alive = false; }

void TPacketStream::Reset() {
  Bytes.clear();
  Head = 0;
}

void TPacketStream::Feed(const uint8_t* data, size_t len) {
  if (data != nullptr && len > 0) {
    if (Head > 0) {
      Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Head));
      Head = 0;
    }
    Bytes.insert(Bytes.end(), data, data + len);
  }
  // A sink that pumped messages has fed us from inside the loop below: that loop,
  // further up the stack, cuts these bytes after the ones before them.
  if (Cutting) return;
  Cutting = true;
  const auto alive = Alive;
  std::array<uint8_t, GridPacketSize> packet;
  for (;;) {
    const size_t held = Bytes.size() - Head;
    const int size = PacketSizeAt(Side, Bytes.data() + Head, held);
    if (size < 0) {
      Discarded += held;
      Reset();
      break;
    }
    if (size == 0 || static_cast<size_t>(size) > held) break;
    // The sink gets a copy: feeding again from inside it may move the buffer.
    std::copy_n(Bytes.begin() + static_cast<std::ptrdiff_t>(Head), size, packet.begin());
    Head += static_cast<size_t>(size);
    if (Head == Bytes.size()) Reset();
    if (Sink) Sink(packet.data(), static_cast<size_t>(size));
    if (!*alive) return;
  }
  Cutting = false;
}

bool DispatchHostPacket(const uint8_t* packet, size_t size, const THostPacketHandlers& h) {
  if (packet == nullptr) return false;
  const int expected = PacketSizeAt(TStreamSide::Host, packet, size);
  if (expected <= 0 || static_cast<size_t>(expected) != size) return false;
  if (Int16At(packet) == pkInput) {
    TInputPacket p;
    DecodeInput(packet, size, p);
    Call(h.Input, p);
    return true;
  }
  TCommandPacket p;
  DecodeCommand(packet, size, p);
  switch (p.Command) {
    case cmdProfile: Call(h.Profile, p); return true;
    case cmdPlayerId: Call(h.PlayerId, p); return true;
    case cmdChoice: Call(h.Choice, p); return true;
    case cmdReady: Call(h.Ready, p); return true;
    default: return false;  // the grid and the start come only from the host
  }
}

bool DispatchClientPacket(const uint8_t* packet, size_t size, const TClientPacketHandlers& h) {
  if (packet == nullptr) return false;
  const int expected = PacketSizeAt(TStreamSide::Client, packet, size);
  if (expected <= 0 || static_cast<size_t>(expected) != size) return false;
  if (Int16At(packet) == pkInput) {
    TInputSet set;
    DecodeInputSet(packet, size, set);
    Call(h.InputSet, set);
    return true;
  }
  if (Int16At(packet + 2) == cmdGrid) {
    TGridPacket g;
    DecodeGrid(packet, size, g);
    Call(GridHoldsItems(g) ? h.ItemGrid : h.FieldGrid, g);
    return true;
  }
  TCommandPacket p;
  DecodeCommand(packet, size, p);
  // Slot numbers index the table of ten players: one out of range makes the packet
  // meaningless, so it is dropped here rather than trusted by every handler.
  switch (p.Command) {
    case cmdProfile:
      if (!IsSlot(p.C)) return false;
      Call(h.Profile, p);
      return true;
    case cmdPlayerId:
      if (!IsClientSlot(p.A)) return false;
      Call(h.PlayerId, p.A);
      return true;
    case cmdChoice:
      if (!IsSlot(p.A)) return false;
      Call(h.Choice, p);
      return true;
    case cmdReady: Call(h.Ready); return true;
    case cmdStart: Call(h.Start); return true;
    default: return false;
  }
}
