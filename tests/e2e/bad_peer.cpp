// A hostile peer for the end-to-end runs. It speaks the wire format through the game's
// own encoders, as a client of our host or as a host that our client joins, and
// misbehaves in the way its mode names. Everything is on 127.0.0.1; no wait is without
// a deadline, and every mode ends by --limit seconds at the latest.
//
//   bad_peer MODE --port N [--limit S] [--hold S] [--seed N]
//
// Against `kerblam --host`:
//   client-midround  plays like an honest client and, while each round runs, also sends
//                    profiles and choices, out-of-range slots, body type 255, names with
//                    no terminator, unknown kinds and commands, and packets delivered in
//                    two pieces cut at every byte boundary; runs until the host closes
//   client-stale     two connections: one chooses to take part without ever sending a
//                    profile, the other asks to be dying between rounds; each waits for
//                    a newcomer before it acknowledges ("newcomer" lines tell when)
//   client-flood     200 connections within a second, each sending nothing, a cut
//                    packet, junk or a profile; counts those the host closed
//   client-silent    connects, sends nothing, reads for --hold seconds, leaves
//   client-noread    plays, then in its second round stops reading and floods requests
//                    until the host drops it
// For `kerblam --join`:
//   host-hostile     a field with no border holding every tile code, every item kind,
//                    odd profiles, choices and slots, unknown kinds after packets, every
//                    packet cut in two; three rounds, then a cut packet and the close
//   host-silent      accepts, reads everything, sends nothing for --hold seconds
//   host-noread      accepts, never reads, sends grids until the client leaves
//   host-hangup      accepts one connection and closes it at once
//
// With BAD_PEER_LOG=PATH set, every read and write is logged in hex to PATH.<pid>.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wire/PacketStream.h"
#include "wire/Packets.h"

namespace {

using TBytes = std::vector<uint8_t>;

int Port = 0;
int64_t DeadlineMs = 0;
int HoldSeconds = 2;
uint64_t Seed = 1;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
bool Expired() { return NowMs() >= DeadlineMs; }
void PauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

FILE* WireLog = nullptr;

void LogBytes(const char* what, int fd, const uint8_t* data, size_t len) {
  if (WireLog == nullptr) return;
  std::fprintf(WireLog, "%lld %s %d %zu:", static_cast<long long>(NowMs() % 100000), what, fd, len);
  for (size_t i = 0; i < len; ++i) std::fprintf(WireLog, " %02x", data[i]);
  std::fprintf(WireLog, "\n");
  std::fflush(WireLog);
}

// One line per event, flushed at once: the scripts wait for some of them.
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

uint32_t NextRandom() {
  Seed ^= Seed << 13;
  Seed ^= Seed >> 7;
  Seed ^= Seed << 17;
  return static_cast<uint32_t>(Seed >> 11);
}

template <size_t N>
TBytes Bytes(const std::array<uint8_t, N>& a) {
  return TBytes(a.begin(), a.end());
}

TBytes Command(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return Bytes(EncodeCommand(MakeCommand(command, a, b, c)));
}

// A profile whose name fills all 32 bytes: no terminator.
TBytes Profile(int32_t body, uint32_t colour, int32_t slot, uint8_t nameByte) {
  TCommandPacket p = MakeCommand(cmdProfile, body, static_cast<int32_t>(colour), slot);
  p.Data.fill(nameByte);
  return Bytes(EncodeCommand(p));
}

TBytes Input(uint16_t pressed, uint16_t held, int16_t player) {
  TInputPacket p;
  p.Pressed = pressed;
  p.Held = held;
  p.Player = player;
  return Bytes(EncodeInput(p));
}

// Bytes that begin with a kind nobody takes: the receiver drops what it holds.
TBytes Junk() {
  static const int16_t kinds[] = {0, 3, -1, 0x7fff, 9};
  const int16_t kind = kinds[NextRandom() % 5];
  TBytes b{static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8)};
  const size_t n = NextRandom() % 40;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(NextRandom()));
  return b;
}

