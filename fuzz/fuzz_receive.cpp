// Arbitrary bytes from the network, cut into reads at arbitrary points, through the
// host's and the client's receive paths: the stream cutters, the decoders and the
// dispatch. Besides not crashing, the paths must agree with themselves:
// - every packet passed on has the size its side's rules fix, and decodes and encodes
//   back to the same bytes (spare bytes aside);
// - a handler never sees a slot number out of its range;
// - however the bytes are cut, the packets before the first undecipherable bytes are
//   the same, and with no such bytes the whole result is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "wire/PacketStream.h"

namespace {

using TBytes = std::vector<uint8_t>;

void Require(bool ok) {
  if (!ok) std::abort();
}

template <size_t N>
bool Same(const std::array<uint8_t, N>& encoded, const uint8_t* p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (encoded[i] != p[i]) return false;
  }
  return true;
}

void CheckRoundTrip(const uint8_t* p, size_t n) {
  if (n == CommandPacketSize) {
    TCommandPacket c;
    Require(DecodeCommand(p, n, c) && Same(EncodeCommand(c), p, 0, n));
  } else if (n == GridPacketSize) {
    TGridPacket g;
    Require(DecodeGrid(p, n, g));
    const auto back = EncodeGrid(g);
    Require(Same(back, p, 0, GridCellsOffset + FieldCells));
    for (size_t i = GridCellsOffset + FieldCells; i < n; ++i) Require(back[i] == 0);
  } else if (n == InputPacketSize) {
    TInputPacket i;
    Require(DecodeInput(p, n, i) && Same(EncodeInput(i), p, 0, n));
  } else {
    Require(n == InputSetSize);
    TInputSet s;
    Require(DecodeInputSet(p, n, s) && Same(EncodeInputSet(s), p, 0, n));
  }
}

const THostPacketHandlers& HostHandlers() {
  static const THostPacketHandlers h = [] {
    THostPacketHandlers x;
    x.Profile = [](const TCommandPacket& p) { Require(p.Command == cmdProfile); };
    x.PlayerId = [](const TCommandPacket& p) { Require(p.Command == cmdPlayerId); };
    x.Choice = [](const TCommandPacket& p) { Require(p.Command == cmdChoice); };
    x.Ready = [](const TCommandPacket& p) { Require(p.Command == cmdReady); };
    x.Input = [](const TInputPacket& p) { Require(p.Kind == pkInput); };
    return x;
  }();
  return h;
}

const TClientPacketHandlers& ClientHandlers() {
  static const TClientPacketHandlers h = [] {
    TClientPacketHandlers x;
    x.Profile = [](const TCommandPacket& p) { Require(p.C >= 0 && p.C < MaxPlayers); };
    x.PlayerId = [](int32_t slot) { Require(slot >= 1 && slot < MaxPlayers); };
    x.FieldGrid = [](const TGridPacket& g) { Require(!GridHoldsItems(g)); };
    x.ItemGrid = [](const TGridPacket& g) { Require(GridHoldsItems(g)); };
    x.Choice = [](const TCommandPacket& p) { Require(p.A >= 0 && p.A < MaxPlayers); };
    x.InputSet = [](const TInputSet& s) { Require(s.Entries[0].Kind == pkInput); };
    return x;
  }();
  return h;
}

struct TRun {
  std::vector<TBytes> Packets;
  uint64_t Discarded = 0;
  size_t Buffered = 0;
};

// Cuts: 0 one read, 1 one byte per read, otherwise reads of pseudo-random sizes.
TRun Run(TStreamSide side, const uint8_t* data, size_t size, uint64_t cuts) {
  TRun run;
  TPacketStream stream(side, [&](const uint8_t* p, size_t n) {
    Require(PacketSizeAt(side, p, n) == static_cast<int>(n));
    CheckRoundTrip(p, n);
    if (side == TStreamSide::Host) {
      DispatchHostPacket(p, n, HostHandlers());
    } else {
      DispatchClientPacket(p, n, ClientHandlers());
    }
    run.Packets.emplace_back(p, p + n);
  });
  size_t at = 0;
  uint64_t state = cuts | 1;
  while (at < size) {
    size_t n = size - at;
    if (cuts == 1) {
      n = 1;
    } else if (cuts > 1) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      n = std::min<size_t>(n, 1 + state % 400);
    }
    stream.Feed(data + at, n);
    at += n;
  }
  run.Discarded = stream.DiscardedBytes();
  run.Buffered = stream.Buffered();
  Require(run.Buffered < GridPacketSize);
  return run;
}

bool IsPrefix(const std::vector<TBytes>& a, const std::vector<TBytes>& b) {
  if (a.size() > b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  for (TStreamSide side : {TStreamSide::Host, TStreamSide::Client}) {
    const TRun whole = Run(side, data, size, 0);
    const TRun runs[] = {Run(side, data, size, 1), Run(side, data, size, hash | 2)};
    for (const TRun& r : runs) {
      // The cut points depend only on the bytes up to the first undecipherable ones.
      Require(IsPrefix(whole.Packets, r.Packets));
      Require((whole.Discarded == 0) == (r.Discarded == 0));
      if (whole.Discarded == 0) Require(r.Packets == whole.Packets && r.Buffered == whole.Buffered);
    }
  }
  return 0;
}
