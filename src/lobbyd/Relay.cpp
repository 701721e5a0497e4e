#include "lobbyd/Relay.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

#include "lobbyd/LobbyServer.h"

bool ParsePortRange(const std::string& text, uint16_t& first, uint16_t& last) {
  const size_t dash = text.find('-');
  const std::string a = text.substr(0, dash), b = dash == std::string::npos ? a : text.substr(dash + 1);
  auto read = [](const std::string& t, uint16_t& out) {
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v < 1 || v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
  };
  return read(a, first) && read(b, last) && first <= last;
}

uint32_t TByteBudget::Left(uint32_t now) {
  Bytes = std::min<uint64_t>(Burst, Bytes + static_cast<uint64_t>(now - LastMs) * PerSecond / 1000);
  LastMs = now;
  return static_cast<uint32_t>(Bytes);
}

uint32_t TByteBudget::MsUntil(uint32_t bytes, uint32_t now) {
  const uint32_t left = Left(now);
  if (left >= bytes) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(bytes - left) * 1000 + PerSecond - 1) / PerSecond);
}

// One descriptor in the relay's epoll set: whose it is, and what it is watched for.
struct TRelay::TEnd {
  enum TRole : uint8_t { Control, Listen, Datagrams, Client, Host };
  TGame* Game = nullptr;
  TPipe* Pipe = nullptr;  // the connection of a Client or Host end
  TRole Role = Control;
  uint32_t Want = 0;
  bool Added = false;
};

struct TRelay::TPipe {
  TPipe(TGame* g) : ClientEnd{g, this, TEnd::Client}, HostEnd{g, this, TEnd::Host} {}
  TEnd ClientEnd, HostEnd;
  int Client = -1;
  int Host = -1;  // -1 while the call waits for the host
  uint32_t Token = 0;
  std::array<uint8_t, 16> ClientAddress{};
  uint32_t SinceMs = 0;
  uint32_t LastMs = 0;
  std::vector<uint8_t> ToHost, ToClient;  // read, not yet written
  bool Done = false;
};

