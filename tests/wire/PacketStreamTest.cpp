/*
 * Checks how a byte stream is cut into packets and how packets reach their handlers. The helpers
 * at the top encode packets as plain byte vectors; the stream tests feed them to a TPacketStream
 * in reads of different sizes and compare what its sink gets. The dispatch tests pass single
 * packets to DispatchHostPacket or DispatchClientPacket and compare the lines a TTrace records,
 * and the last test joins both halves. The receiving side matters throughout, since host and
 * client can read the same leading bytes as packets of different sizes.
 */
#include "wire/PacketStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

template <size_t N>
TBytes Vec(const std::array<uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

TBytes Cmd(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0) { return Vec(EncodeCommand(MakeCommand(command, a, b, c))); }

// Cell 0 is overwritten, so a test that wants to see `fill` reads cell 1.
TBytes Grid(int32_t selector, uint8_t fill) {
  TGridPacket g;
  g.Selector = selector;
  g.Cells.fill(fill);
  g.Cells[0] = 0x01;  // a cell byte that looks like the start of a packet
  return Vec(EncodeGrid(g));
}

TBytes Input(uint16_t pressed, uint16_t held, int16_t player) { return Vec(EncodeInput({pkInput, pressed, held, player})); }

// Entry k has Pressed = base + k, so an entry read from the wrong place shows: Set(0x30) has 48 +
// 9 = 57 in entry 9.
TBytes Set(uint16_t base) {
  TInputSet s;
  for (int k = 0; k < MaxPlayers; ++k) s.Entries[static_cast<size_t>(k)] = {pkInput, static_cast<uint16_t>(base + k), 0, static_cast<int16_t>(k)};
  return Vec(EncodeInputSet(s));
}

TBytes Join(const std::vector<TBytes>& packets) {
  TBytes out;
  for (const TBytes& p : packets) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What a client sends a host, and what a host sends a client, in one exchange.
std::vector<TBytes> HostBound() {
  return {Cmd(cmdProfile, 2, 0x00FF8040, 0), Cmd(cmdPlayerId), Input(btnA, btnA | btnLeft, 3), Cmd(cmdChoice, 4, psPlaying),
          Cmd(cmdReady), Input(0, btnDown, 3), Cmd(99), Input(0, 0, 3)};
}
std::vector<TBytes> ClientBound() {
  // Mixes the client's three sizes, 48, 320 and 80 bytes, so that one wrong cut would shift what
  // follows.
  return {Cmd(cmdProfile, 1, 0x00112233, 4), Cmd(cmdPlayerId, 4), Grid(gridField, tiSoftBlock), Cmd(cmdChoice, 4, psSitOut),
          Grid(gridItems, ikFireUp), Set(0x10), Cmd(cmdReady), Cmd(cmdStart), Set(0x20), Cmd(42)};
}

struct TCollector {
  std::vector<TBytes> Packets;
  // The sink holds a pointer to this collector, which must outlive the stream and stay in place;
  // the bytes are copied, so the packets can be compared after the feed.
  TPacketStream::TSink Sink() {
    return [this](const uint8_t* p, size_t n) { Packets.emplace_back(p, p + n); };
  }
};

// Feeds `stream` in reads whose sizes come from `cut` (called with what is left).
template <class Cut>
void FeedInReads(TPacketStream& stream, const TBytes& bytes, Cut cut) {
  size_t at = 0;
  while (at < bytes.size()) {
    // The cut must be at least 1, or the loop would not advance; one larger than what is left is
    // shortened, as three bytes per read may need at the end.
    const size_t n = std::min(bytes.size() - at, cut(bytes.size() - at));
    stream.Feed(bytes.data() + at, n);
    at += n;
  }
}

TEST(PacketStream, EveryWayOfCuttingTheStreamGivesTheSamePacketsInOrder) {
  struct TSideCase {
    const char* What;
    TStreamSide Side;
    std::vector<TBytes> Packets;
  };
  const TSideCase sides[] = {{"host", TStreamSide::Host, HostBound()}, {"client", TStreamSide::Client, ClientBound()}};
  for (const TSideCase& side : sides) {
    const TBytes stream = Join(side.Packets);
    // A fixed seed keeps the cuts the same from run to run. The 20 random cases share this
    // generator and go on where the one before stopped, so `seed` merely numbers them.
    std::mt19937 random(7);
    struct TCutCase {
      std::string What;
      std::function<size_t(size_t)> Cut;
    };
    std::vector<TCutCase> cuts = {
        {"one read", [](size_t left) { return left; }},
        {"one byte per read", [](size_t) { return size_t{1}; }},
        {"three bytes per read", [](size_t) { return size_t{3}; }},
    };
    for (int seed = 0; seed < 20; ++seed) {
      cuts.push_back({"random cuts " + std::to_string(seed), [&random](size_t left) {
                        // At most 400 bytes, more than the largest packet's 320, so a read may end
                        // inside a packet or span several.
                        return std::uniform_int_distribution<size_t>(1, std::min<size_t>(left, 400))(random);
                      }});
    }
    for (const TCutCase& cut : cuts) {
      TCollector got;
      TPacketStream s(side.Side, got.Sink());
      FeedInReads(s, stream, cut.Cut);
      EXPECT_EQ(got.Packets, side.Packets) << side.What << ", " << cut.What;
      EXPECT_EQ(s.Buffered(), 0u) << side.What << ", " << cut.What;
      EXPECT_EQ(s.DiscardedBytes(), 0u) << side.What << ", " << cut.What;
    }
  }
}

TEST(PacketStream, SizesDependOnTheReceiver) {
  const struct {
    const char* What;
    TStreamSide Side;
    TBytes Head;
    // 0 means that more bytes are needed to tell, -1 that the kind is unknown. A client needs four
    // bytes for a command, as bytes 2 and 3 decide between 48 and 320; a host knows 48 after two.
    // Kinds are 16-bit little-endian, so 01 01 is 257 and not a command.
    int Size;
  } cases[] = {
      {"host, command", TStreamSide::Host, {0x01, 0x00}, 48},
      {"host, grid command from a client", TStreamSide::Host, {0x01, 0x00, 0x05, 0x00}, 48},
      {"host, input", TStreamSide::Host, {0x02, 0x00}, 8},
      {"client, command", TStreamSide::Client, {0x01, 0x00, 0x07, 0x00}, 48},
      {"client, grid", TStreamSide::Client, {0x01, 0x00, 0x05, 0x00}, 320},
      {"client, input set", TStreamSide::Client, {0x02, 0x00}, 80},
      {"client, command not known yet", TStreamSide::Client, {0x01, 0x00, 0x05}, 0},
      {"one byte tells nothing", TStreamSide::Host, {0x01}, 0},
      {"kind 0", TStreamSide::Host, {0x00, 0x00}, -1},
      {"kind 3", TStreamSide::Client, {0x03, 0x00}, -1},
      {"kind 257", TStreamSide::Client, {0x01, 0x01, 0x05, 0x00}, -1},
      {"kind -1", TStreamSide::Host, {0xff, 0xff}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PacketSizeAt(c.Side, c.Head.data(), c.Head.size()), c.Size) << c.What;
}

TEST(PacketStream, BytesOfAnUnknownKindAreDroppedUpToTheEndOfTheRead) {
  const TBytes ready = Cmd(cmdReady);
  // Starts with kind 3; the 01 00 further on looks like a command, but the stream does not search
  // for a new start.
  const TBytes junk = {0x03, 0x00, 0x01, 0x00, 0x07, 0x00};
  for (TStreamSide side : {TStreamSide::Host, TStreamSide::Client}) {
    TCollector got;
    TPacketStream s(side, got.Sink());
    // A whole packet, then junk, then a packet in the same read: the junk takes the
    // rest of that read with it, since nothing in it can be cut.
    s.Feed(Join({ready, junk, ready}).data(), ready.size() * 2 + junk.size());
    EXPECT_EQ(got.Packets, std::vector<TBytes>{ready});
    EXPECT_EQ(s.Buffered(), 0u);
    // The 6 bytes of junk and the 48 of the second packet, 54 in all.
    EXPECT_EQ(s.DiscardedBytes(), junk.size() + ready.size());
    // The connection goes on: the next read is cut as usual.
    s.Feed(ready.data(), ready.size());
    EXPECT_EQ(got.Packets, (std::vector<TBytes>{ready, ready}));
  }
}

TEST(PacketStream, APartPacketWaitsForTheRestAndResetForgetsIt) {
  TCollector got;
  TPacketStream s(TStreamSide::Client, got.Sink());
  const TBytes grid = Grid(gridField, 0);
  // One byte short of a whole grid, so nothing may be delivered yet.
  s.Feed(grid.data(), 319);
  EXPECT_TRUE(got.Packets.empty());
  EXPECT_EQ(s.Buffered(), 319u);
  s.Feed(grid.data() + 319, 1);
  EXPECT_EQ(got.Packets, std::vector<TBytes>{grid});

  s.Feed(grid.data(), 100);
  // Without the reset, the 48 bytes of the start command would be taken as bytes 100 to 147 of the
  // unfinished grid.
  s.Reset();
  const TBytes start = Cmd(cmdStart);
  s.Feed(start.data(), start.size());
  EXPECT_EQ(got.Packets, (std::vector<TBytes>{grid, start}));
}

TEST(PacketStream, BytesFedFromInsideTheSinkWaitForThePacketInHand) {
  // The host's read handler pumps messages while it waits, so more bytes of the same
  // connection can arrive while a packet is being handled.
  const std::vector<TBytes> packets = HostBound();
  const TBytes first = Join({packets[0], packets[1], packets[2]});
  const TBytes later = Join({packets[3], packets[4]});
  // They wait until the packet in hand is done: handlers never run inside each other.
  std::vector<TBytes> got;
  bool inSink = false, nested = false;
  TPacketStream s(TStreamSide::Host);
  s.SetSink([&](const uint8_t* p, size_t n) {
    nested = nested || inSink;
    inSink = true;
    got.emplace_back(p, p + n);
    // Feeds once, during the first packet, when two packets of the first read are still waiting;
    // the order checked below puts the later ones behind those.
    if (got.size() == 1) s.Feed(later.data(), later.size());
    inSink = false;
  });
  s.Feed(first.data(), first.size());
  EXPECT_EQ(got, (std::vector<TBytes>{packets[0], packets[1], packets[2], packets[3], packets[4]}));
  EXPECT_FALSE(nested);
}

TEST(PacketStream, ASinkThatResetsOrDestroysTheStreamStopsTheCutting) {
  const TBytes three = Join({Cmd(cmdReady), Cmd(cmdReady), Cmd(cmdReady)});
  int calls = 0;
  TPacketStream s(TStreamSide::Host, [&](const uint8_t*, size_t) {
    ++calls;
    // Forgets the two packets still waiting, 96 bytes, so the sink must not be called for them.
    s.Reset();
  });
  s.Feed(three.data(), three.size());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(s.Buffered(), 0u);

  calls = 0;
  auto owned = std::make_unique<TPacketStream>(TStreamSide::Host);
  owned->SetSink([&](const uint8_t*, size_t) {
    ++calls;
    // Destroys the stream while its Feed is still running, so after the sink returns Feed must not
    // touch a member.
    owned.reset();  // the connection's state went away with its departure
  });
  owned->Feed(three.data(), three.size());
  EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- dispatch

// Records each handler call as a short line.
struct TTrace {
  std::vector<std::string> Lines;
  void Add(const std::string& s) { Lines.push_back(s); }

  THostPacketHandlers Host() {
    THostPacketHandlers h;
    h.Profile = [this](const TCommandPacket& p) { Add("profile " + std::to_string(p.A) + " " + std::to_string(p.B)); };
    h.PlayerId = [this](const TCommandPacket&) { Add("player id"); };
    h.Choice = [this](const TCommandPacket& p) { Add("choice " + std::to_string(p.B)); };
    h.Ready = [this](const TCommandPacket&) { Add("ready"); };
    h.Input = [this](const TInputPacket& p) { Add("input " + std::to_string(p.Pressed) + " " + std::to_string(p.Held)); };
    return h;
  }
  TClientPacketHandlers Client() {
    TClientPacketHandlers h;
    h.Profile = [this](const TCommandPacket& p) { Add("profile " + std::to_string(p.C)); };
    h.PlayerId = [this](int32_t slot) { Add("player id " + std::to_string(slot)); };
    // Cell 1, since Grid puts its own value into cell 0.
    h.FieldGrid = [this](const TGridPacket& g) { Add("field " + std::to_string(g.Cells[1])); };
    h.ItemGrid = [this](const TGridPacket& g) { Add("items " + std::to_string(g.Cells[1])); };
    h.Choice = [this](const TCommandPacket& p) { Add("choice " + std::to_string(p.A) + " " + std::to_string(p.B)); };
    h.Ready = [this] { Add("ready"); };
    h.Start = [this] { Add("start"); };
    h.InputSet = [this](const TInputSet& s) { Add("set " + std::to_string(s.Entries[9].Pressed)); };
    return h;
  }
};

// `Expected` also fixes the return value: dispatch must return true exactly when a handler was
// called.
struct TDispatchCase {
  const char* What;
  TBytes Packet;
  std::string Expected;  // empty: ignored
};

TEST(HostDispatch, HandlesWhatClientsSendAndIgnoresTheRest) {
  // 0x7f00ff is 8323327, and btnB with btnRight is 32 + 8 = 40. The values marked as not read, 77
  // and 42, are outside the slot range and must not stop the packet.
  const TDispatchCase cases[] = {
      {"profile", Cmd(cmdProfile, 3, 0x7f00ff), "profile 3 8323327"},
      {"slot request", Cmd(cmdPlayerId), "player id"},
      {"choice, A not read", Cmd(cmdChoice, 77, psSitOut), "choice 1"},
      {"ready", Cmd(cmdReady), "ready"},
      {"input, player not read", Input(btnB, btnB | btnRight, 42), "input 32 40"},
      {"grid from a client", Cmd(cmdGrid, gridItems), ""},
      {"start from a client", Cmd(cmdStart), ""},
      {"command 0", Cmd(0), ""},
      {"command 9", Cmd(9), ""},
      {"kind 0", TBytes(48, 0), ""},
      {"kind 3", [] { TBytes b(48, 0); b[0] = 3; return b; }(), ""},
      {"a command cut short", [] { TBytes b = Cmd(cmdReady); b.pop_back(); return b; }(), ""},
  };
  for (const TDispatchCase& c : cases) {
    TTrace trace;
    const bool handled = DispatchHostPacket(c.Packet.data(), c.Packet.size(), trace.Host());
    EXPECT_EQ(handled, !std::string(c.Expected).empty()) << c.What;
    EXPECT_EQ(trace.Lines, c.Expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Expected}) << c.What;
  }
}

TEST(ClientDispatch, HandlesWhatTheHostSendsAndDropsSlotsOutOfRange) {
  // Slot 0 is the host's: a profile may name it, a client's own slot may not, so own slots run
  // from 1 to 9. 0x10000003 would pass as slot 3 if cut to 16 bits before the range check. A
  // selector other than gridField counts as item kinds, -1 included.
  const TDispatchCase cases[] = {
      {"profile of slot 0", Cmd(cmdProfile, 0, 0, 0), "profile 0"},
      {"profile of slot 9", Cmd(cmdProfile, 0, 0, 9), "profile 9"},
      {"profile of slot 10", Cmd(cmdProfile, 0, 0, 10), ""},
      {"profile of slot -1", Cmd(cmdProfile, 0, 0, -1), ""},
      {"own slot 1", Cmd(cmdPlayerId, 1), "player id 1"},
      {"own slot 9", Cmd(cmdPlayerId, 9), "player id 9"},
      {"own slot 0, the host's", Cmd(cmdPlayerId, 0), ""},
      {"own slot 10", Cmd(cmdPlayerId, 10), ""},
      {"choice of slot 3", Cmd(cmdChoice, 3, psPlaying), "choice 3 5"},
      {"choice of slot 10", Cmd(cmdChoice, 10, psPlaying), ""},
      {"choice of a huge slot", Cmd(cmdChoice, 0x10000003, psPlaying), ""},
      {"field grid", Grid(gridField, 2), "field 2"},
      {"item grid", Grid(gridItems, 1), "items 1"},
      {"selector 2 is item kinds", Grid(2, 1), "items 1"},
      {"selector -1 is item kinds", Grid(-1, 2), "items 2"},
      {"ready", Cmd(cmdReady), "ready"},
      {"start", Cmd(cmdStart), "start"},
      {"input set", Set(0x30), "set 57"},
      {"command 2", Cmd(2), ""},
      {"command 300", Cmd(300), ""},
      {"kind 0", TBytes(80, 0), ""},
      {"an input of one player", Input(1, 1, 1), ""},
  };
  for (const TDispatchCase& c : cases) {
    TTrace trace;
    const bool handled = DispatchClientPacket(c.Packet.data(), c.Packet.size(), trace.Client());
    EXPECT_EQ(handled, !c.Expected.empty()) << c.What;
    EXPECT_EQ(trace.Lines, c.Expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Expected}) << c.What;
  }
}

TEST(ClientDispatch, AStreamWithUnknownPacketsDeliversOnlyTheKnownOnes) {
  TTrace trace;
  const TClientPacketHandlers handlers = trace.Client();
  // Holds `handlers` by reference, which is declared first and so outlives the stream.
  TPacketStream s(TStreamSide::Client, [&](const uint8_t* p, size_t n) { DispatchClientPacket(p, n, handlers); });
  // The first read yields the profile alone, as slot 12 is out of range and command 77 unknown.
  // The division into reads matters: joined to the second, the third read would be discarded with
  // its kind 0 bytes.
  const TBytes reads[] = {Join({Cmd(cmdPlayerId, 12), Cmd(cmdProfile, 0, 0, 2), Cmd(77)}),
                          {0x00, 0x00, 0x11, 0x22},  // kind 0: dropped with its read
                          Join({Grid(2, 0), Cmd(cmdStart)})};
  for (const TBytes& r : reads) s.Feed(r.data(), r.size());
  EXPECT_EQ(trace.Lines, (std::vector<std::string>{"profile 2", "items 0", "start"}));
}

}  // namespace