TBytes Join(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------- sockets

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void SetOptions(int fd, int rcvbuf) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
}

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Starts a connection to our port; -1 when no socket could be had.
int StartConnect(int rcvbuf = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  SetOptions(fd, rcvbuf);
  SetNonBlocking(fd);
  const sockaddr_in a = Loopback(Port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// 1 connected, 0 still connecting, -1 failed.
int ConnectResult(int fd, int waitMs) {
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, waitMs) <= 0) return 0;
  int error = 0;
  socklen_t len = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
  return error == 0 && (p.revents & POLLOUT) != 0 ? 1 : -1;
}

int Connect(int rcvbuf = 0) {
  const int fd = StartConnect(rcvbuf);
  if (fd < 0) return -1;
  while (!Expired()) {
    const int r = ConnectResult(fd, 50);
    if (r > 0) return fd;
    if (r < 0) break;
  }
  close(fd);
  return -1;
}

int Listen(int rcvbuf = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  SetOptions(fd, rcvbuf);
  const sockaddr_in a = Loopback(Port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(fd, 5) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Accept(int listener) {
  while (!Expired()) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        SetNonBlocking(fd);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
      }
    }
  }
  return -1;
}

// Writes every byte, waiting for room until the deadline; false once the peer is gone.
bool SendAll(int fd, const uint8_t* data, size_t len) {
  while (len > 0) {
    const ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      LogBytes("out", fd, data, static_cast<size_t>(n));
      data += n;
      len -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (Expired()) return false;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 20);
    if ((p.revents & (POLLERR | POLLHUP)) != 0) return false;
  }
  return true;
}

bool SendAll(int fd, const TBytes& b) { return SendAll(fd, b.data(), b.size()); }

// Two deliveries cut after `cut` bytes (none when cut is 0 or the whole), apart in time.
bool SendCut(int fd, const TBytes& b, size_t cut) {
  if (cut == 0 || cut >= b.size()) return SendAll(fd, b);
  if (!SendAll(fd, b.data(), cut)) return false;
  PauseMs(1);
  return SendAll(fd, b.data() + cut, b.size() - cut);
}

// A connection and the packets cut from what it receives.
struct TLink {
  int Fd = -1;
  bool Gone = false;
  bool Reading = true;
  TPacketStream In;

  explicit TLink(TStreamSide side) : In(side) {}
  ~TLink() {
    if (Fd >= 0) close(Fd);
  }
  void Send(const TBytes& b) {
    if (!Gone && !SendAll(Fd, b)) Gone = true;
  }
  void SendCut(const TBytes& b, size_t cut) {
    if (!Gone && !::SendCut(Fd, b, cut)) Gone = true;
  }
};