struct TRelay::TGame {
  explicit TGame(uint32_t now)
      : ControlEnd{this, nullptr, TEnd::Control},
        ListenEnd{this, nullptr, TEnd::Listen},
        DatagramEnd{this, nullptr, TEnd::Datagrams},
        HeardMs(now),
        Budget(now),
        StrangersLastMs(now) {}
  TEnd ControlEnd, ListenEnd, DatagramEnd;
  uint16_t Port = 0;
  int Listen = -1, Udp = -1, Control = -1;
  int Family = AF_INET6;
  std::array<uint8_t, 16> Host{};
  TGameRecord Game;
  uint32_t HeardMs;
  // The control connection: a record being read, or a datagram after its record.
  TGameRecordBytes In{};
  size_t InBytes = 0;
  bool InDatagram = false;
  TGameRecord InHeader;
  std::vector<uint8_t> Out;
  TByteBudget Budget;
  uint32_t StrangersMilli = StrangerDatagramsPerSecond * 1000;
  uint32_t StrangersLastMs;
  struct TPeer {
    std::array<uint8_t, 16> Address{};
    uint16_t Port = 0;
    uint32_t LastMs = 0;
  };
  std::vector<TPeer> Peers;  // who sent a datagram lately: the host may answer them
  std::vector<std::unique_ptr<TPipe>> Pipes;  // each where its ends point
  uint32_t AcceptAgainMs = 0;
  bool Starved = false;  // its budget was spent when its ends were last watched
  bool Touched = false;  // something of it happened in this turn
  bool Ended = false;
  TCarried Carried;
};

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A socket on `port` of every address: IPv6 with IPv4 beside it where the machine has
// IPv6, IPv4 alone otherwise. -1 when the port cannot be had.
int BindPort(int type, uint16_t port, int& family) {
  for (const int f : {AF_INET6, AF_INET}) {
    const int fd = socket(f, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    const int on = 1, off = 0;
    if (type == SOCK_STREAM) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (f == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_storage a{};
    const socklen_t len = SocketAddress(f == AF_INET6 ? std::array<uint8_t, 16>{} : MappedIpv4(INADDR_ANY), port, f, a);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0 && (type != SOCK_STREAM || listen(fd, 64) == 0)) {
      family = f;
      return fd;
    }
    const bool taken = errno == EADDRINUSE;
    close(fd);
    if (taken) return -1;  // the port is another's, whichever family asks
  }
  return -1;
}

void Put(std::vector<uint8_t>& out, const TGameRecord& r) {
  const TGameRecordBytes b = EncodeGameRecord(r);
  out.insert(out.end(), b.begin(), b.end());
}

// Writes what is queued as far as the kernel takes it; false on a broken connection.
bool Flush(int fd, std::vector<uint8_t>& queue) {
  while (!queue.empty()) {
    const ssize_t n = send(fd, queue.data(), queue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    queue.erase(queue.begin(), queue.begin() + n);
  }
  return true;
}

}  // namespace

TRelay::TRelay(uint16_t first, uint16_t last)
    : First(first), Last(last), TokenState(std::random_device{}()), Epoll(epoll_create1(EPOLL_CLOEXEC)) {
  TokenState = (TokenState << 32) ^ std::random_device{}();
}

TRelay::~TRelay() {
  while (!List.empty()) EndGame(List.size() - 1);
  if (Epoll >= 0) close(Epoll);
}

void TRelay::Watch(TEnd& e, int fd, uint32_t want) {
  if (fd < 0 || (e.Added && e.Want == want)) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.ptr = &e;
  if (epoll_ctl(Epoll, e.Added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) == 0) {
    e.Added = true;
    e.Want = want;
  }
}

// What each of a game's descriptors is watched for now: bytes are read only while the
// game's budget has some and what was read before has gone on.
void TRelay::WatchGame(TGame& g, uint32_t now) {
  Watch(g.ControlEnd, g.Control, EPOLLIN | (g.Out.empty() ? 0u : EPOLLOUT));
  Watch(g.ListenEnd, g.Listen, g.AcceptAgainMs != 0 ? 0u : EPOLLIN);  // paused: no descriptor left
  Watch(g.DatagramEnd, g.Udp, EPOLLIN);
  const bool budget = g.Budget.Left(now) > 0;
  g.Starved = !budget;
  for (const auto& pp : g.Pipes) {
    TPipe& p = *pp;
    if (p.Done) continue;
    const bool readClient = p.Host < 0 ? p.ToHost.size() < EarlyBytes : p.ToHost.empty();
    Watch(p.ClientEnd, p.Client, (readClient && budget ? EPOLLIN : 0u) | (p.ToClient.empty() ? 0u : EPOLLOUT));
    Watch(p.HostEnd, p.Host, (p.ToClient.empty() && budget ? EPOLLIN : 0u) | (p.ToHost.empty() ? 0u : EPOLLOUT));
  }
}

uint32_t TRelay::NewToken() {
  // splitmix64: tokens no caller can guess from the last; the answer must also come
  // from the host's address.
  uint64_t z = (TokenState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(z ^ (z >> 31)) | 1u;
}

bool TRelay::TakeControl(int fd, const std::array<uint8_t, 16>& host, const TGameRecord& game, uint32_t now) {
  for (size_t i = 0; i < List.size(); ++i) {
    if (List[i]->Host == host && List[i]->Game.Port == game.Port) {
      EndGame(i);
      break;
    }
  }
  const size_t fromSource = std::count_if(List.begin(), List.end(),
                                          [&](const auto& o) { return SourceKey(o->Host) == SourceKey(host); });
  if (Epoll < 0 || List.size() >= MaxGames || fromSource >= GamesPerSource) return false;
  auto g = std::make_unique<TGame>(now);
  for (uint32_t p = First; p <= Last && g->Listen < 0; ++p) {
    const bool used = std::any_of(List.begin(), List.end(), [p](const auto& o) { return o->Port == p; });
    if (used) continue;
    int family = 0, udpFamily = 0;
    const int listenFd = BindPort(SOCK_STREAM, static_cast<uint16_t>(p), family);
    if (listenFd < 0) continue;
    const int udpFd = BindPort(SOCK_DGRAM, static_cast<uint16_t>(p), udpFamily);
    if (udpFd < 0 || udpFamily != family) {
      close(listenFd);
      if (udpFd >= 0) close(udpFd);
      continue;
    }
    g->Port = static_cast<uint16_t>(p);
    g->Listen = listenFd;
    g->Udp = udpFd;
    g->Family = family;
  }
  if (g->Listen < 0) return false;
  NoDelay(fd);
  g->Control = fd;
  g->Host = host;
  g->Game = game;
  g->Game.Address = host;
  TGameRecord granted;
  granted.Kind = TRecordKind::RelayGranted;
  granted.Port = g->Port;
  Put(g->Out, granted);
  List.push_back(std::move(g));
  WatchGame(*List.back(), now);
  if (OnGame) OnGame(List.back()->Game, List.back()->Port, true, {});
  return true;
}

void TRelay::TakeAnswer(int fd, const std::array<uint8_t, 16>& from, uint32_t token, uint32_t now) {
  for (const auto& g : List) {
    if (g->Ended || SourceKey(g->Host) != SourceKey(from)) continue;
    for (const auto& pp : g->Pipes) {
      TPipe& p = *pp;
      if (p.Done || p.Host >= 0 || p.Token != token) continue;
      NoDelay(fd);
      p.Host = fd;
      p.LastMs = now;
      ++g->Carried.Joined;
      WatchGame(*g, now);
      return;
    }
  }
  close(fd);  // no such call, or not its host's
}

void TRelay::EndGame(size_t index) {
  TGame& g = *List[index];
  for (const auto& p : g.Pipes) {
    CloseFd(p->Client);
    CloseFd(p->Host);
  }
  CloseFd(g.Listen);
  CloseFd(g.Udp);
  CloseFd(g.Control);
  const TGameRecord game = g.Game;
  const uint16_t port = g.Port;
  const TCarried carried = g.Carried;
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(index));
  if (OnGame) OnGame(game, port, false, carried);
}

void TRelay::AddPollFds(std::vector<pollfd>& fds, uint32_t) {
  // One descriptor for all: the epoll set, readable while any of the relay's is ready.
  fds.push_back({Epoll, POLLIN, 0});
}

int TRelay::WaitMs(uint32_t now) const {
  // Only a game whose budget is spent is not polled for reading: it is woken once a
  // packet's worth has come back, never sooner (an idle relay sleeps).
  constexpr uint32_t WakeBytes = 1024;
  uint32_t wait = 1000;
  for (const auto& g : List) {
    TByteBudget budget = g->Budget;
    if (g->Pipes.empty() || budget.Left(now) > 0) continue;
    wait = std::min(wait, std::max<uint32_t>(1, budget.MsUntil(WakeBytes, now)));
  }
  return static_cast<int>(wait);
}

// Copies one way: reads what the budget allows while nothing read before waits, then
// writes what waits. False when the connection is over (either end gone).
bool TRelay::Copy(TGame& g, TPipe& p, bool toHost, short revents, uint32_t now) {
  const int from = toHost ? p.Client : p.Host;
  const int to = toHost ? p.Host : p.Client;
  std::vector<uint8_t>& queue = toHost ? p.ToHost : p.ToClient;
  const size_t room = to < 0 ? EarlyBytes - std::min(EarlyBytes, queue.size()) : (queue.empty() ? 16384 : 0);
  const uint32_t allowed = std::min<uint32_t>(static_cast<uint32_t>(room), g.Budget.Left(now));
  // A peer gone while nothing of it can be read now would wake every wait: it ends here.
  if ((revents & (POLLHUP | POLLERR)) != 0 && allowed == 0) {
    if (to >= 0) Flush(to, queue);
    return false;
  }
  if (from >= 0 && (revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (allowed > 0) {
      uint8_t buffer[16384];
      const ssize_t n = recv(from, buffer, allowed, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        if (to >= 0) Flush(to, queue);  // what was read still reaches the other end
        return false;
      }
      if (n > 0) {
        g.Budget.Spend(static_cast<uint32_t>(n));
        queue.insert(queue.end(), buffer, buffer + n);
        p.LastMs = now;
      }
    }
  }
  return to < 0 || Flush(to, queue);
}

void TRelay::ServiceControl(TGame& g, const pollfd& pf, uint32_t now) {
  if ((pf.revents & POLLOUT) != 0 && !Flush(g.Control, g.Out)) {
    g.Ended = true;
    return;
  }
  if ((pf.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
  for (int records = 0; records < 64; ++records) {
    const ssize_t n = recv(g.Control, g.In.data() + g.InBytes, g.In.size() - g.InBytes, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      g.Ended = true;  // the host has gone
      return;
    }
    if (n < 0) return;
    g.InBytes += static_cast<size_t>(n);
    if (g.InBytes < g.In.size()) return;
    g.InBytes = 0;
    g.HeardMs = now;
    if (g.InDatagram) {
      g.InDatagram = false;
      // Only to an address that sent the game a datagram lately, within the budget.
      const TGameRecord& h = g.InHeader;
      const bool known = std::any_of(g.Peers.begin(), g.Peers.end(), [&](const TGame::TPeer& peer) {
        return peer.Address == h.Address && peer.Port == h.Port && now - peer.LastMs < DatagramPeerMs;
      });
      if (!known || g.Budget.Left(now) < g.In.size()) continue;
      sockaddr_storage to{};
      const socklen_t len = SocketAddress(h.Address, h.Port, g.Family, to);
      if (len == 0) continue;
      g.Budget.Spend(static_cast<uint32_t>(g.In.size()));
      ++g.Carried.DatagramsOut;
      (void)!sendto(g.Udp, g.In.data(), g.In.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), len);
      continue;
    }
    TGameRecord r;
    if (!DecodeGameRecord(g.In.data(), g.In.size(), r)) {
      g.Ended = true;
      return;
    }
    if (r.Kind == TRecordKind::RelayDatagram && r.Port != 0) {
      g.InDatagram = true;
      g.InHeader = r;
    } else if (r.Kind == TRecordKind::RelayAsk && r.Port == g.Game.Port) {
      g.Game = r;  // the game as it is now, still listed
      g.Game.Address = g.Host;
      if (OnRefresh) OnRefresh(g.Host, r, now);
    } else {
      g.Ended = true;  // not the relay's, or another game's
      return;
    }
  }
}

void TRelay::ServiceDatagrams(TGame& g, uint32_t now) {
  for (int i = 0; i < 16; ++i) {
    uint8_t buffer[2048];
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(g.Udp, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    if (static_cast<size_t>(n) != GameRecordSize) continue;  // the channel speaks in records only
    const std::array<uint8_t, 16> address = AddressOf(from);
    const uint16_t port = SocketPort(from);
    if (port == 0) continue;
    // The game's clients within its budget; anyone else a few a second (a lobby
    // measuring its round trip).
    const bool client = std::any_of(g.Pipes.begin(), g.Pipes.end(),
                                    [&](const auto& p) { return !p->Done && p->ClientAddress == address; });
    if (client) {
      if (g.Budget.Left(now) < GameRecordSize) continue;
      g.Budget.Spend(GameRecordSize);
    } else {
      g.StrangersMilli = std::min<uint32_t>(StrangerDatagramsPerSecond * 1000,
                                            g.StrangersMilli + (now - g.StrangersLastMs) * StrangerDatagramsPerSecond);
      g.StrangersLastMs = now;
      if (g.StrangersMilli < 1000) continue;
      g.StrangersMilli -= 1000;
    }
    if (g.Out.size() + 2 * GameRecordSize > ControlQueue) continue;  // the host reads too slowly: dropped
    auto peer = std::find_if(g.Peers.begin(), g.Peers.end(),
                             [&](const TGame::TPeer& p) { return p.Address == address && p.Port == port; });
    if (peer == g.Peers.end()) {
      if (g.Peers.size() >= DatagramPeers) {
        g.Peers.erase(std::min_element(g.Peers.begin(), g.Peers.end(), [now](const auto& a, const auto& b) {
          return now - a.LastMs > now - b.LastMs;
        }));
      }
      g.Peers.push_back({address, port, now});
    } else {
      peer->LastMs = now;
    }
    TGameRecord header;
    header.Kind = TRecordKind::RelayDatagram;
    header.Address = address;
    header.Port = port;
    Put(g.Out, header);
    g.Out.insert(g.Out.end(), buffer, buffer + GameRecordSize);
    ++g.Carried.DatagramsIn;
  }
}

void TRelay::Accept(TGame& g, uint32_t now) {
  for (size_t i = 0; i < AcceptsPerTurn; ++i) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int fd = accept4(g.Listen, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) g.AcceptAgainMs = now | 1;
      return;
    }
    const size_t open = std::count_if(g.Pipes.begin(), g.Pipes.end(), [](const auto& p) { return !p->Done; });
    if (open >= ConnectionsPerGame || g.Out.size() + GameRecordSize > ControlQueue) {
      close(fd);  // the game holds all it may
      continue;
    }
    NoDelay(fd);
    auto p = std::make_unique<TPipe>(&g);
    p->Client = fd;
    p->Token = NewToken();
    p->ClientAddress = AddressOf(from);
    p->SinceMs = p->LastMs = now;
    TGameRecord call;
    call.Kind = TRecordKind::RelayCall;
    call.Token = p->Token;
    call.Port = g.Port;
    Put(g.Out, call);
    g.Pipes.push_back(std::move(p));
  }
}

// One ready descriptor of a game's.
void TRelay::Service(TEnd& e, short revents, uint32_t now) {
  TGame& g = *e.Game;
  if (g.Ended) return;
  g.Touched = true;
  switch (e.Role) {
    case TEnd::Control:
      ServiceControl(g, {g.Control, 0, revents}, now);
      break;
    case TEnd::Listen:
      Accept(g, now);
      break;
    case TEnd::Datagrams:
      ServiceDatagrams(g, now);
      break;
    case TEnd::Client:
    case TEnd::Host: {
      TPipe& p = *e.Pipe;
      if (p.Done) break;
      // Both ways: what this end brought goes on, and what waited for it goes out.
      const short client = e.Role == TEnd::Client ? revents : 0, host = e.Role == TEnd::Host ? revents : 0;
      p.Done = !Copy(g, p, true, client, now) || !Copy(g, p, false, host, now);
      break;
    }
  }
  if (!g.Ended && !g.Out.empty() && !Flush(g.Control, g.Out)) g.Ended = true;
}

// A game's connections that are over, closed and let go; its descriptors watched anew.
void TRelay::Tidy(TGame& g, uint32_t now) {
  for (const auto& p : g.Pipes) {
    if (!p->Done) continue;
    CloseFd(p->Client);
    CloseFd(p->Host);
  }
  std::erase_if(g.Pipes, [](const auto& p) { return p->Done; });
  if (!g.Ended) WatchGame(g, now);
  g.Touched = false;
}

void TRelay::Handle(const pollfd* fds, uint32_t now) {
  if (fds != nullptr && (fds[0].revents & POLLIN) != 0) {
    // What is ready, a bounded number of batches a turn; between batches the ends that
    // were served are watched anew and the connections that ended let go, so that no
    // event of a batch points at anything gone.
    epoll_event ready[256];
    for (int batch = 0; batch < 8; ++batch) {
      const int n = epoll_wait(Epoll, ready, 256, 0);
      for (int i = 0; i < n; ++i) {
        Service(*static_cast<TEnd*>(ready[i].data.ptr), static_cast<short>(ready[i].events), now);
      }
      for (const auto& g : List) {
        if (g->Touched) Tidy(*g, now);
      }
      if (n < 256) break;
    }
  }
  // The clock's part: budgets refilled, pauses over, silences too long. The connections'
  // silences are looked at ten times a second, not on every turn.
  const bool sweep = now - SweptMs >= 100;
  if (sweep) SweptMs = now;
  for (const auto& gp : List) {
    TGame& g = *gp;
    if (g.AcceptAgainMs != 0 && now - g.AcceptAgainMs >= 250) {
      g.AcceptAgainMs = 0;
      g.Touched = true;
    }
    if (g.Starved && g.Budget.Left(now) > 0) g.Touched = true;
    if (now - g.HeardMs >= ControlIdleMs) g.Ended = true;
    for (const auto& p : g.Pipes) {
      if (!sweep || p->Done) continue;
      const bool unanswered = p->Host < 0 && now - p->SinceMs >= CallMs;
      const bool idle = p->Host >= 0 && now - p->LastMs >= IdleMs;  // nothing either way
      if (!unanswered && !idle) continue;
      p->Done = true;
      g.Touched = true;
    }
    if (g.Touched) Tidy(g, now);
  }
  for (size_t i = List.size(); i-- > 0;) {
    if (List[i]->Ended) EndGame(i);
  }
}

uint16_t TRelay::PortOf(const std::array<uint8_t, 16>& host, uint16_t port) const {
  for (const auto& g : List) {
    if (g->Host == host && g->Game.Port == port) return g->Port;
  }
  return 0;
}

size_t TRelay::ConnectionsOf(uint16_t relayPort) const {
  for (const auto& g : List) {
    if (g->Port == relayPort) return g->Pipes.size();  // the ended are let go in the turn
  }
  return 0;
}