// Waits up to waitMs for any of the links to have bytes, and feeds each what it has.
void PollLinks(const std::vector<TLink*>& links, int waitMs) {
  std::vector<pollfd> fds;
  std::vector<TLink*> polled;
  for (TLink* l : links) {
    if (l->Gone || !l->Reading) continue;
    fds.push_back({l->Fd, POLLIN, 0});
    polled.push_back(l);
  }
  if (fds.empty()) {
    PauseMs(waitMs);
    return;
  }
  if (poll(fds.data(), fds.size(), waitMs) <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    uint8_t buffer[4096];
    const ssize_t n = recv(polled[i]->Fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      LogBytes("in", polled[i]->Fd, buffer, static_cast<size_t>(n));
      polled[i]->In.Feed(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      polled[i]->Gone = true;
    }
  }
}

// ---------------------------------------------------------------- hostile clients

// The parts of an honest client that keep a round going: the profile, the slot
// request, acknowledgements of grids, and one input on the start and on each set.
// Anything a mode adds rides on the hooks.
struct TClient : TLink {
  int Slot = 0;
  int Rounds = 0;  // starts seen
  int Sets = 0;    // sets seen in the current round
  int64_t LastSetMs = 0;
  int64_t LastInputMs = 0;
  int64_t LastHeardMs = 0;  // anything from the host
  int64_t LastNudgeMs = 0;
  // Junk takes along whatever arrives with it, and a packet cut short leaves the rest of
  // the stream out of step, so an acknowledgement can be lost: with this set, a quiet
  // host gets another one now and then. The host asks for no more than one at a time.
  bool NudgeWhenQuiet = false;
  TBytes LastInput;
  std::vector<int> SlotsSeen;  // slots of every profile the host sent
  std::function<void()> OnSlot, OnRoundStart, OnSet;
  std::function<void(const TCommandPacket&)> OnProfile;
  std::function<TBytes()> NextInput;
  std::function<TBytes()> AfterInput;  // sent in the same delivery as the input
  bool SkipInput = false;              // a hook has sent this set's input itself

  TClient() : TLink(TStreamSide::Client) {
    In.SetSink([this](const uint8_t* p, size_t n) { Handle(p, n); });
    NextInput = [] { return Input(static_cast<uint16_t>(NextRandom()), static_cast<uint16_t>(NextRandom()), 1); };
  }

  void Handle(const uint8_t* p, size_t n) {
    LastHeardMs = NowMs();
    TClientPacketHandlers h;
    h.PlayerId = [this](int32_t slot) {
      const bool first = Slot == 0;
      Slot = slot;
      if (first && OnSlot) OnSlot();
    };
    h.Profile = [this](const TCommandPacket& c) {
      SlotsSeen.push_back(c.C);
      if (OnProfile) OnProfile(c);
    };
    h.FieldGrid = [this](const TGridPacket&) { Send(Command(cmdReady)); };
    h.ItemGrid = h.FieldGrid;
    h.Start = [this] {
      ++Rounds;
      Sets = 0;
      if (OnRoundStart) OnRoundStart();
      SendInput();
    };
    h.InputSet = [this](const TInputSet&) {
      ++Sets;
      LastSetMs = NowMs();
      if (OnSet) OnSet();
      SendInput();
    };
    DispatchClientPacket(p, n, h);
  }

  void SendInput() {
    if (SkipInput) {
      SkipInput = false;
      return;
    }
    LastInput = NextInput();
    LastInputMs = NowMs();
    Send(AfterInput ? Join(LastInput, AfterInput()) : LastInput);
  }

  bool Open(int rcvbuf = 0) {
    Fd = Connect(rcvbuf);
    Gone = Fd < 0;
    return !Gone;
  }

  // Between reads: asks for the slot until it is known, and sends the last input again
  // when a round seems stuck (junk sent after it may have taken it along).
  void Tick() {
    const int64_t now = NowMs();
    if (Slot == 0 && now - LastInputMs >= 20) {
      LastInputMs = now;
      Send(Command(cmdPlayerId));
    }
    if (Rounds > 0 && !LastInput.empty() && now - LastInputMs >= 150 && now - LastSetMs < 3000) {
      LastInputMs = now;
      Send(LastInput);
    }
    if (NudgeWhenQuiet && Slot != 0 && now - LastHeardMs >= 300 && now - LastNudgeMs >= 300) {
      LastNudgeMs = now;
      Send(Command(cmdReady));
    }
  }

  bool KnowsSlot(int slot) const {
    for (int s : SlotsSeen) {
      if (s == slot) return true;
    }
    return false;
  }
};

void RunClients(const std::vector<TClient*>& clients, const std::function<bool()>& done) {
  std::vector<TLink*> links(clients.begin(), clients.end());
  while (!Expired() && !done()) {
    PollLinks(links, 5);
    for (TClient* c : clients) c->Tick();
  }
}

bool AllGone(const std::vector<TClient*>& clients) {
  for (const TClient* c : clients) {
    if (!c->Gone) return false;
  }
  return true;
}

int ClientMidround() {
  TClient c;
  if (!c.Open()) return 1;
  int mischief = 0;
  c.NudgeWhenQuiet = true;
  c.Send(Profile(2, 0xFF80C040u, 0, 'A'));
  c.OnSlot = [&] {
    c.Send(Command(cmdChoice, c.Slot, psPlaying));
    c.Send(Command(cmdReady));
  };
  c.NextInput = [] {
    // Every bit of both words, and a player field that names nobody.
    static const int16_t players[] = {0, -1, 10, 0x7fff, -32768, 3};
    return Input(static_cast<uint16_t>(NextRandom()), static_cast<uint16_t>(NextRandom()),
                 players[NextRandom() % 6]);
  };
  // Junk after every third input, in the same delivery: it cannot take the input along.
  c.AfterInput = [&] { return c.Sets % 3 == 0 ? Junk() : TBytes{}; };
  // Before the input of each set, one of these; their effect would show at once, at a
  // different frame on each machine, if the host did not hold it until the round's end.
  c.OnSet = [&] {
    const int k = c.Sets;
    const size_t cut = static_cast<size_t>(k % 48);
    switch (k % 6) {
      case 0:
        c.SendCut(Profile(k % 2 == 0 ? 255 : static_cast<int32_t>(NextRandom() % 256), NextRandom(),
                          static_cast<int32_t>(NextRandom()), static_cast<uint8_t>('a' + k % 26)),
                  cut);
        ++mischief;
        break;
      case 1: {
        // Choices for the next round, some an honest client makes and some not, with
        // any slot in A.
        static const int32_t choices[] = {psSitOut, psPlaying, psDying, psGhost, psEmpty, 0x105, -255, psOut};
        c.SendCut(Command(cmdChoice, static_cast<int32_t>(NextRandom()), choices[(k / 6) % 8]), cut);
        ++mischief;
        break;
      }
      case 2:
        c.SendCut(Command(cmdReady), cut);
        break;
      case 3: {
        // Commands the host does not take from a client, or at all.
        static const int16_t commands[] = {cmdGrid, cmdStart, 0, 2, 9, -1, 0x7fff};
        c.SendCut(Command(commands[(k / 6) % 7], -1, 1000, 99), cut);
        break;
      }
      case 4:
        c.SendCut(Command(cmdPlayerId, 77, 88, 99), cut);
        break;
      default:
        // The input itself in two pieces, cut at each of its boundaries in turn.
        c.LastInput = c.NextInput();
        c.LastInputMs = NowMs();
        c.SendCut(c.LastInput, 1 + static_cast<size_t>(k / 6) % 7);
        c.SkipInput = true;
        break;
    }
  };
  RunClients({&c}, [&] { return c.Gone; });
  Say("midround: %d rounds, %d mischief packets in rounds, slot %d", c.Rounds, mischief, c.Slot);
  return c.Rounds > 0 && mischief > 0 ? 0 : 1;
}

int ClientStale() {
  // The dying one joins first so that its slot is known when the other one hears of it.
  TClient dying, noProfile;
  if (!dying.Open()) return 1;
  dying.Send(Profile(1, 0xFF00FF00u, 0, 'D'));
  RunClients({&dying}, [&] { return dying.Slot != 0 || dying.Gone; });
  dying.Send(Command(cmdChoice, dying.Slot, psPlaying));
  dying.Send(Command(cmdReady));
  if (!noProfile.Open()) return 1;
  RunClients({&noProfile}, [&] { return noProfile.Slot != 0 || noProfile.Gone; });
  noProfile.Send(Command(cmdChoice, noProfile.Slot, psPlaying));
  const std::vector<TClient*> both{&dying, &noProfile};
  // Slots are given lowest first, so a newcomer's is above both of ours.
  auto newcomers = [&] {
    std::vector<int> slots;
    for (int s : noProfile.SlotsSeen) {
      if (s > dying.Slot && s > noProfile.Slot && std::find(slots.begin(), slots.end(), s) == slots.end()) {
        slots.push_back(s);
      }
    }
    return slots.size();
  };
  Say("newcomer 1 wanted: slots %d (profile) and %d (none) are in", dying.Slot, noProfile.Slot);
  // The one without a profile owes its acknowledgement, which holds the host's menu.
  RunClients(both, [&] { return newcomers() >= 1 || AllGone(both); });
  noProfile.Send(Command(cmdReady));

  // Round 1: walk to and fro, then stand still, so the walk counter is not zero.
  dying.NextInput = [&] {
    const uint16_t held = dying.Sets < 48 ? ((dying.Sets / 8) % 2 == 0 ? btnRight : btnLeft) : 0;
    return Input(0, held, static_cast<int16_t>(dying.Slot));
  };
  noProfile.NextInput = [] { return Input(0, 0, 0); };
  RunClients(both, [&] { return dying.Rounds >= 1 || AllGone(both); });
  // The round is over once no set has come for a while: both owe their acknowledgement.
  RunClients(both, [&] { return (dying.Sets > 0 && NowMs() - dying.LastSetMs > 400) || AllGone(both); });
  Say("newcomer 2 wanted: round 1 over after %d sets", dying.Sets);
  RunClients(both, [&] { return newcomers() >= 2 || AllGone(both); });
  dying.Send(Command(cmdChoice, dying.Slot, psDying));
  dying.Send(Command(cmdReady));
  noProfile.Send(Command(cmdReady));

  // Later rounds: choose and acknowledge while the round runs; the host holds the choice.
  for (TClient* c : both) {
    c->OnSet = [c] {
      if (c->Sets == 5) {
        c->Send(Command(cmdChoice, c->Slot, psPlaying));
        c->Send(Command(cmdReady));
      }
    };
  }
  RunClients(both, [&] { return AllGone(both); });
  Say("stale: %d rounds", dying.Rounds);
  return dying.Rounds >= 2 ? 0 : 1;
}

int ClientFlood() {
  constexpr int Count = 200;
  struct TFlood {
    int Fd = -1;
    bool Connected = false, Closed = false;
  };
  std::vector<TFlood> flood(Count);
  const int64_t start = NowMs();
  for (int i = 0; i < Count && !Expired(); ++i) {
    // 200 within the second.
    const int64_t due = start + i * 1000 / Count;
    while (NowMs() < due) PauseMs(1);
    flood[i].Fd = StartConnect();
  }
  // Each one, once connected, sends nothing, a profile cut short, junk, or a profile and
  // a request; then waits to see whether the host closes it.
  const int64_t until = NowMs() + 1000L * HoldSeconds;
  int connected = 0, closed = 0;
  // The host has seven client slots at most: once every connection is through and no
  // more than that are still open, the host has done all it will (a loaded machine may
  // take a while to get there, --hold is only the longest wait).
  constexpr int FreeSlots = 7;
  while (NowMs() < until && !Expired()) {
    bool pending = false, connecting = false;
    for (int i = 0; i < Count; ++i) {
      TFlood& f = flood[i];
      if (f.Fd < 0 || f.Closed) continue;
      if (!f.Connected) {
        const int r = ConnectResult(f.Fd, 0);
        if (r < 0) {
          f.Closed = true;
          continue;
        }
        if (r == 0) {
          pending = connecting = true;
          continue;
        }
        f.Connected = true;
        ++connected;
        const TBytes profile = Profile(255, 0, 0, 'F');
        switch (i % 4) {
          case 1: SendAll(f.Fd, profile.data(), 1 + static_cast<size_t>(i) % (profile.size() - 1)); break;
          case 2: SendAll(f.Fd, Junk()); break;
          case 3: SendAll(f.Fd, Join(profile, Command(cmdPlayerId))); break;
          default: break;
        }
      }
      uint8_t buffer[4096];
      const ssize_t n = recv(f.Fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        f.Closed = true;
        ++closed;
      } else {
        pending = true;
      }
    }
    if (!pending || (!connecting && connected - closed <= FreeSlots)) break;
    PauseMs(5);
  }
  for (TFlood& f : flood) {
    if (f.Fd >= 0) close(f.Fd);
  }
  Say("flood: %d connected, %d closed by the host", connected, closed);
  return connected > 0 ? 0 : 1;
}

int ClientSilent() {
  TLink l(TStreamSide::Client);
  l.Fd = Connect();
  if (l.Fd < 0) return 1;
  Say("silent: connected");
  const int64_t until = NowMs() + 1000L * HoldSeconds;
  while (!l.Gone && NowMs() < until && !Expired()) PollLinks({&l}, 20);
  Say("silent: leaving%s", l.Gone ? " (closed by the host)" : "");
  return 0;
}

int ClientNoRead() {
  TClient c;
  // A small window, so that the host's sends pile up on its side.
  if (!c.Open(2048)) return 1;
  c.Send(Profile(0, 0xFFFFFFFFu, 0, 'N'));
  c.OnSlot = [&] {
    c.Send(Command(cmdChoice, c.Slot, psPlaying));
    c.Send(Command(cmdReady));
  };
  c.OnSet = [&] {
    if (c.Sets == 5) {
      c.Send(Command(cmdChoice, c.Slot, psPlaying));
      c.Send(Command(cmdReady));
    }
  };
  RunClients({&c}, [&] { return (c.Rounds >= 2 && c.Sets >= 10) || c.Gone; });
  c.Reading = false;
  Say("noread: stopped reading in round %d", c.Rounds);
  // Every request is answered; the answers have nowhere to go.
  const TBytes request = Command(cmdPlayerId);
  TBytes burst;
  for (int i = 0; i < 64; ++i) burst.insert(burst.end(), request.begin(), request.end());
  int requests = 0;
  while (!c.Gone && !Expired()) {
    c.Send(burst);
    requests += 64;
  }
  Say("noread: %s after %d requests", Expired() ? "still there" : "dropped", requests);
  return Expired() ? 1 : 0;
}

// ---------------------------------------------------------------- hostile hosts

struct THost : TLink {
  int Listener = -1;
  int Sent = 0;  // packets sent, for the cut points
  bool CutAll = false;

  THost() : TLink(TStreamSide::Host) {}
  ~THost() {
    if (Listener >= 0) close(Listener);
  }
  bool Open(int rcvbuf = 0) {
    Listener = Listen(rcvbuf);
    if (Listener < 0) return false;
    Say("host: listening");
    Fd = Accept(Listener);
    Gone = Fd < 0;
    return !Gone;
  }
  // Every packet cut at the next boundary in turn when CutAll is set; `tail` goes in the
  // same delivery as the packet's end.
  void Put(const TBytes& packet, const TBytes& tail = {}) {
    ++Sent;
    const size_t cut = CutAll ? static_cast<size_t>(Sent) % packet.size() : 0;
    SendCut(Join(packet, tail), cut);
  }
};

TBytes Grid(int32_t selector, const std::function<uint8_t(int)>& cell) {
  TGridPacket g;
  g.Selector = selector;
  for (int i = 0; i < FieldCells; ++i) g.Cells[i] = cell(i);
  return Bytes(EncodeGrid(g));
}

int HostHostile() {
  THost h;
  h.CutAll = true;
  if (!h.Open()) return 1;
  constexpr int ClientSlot = 4;
  constexpr int MaxRounds = 3;
  constexpr int MaxSetsPerRound = 1500;
  int idRequests = 0, rounds = 0, sets = 0, step = 0;  // step: 0 between rounds, 1, 2 grids, 3 running
  bool choiceSeen = false;

  auto profiles = [&](const TCommandPacket& own) {
    TCommandPacket mine = own;
    mine.C = ClientSlot;
    h.Put(Bytes(EncodeCommand(mine)));
    // Every other slot with odd looks and names that fill the field, and slots out of range.
    for (int s = 0; s < MaxPlayers; ++s) {
      if (s != ClientSlot) h.Put(Profile(s == 0 ? 255 : (s * 37) % 256, NextRandom(), s, static_cast<uint8_t>(0x81 + s)));
    }
    for (int32_t bad : {10, -1, 255, 0x7fffffff, -2147483647 - 1}) h.Put(Profile(255, 0, bad, 0xff));
    // Choices for other players and for slots that do not exist.
    for (int32_t a : {1, 2, 3, 5, 6, 7, 8, 9}) h.Put(Command(cmdChoice, a, static_cast<int32_t>(a % 2 == 0 ? psSitOut : psPlaying)));
    for (int32_t a : {10, -1, 1000}) h.Put(Command(cmdChoice, a, psDying));
    // Commands no client takes; unknown kinds last, as they take along what is held.
    // No stray cmdReady: a client between rounds that sees one waits for the start
    // without end, as it should, and this host would wait for its choice.
    for (int16_t cmd : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{9}}) h.Put(Command(cmd, 1, 2, 3));
    h.Put(Command(int16_t{-1}, 1, 2, 3), Junk());
  };
  auto grids = [&]() {
    // A field without a border: every tile code 0..255, then the first ones again; the
    // second round bare floor with every code here and there, the third the codes in
    // reverse. The items: every kind 0..255 in each.
    const int r = rounds;
    h.Put(Grid(gridField, [r](int i) -> uint8_t {
      if (r == 1) return i % 7 == 0 ? static_cast<uint8_t>(i) : 0;
      return static_cast<uint8_t>(r == 0 ? i : 255 - i);
    }));
    step = 1;
  };
  TPacketStream& in = h.In;
  in.SetSink([&](const uint8_t* p, size_t n) {
    THostPacketHandlers x;
    x.Profile = [&](const TCommandPacket& c) { profiles(c); };
    x.PlayerId = [&](const TCommandPacket&) {
      // Slots out of range first, then the real one, every time thereafter.
      static const int32_t wrong[] = {0, 10, -3, 1000};
      h.Put(Command(cmdPlayerId, idRequests < 4 ? wrong[idRequests] : ClientSlot));
      ++idRequests;
    };
    x.Choice = [&](const TCommandPacket& c) {
      h.Put(Command(cmdChoice, ClientSlot, c.B));
      choiceSeen = true;
    };
    x.Ready = [&](const TCommandPacket&) {
      if ((step == 0 || step == 3) && choiceSeen) {
        choiceSeen = false;
        if (rounds >= MaxRounds) {
          step = 4;  // done
          return;
        }
        grids();
      } else if (step == 1) {
        static const int32_t selectors[] = {gridItems, 2, -1};
        h.Put(Grid(selectors[rounds % 3], [](int i) { return static_cast<uint8_t>((i * 97) % 256 == 0 ? 1 : i); }));
        step = 2;
      } else if (step == 2) {
        h.Put(Command(cmdReady));
        PauseMs(5);
        h.Put(Command(cmdStart));
        ++rounds;
        sets = 0;
        step = 3;
      }
    };
    x.Input = [&](const TInputPacket&) {
      if (step != 3 || sets >= MaxSetsPerRound) return;
      ++sets;
      TInputSet s;
      for (int k = 0; k < MaxPlayers; ++k) {
        // Any buttons, and entry fields that name the wrong kind and player.
        s.Entries[k].Kind = k == 0 ? int16_t{pkInput} : static_cast<int16_t>(NextRandom());
        s.Entries[k].Pressed = static_cast<uint16_t>(NextRandom() % 3 == 0 ? NextRandom() : 0);
        s.Entries[k].Held = static_cast<uint16_t>(NextRandom());
        s.Entries[k].Player = static_cast<int16_t>(NextRandom());
      }
      h.Put(Bytes(EncodeInputSet(s)), sets % 5 == 0 ? Junk() : TBytes{});
    };
    DispatchHostPacket(p, n, x);
  });
  int64_t quietSince = NowMs();
  int lastSets = 0;
  auto lastSent = h.Sent;
  while (!h.Gone && !Expired() && step != 4) {
    PollLinks({&h}, 10);
    // A round the client's rules have not ended: stop it after a while of no progress.
    // Junk of an unknown kind takes along whatever arrived with it, a set included, and
    // the client then waits for that set (or grid) for ever: once a round has been
    // played, stop after a longer quiet too. Before that, a long quiet is a failure,
    // reported rather than waited out.
    if (sets != lastSets || h.Sent != lastSent) {
      lastSets = sets;
      lastSent = h.Sent;
      quietSince = NowMs();
    } else if ((step == 3 && sets >= MaxSetsPerRound && NowMs() - quietSince > 300) ||
               (rounds > 0 && NowMs() - quietSince > 5000) || NowMs() - quietSince > 60000) {
      step = 4;
    }
  }
  // A packet cut short, and the close.
  const TBytes last = Command(cmdProfile, 0, 0, 1);
  SendAll(h.Fd, last.data(), 17);
  Say("hostile host: %d rounds, %d packets sent, client %s", rounds, h.Sent, h.Gone ? "gone" : "there");
  return rounds > 0 ? 0 : 1;
}

int HostSilent() {
  THost h;
  if (!h.Open()) return 1;
  uint64_t bytes = 0;
  h.In.SetSink([&](const uint8_t*, size_t n) { bytes += n; });
  const int64_t until = NowMs() + 1000L * HoldSeconds;
  while (!h.Gone && NowMs() < until && !Expired()) PollLinks({&h}, 20);
  Say("silent host: %llu bytes read, client %s", static_cast<unsigned long long>(bytes), h.Gone ? "gone" : "there");
  return 0;
}

int HostNoRead() {
  THost h;
  if (!h.Open(2048)) return 1;
  h.Reading = false;
  const TBytes grid = Grid(gridField, [](int i) { return static_cast<uint8_t>(i % 3); });
  int grids = 0;
  while (!h.Gone && !Expired()) {
    h.Send(grid);
    ++grids;
  }
  Say("noread host: %d grids, client %s", grids, h.Gone ? "gone" : "there");
  return h.Gone ? 0 : 1;
}

int HostHangUp() {
  THost h;
  if (!h.Open()) return 1;
  close(h.Fd);
  h.Fd = -1;
  Say("hang-up host: closed the connection");
  return 0;
}

struct TMode {
  const char* Name;
  int (*Run)();
};

constexpr TMode Modes[] = {
    {"client-midround", ClientMidround}, {"client-stale", ClientStale},   {"client-flood", ClientFlood},
    {"client-silent", ClientSilent},     {"client-noread", ClientNoRead}, {"host-hostile", HostHostile},
    {"host-silent", HostSilent},         {"host-noread", HostNoRead},
    {"host-hangup", HostHangUp},
};

int Usage() {
  std::fprintf(stderr, "usage: bad_peer MODE --port N [--limit SECONDS] [--hold SECONDS] [--seed N]\nmodes:");
  for (const TMode& m : Modes) std::fprintf(stderr, " %s", m.Name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  int limit = 60;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    const long v = std::strtol(argv[i + 1], nullptr, 10);
    if (opt == "--port") {
      Port = static_cast<int>(v);
    } else if (opt == "--limit") {
      limit = static_cast<int>(v);
    } else if (opt == "--hold") {
      HoldSeconds = static_cast<int>(v);
    } else if (opt == "--seed") {
      Seed = static_cast<uint64_t>(v) * 2654435761ull + 1;
    } else {
      return Usage();
    }
  }
  if (Port <= 0 || Port > 65535 || limit <= 0) return Usage();
  DeadlineMs = NowMs() + 1000L * limit;
  if (const char* log = std::getenv("BAD_PEER_LOG")) {
    WireLog = std::fopen((std::string(log) + "." + std::to_string(getpid())).c_str(), "w");
  }
  for (const TMode& m : Modes) {
    if (std::strcmp(argv[1], m.Name) == 0) return m.Run();
  }
  return Usage();
}
