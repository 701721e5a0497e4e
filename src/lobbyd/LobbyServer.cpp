#include "lobbyd/LobbyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "lobbyd/ReachCheck.h"
#include "lobbyd/Relay.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"

TSourceKey SourceKey(const std::array<uint8_t, 16>& address) {
  uint32_t v4 = 0;
  if (IsMappedIpv4(address, v4)) return address;
  TSourceKey key{};
  std::copy(address.begin(), address.begin() + 8, key.begin());
  return key;
}

std::array<uint8_t, 16> AddressOf(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) {
    return MappedIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(&s)->sin_addr.s_addr));
  }
  std::array<uint8_t, 16> a{};
  std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in6*>(&s)->sin6_addr, 16);
  return a;
}

uint16_t SocketPort(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&s)->sin_port);
  if (s.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&s)->sin6_port);
  return 0;
}

socklen_t SocketAddress(const std::array<uint8_t, 16>& address, uint16_t port, int family, sockaddr_storage& out) {
  out = {};
  uint32_t v4 = 0;
  if (family == AF_INET) {
    if (!IsMappedIpv4(address, v4)) return 0;
    auto* a = reinterpret_cast<sockaddr_in*>(&out);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(v4);
    a->sin_port = htons(port);
    return sizeof *a;
  }
  auto* a = reinterpret_cast<sockaddr_in6*>(&out);
  a->sin6_family = AF_INET6;
  std::memcpy(&a->sin6_addr, address.data(), 16);
  a->sin6_port = htons(port);
  return sizeof *a;
}

TGameRegistry::TResult TGameRegistry::Announce(const std::array<uint8_t, 16>& source, const TGameRecord& r,
                                               uint32_t now) {
  if (r.Kind != TRecordKind::Announce) return TResult::Refused;
  const TSourceKey key = SourceKey(source);
  TGameRecord listed = r;
  listed.Kind = TRecordKind::ListEntry;
  listed.Token = 0;
  listed.Address = source;  // whatever the host claims
  listed.Reach = TReach::Unchecked;
  size_t fromSource = 0;
  for (TListedGame& g : List) {
    if (g.Game.Address == source && g.Game.Port == r.Port) {
      listed.Reach = g.Game.Reach;  // the server's own finding, never the host's claim
      g.Game = listed;
      g.HeardMs = now;
      return TResult::Updated;
    }
    if (SourceKey(g.Game.Address) == key) ++fromSource;
  }
  if (fromSource >= MaxPerSource || List.size() >= MaxGames) return TResult::Refused;
  TListedGame added{listed, now};
  for (auto it = Recent.begin(); it != Recent.end(); ++it) {
    if (it->Game.Address != source || it->Game.Port != r.Port) continue;
    if (now - it->CheckedMs < CheckEveryMs) {
      added.Checked = true;
      added.CheckedMs = it->CheckedMs;
      added.Game.Reach = it->Game.Reach;
    }
    Recent.erase(it);
    break;
  }
  List.push_back(added);
  return TResult::Added;
}

const TListedGame* TGameRegistry::Find(const std::array<uint8_t, 16>& address, uint16_t port) const {
  for (const TListedGame& g : List) {
    if (g.Game.Address == address && g.Game.Port == port) return &g;
  }
  return nullptr;
}

TListedGame* TGameRegistry::Find(const std::array<uint8_t, 16>& address, uint16_t port) {
  return const_cast<TListedGame*>(std::as_const(*this).Find(address, port));
}

std::vector<TReachCheck> TGameRegistry::ChecksDue(size_t most, uint32_t now) {
  std::vector<TReachCheck> due;
  for (TListedGame& g : List) {
    if (due.size() >= most) break;
    if (g.Checking || (g.Checked && now - g.CheckedMs < CheckEveryMs)) continue;
    g.Checking = true;
    g.Checked = true;
    g.CheckedMs = now;
    due.push_back({g.Game.Address, g.Game.Port});
  }
  return due;
}

void TGameRegistry::CheckEnded(const TReachCheck& check, bool reached) {
  TListedGame* g = Find(check.Address, check.Port);
  if (g == nullptr || !g->Checking) return;
  g->Checking = false;
  g->Game.Reach = reached ? TReach::Reachable : TReach::Unreachable;
}

void TGameRegistry::CheckNotMade(const TReachCheck& check) {
  TListedGame* g = Find(check.Address, check.Port);
  if (g == nullptr || !g->Checking) return;
  g->Checking = false;
  g->Checked = false;
}

TReach TGameRegistry::ReachOf(const std::array<uint8_t, 16>& address, uint16_t port) const {
  const TListedGame* g = Find(address, port);
  return g != nullptr ? g->Game.Reach : TReach::Unchecked;
}

std::vector<TListedGame> TGameRegistry::Expire(uint32_t now) {
  std::vector<TListedGame> gone;
  std::erase_if(List, [&](const TListedGame& g) {
    if (now - g.HeardMs < ForgetMs) return false;
    gone.push_back(g);
    return true;
  });
  std::erase_if(Recent, [now](const TListedGame& g) { return now - g.CheckedMs >= CheckEveryMs; });
  for (TListedGame g : gone) {
    if (!g.Checked || now - g.CheckedMs >= CheckEveryMs) continue;
    g.Checking = false;  // what it finds is not heard
    // Never more than the table: past it the one forgotten first goes.
    if (Recent.size() >= MaxGames) Recent.erase(Recent.begin());
    Recent.push_back(g);
  }
  return gone;
}

std::vector<TGameRecord> TGameRegistry::Freshest(size_t most, uint32_t now) const {
  std::vector<const TListedGame*> order;
  order.reserve(List.size());
  for (const TListedGame& g : List) order.push_back(&g);
  const size_t n = std::min(most, order.size());
  // The table keeps the order games came in: among equals, the later one first.
  std::reverse(order.begin(), order.end());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                    [now](const TListedGame* a, const TListedGame* b) { return now - a->HeardMs < now - b->HeardMs; });
  std::vector<TGameRecord> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(order[i]->Game);
  return out;
}

size_t TRequestRate::THash::operator()(const TSourceKey& k) const {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : k) h = (h ^ b) * 0x100000001b3ull;
  return static_cast<size_t>(h);
}

namespace {

// Refills a bucket in thousandths of a request; true (and one taken) when one is left.
bool Take(uint32_t& milli, uint32_t& lastMs, uint32_t now, uint32_t perSecond, uint32_t most) {
  const uint64_t refill = static_cast<uint64_t>(now - lastMs) * perSecond;
  milli = static_cast<uint32_t>(std::min<uint64_t>(most * 1000ull, milli + refill));
  lastMs = now;
  if (milli < 1000) return false;
  milli -= 1000;
  return true;
}

}  // namespace

bool TRequestRate::Allow(const TSourceKey& source, uint32_t now) {
  auto it = Sources.find(source);
  if (it == Sources.end()) {
    if (Sources.size() >= TrackedSources) {
      // Forget the sources whose allowance has grown whole again: they are owed nothing.
      std::erase_if(Sources, [now](const auto& s) {
        return static_cast<uint64_t>(now - s.second.LastMs) * PerSecond + s.second.Milli >= Burst * 1000ull;
      });
    }
    if (Sources.size() >= TrackedSources) {
      if (!StrangersStarted) Strangers.LastMs = now;
      StrangersStarted = true;
      return Take(Strangers.Milli, Strangers.LastMs, now, PerSecond, Burst);
    }
    it = Sources.emplace(source, TBucket{now, NewcomerRequests * 1000}).first;
  }
  return Take(it->second.Milli, it->second.LastMs, now, PerSecond, Burst);
}

namespace {

// Connections: whoever has not finished a request within the deadline is closed, and
// when the unfinished ones fill their budget (or the process runs out of descriptors)
// the oldest of them makes room for the newcomer. A request is handled as soon as its
// 64 bytes are in (an announcement at once, a list request by its reply), so a flood of
// unfinished connections of any kind cannot keep a host or a lobby out, and a flood of
// list requests read slowly holds only the replies' own budget.
constexpr size_t MaxUnfinished = 192;
constexpr size_t MaxReplying = 64;
constexpr size_t MaxPerSource = 8;
constexpr uint32_t DeadlineMs = 10000;  // from accept to the last byte of the reply
constexpr uint32_t AcceptPauseMs = 250;  // when no descriptor can be had at all
constexpr int Backlog = 1024;

struct TConnection {
  int Fd = -1;
  std::array<uint8_t, 16> Address{};
  TSourceKey Source{};
  uint32_t AcceptedMs = 0;
  TGameRecordBytes Request{};
  size_t RequestBytes = 0;
  std::vector<uint8_t> Reply;
  size_t ReplySent = 0;
  bool Done = false;
  bool Replying() const { return !Reply.empty(); }
};

TGameRegistry Registry;
TRequestRate ListRate;
TReachChecker Checker;
std::unique_ptr<TRelay> Relay;  // null: the server relays nothing
std::vector<std::unique_ptr<TConnection>> Connections;  // oldest first

void Log(const char* what, const TGameRecord& g) {
  // A reader gone (a closed pipe) costs the log, never the server: SIGPIPE is ignored.
  std::printf("lobby: %s %s %u %s (%zu listed)\n", what, AddressText(g.Address).c_str(), g.Port,
              NameToUtf8(g.Name.data()).c_str(), Registry.Games().size());
  std::fflush(stdout);
}

int Listen(int family, int port) {
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int rc;
  if (family == AF_INET6) {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    rc = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    rc = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || listen(fd, Backlog) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Closes the oldest connection that `pick` accepts, at once (its descriptor is free
// for the next); the table lets it go at the end of the turn. False when there is none.
template <typename TPick>
bool DropOldest(TPick pick) {
  for (const auto& c : Connections) {
    if (c->Done || !pick(*c)) continue;
    close(c->Fd);
    c->Fd = -1;
    c->Done = true;
    return true;
  }
  return false;
}

// Accepts what is waiting; false when the process has no descriptor left for it even
// after making room, so that accepting pauses instead of spinning on a ready socket.
bool AcceptAll(int listenFd, uint32_t now) {
  for (int i = 0; i < 64; ++i) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        if (DropOldest([](const TConnection& c) { return !c.Replying(); })) continue;
        return false;
      }
      return true;  // nothing more waiting (or a passing error of one connection)
    }
    auto c = std::make_unique<TConnection>();
    c->Fd = fd;
    c->Address = AddressOf(from);
    c->Source = SourceKey(c->Address);
    c->AcceptedMs = now;
    size_t unfinished = 0, fromSource = 0;
    for (const auto& other : Connections) {
      if (other->Done || other->Replying()) continue;
      ++unfinished;
      fromSource += other->Source == c->Source ? 1 : 0;
    }
    // Full: the oldest unfinished request of the source, or of all, makes room.
    const TSourceKey source = c->Source;
    if (fromSource >= MaxPerSource) {
      DropOldest([&](const TConnection& o) { return !o.Replying() && o.Source == source; });
    } else if (unfinished >= MaxUnfinished) {
      DropOldest([](const TConnection& o) { return !o.Replying(); });
    }
    Connections.push_back(std::move(c));
  }
  return true;
}

void Append(std::vector<uint8_t>& out, const TGameRecord& r) {
  const TGameRecordBytes b = EncodeGameRecord(r);
  out.insert(out.end(), b.begin(), b.end());
}

// A host asks for the relay: its record is an announcement too. Granted, the connection
// is the relay's from now on; refused, the host is told so.
void AskRelay(TConnection& c, const TGameRecord& ask, uint32_t now) {
  TGameRecord announced = ask;
  announced.Kind = TRecordKind::Announce;
  const TGameRegistry::TResult result = Registry.Announce(c.Address, announced, now);
  if (result == TGameRegistry::TResult::Added) Log("game appears:", Registry.Games().back().Game);
  if (result != TGameRegistry::TResult::Refused && Relay->TakeControl(c.Fd, c.Address, ask, now)) {
    c.Fd = -1;
  } else {
    TGameRecord refused;
    refused.Kind = TRecordKind::AnnounceRefused;
    const TGameRecordBytes b = EncodeGameRecord(refused);
    (void)!send(c.Fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  c.Done = true;
}

void HandleRequest(TConnection& c, uint32_t now) {
  TGameRecord r;
  if (!DecodeGameRecord(c.Request.data(), c.Request.size(), r)) {
    c.Done = true;
    return;
  }
  if (Relay && r.Kind == TRecordKind::RelayAsk) {
    AskRelay(c, r, now);
  } else if (Relay && r.Kind == TRecordKind::RelayAnswer) {
    Relay->TakeAnswer(c.Fd, c.Address, r.Token, now);
    c.Fd = -1;
    c.Done = true;
  } else if (r.Kind == TRecordKind::Announce) {
    const TGameRegistry::TResult result = Registry.Announce(c.Address, r, now);
    if (result == TGameRegistry::TResult::Added) Log("game appears:", Registry.Games().back().Game);
    // Told, for a host that reads; one that does not has closed already. A refusal,
    // or else what the last check from outside found (unchecked before one has ended)
    // and where the server hears the host from.
    TGameRecord told;
    told.Kind = TRecordKind::AnnounceRefused;
    if (result != TGameRegistry::TResult::Refused) {
      told.Kind = TRecordKind::Reach;
      told.Port = r.Port;
      told.Reach = Registry.ReachOf(c.Address, r.Port);
      told.Address = c.Address;  // where the server hears the host from
    }
    const TGameRecordBytes b = EncodeGameRecord(told);
    (void)!send(c.Fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    c.Done = true;
  } else if (r.Kind == TRecordKind::ListRequest && ListRate.Allow(c.Source, now)) {
    size_t replying = 0;
    for (const auto& other : Connections) replying += !other->Done && other->Replying() ? 1 : 0;
    if (replying >= MaxReplying) DropOldest([](const TConnection& o) { return o.Replying(); });
    for (TGameRecord g : Registry.Freshest(ListReplyGames, now)) {
      const uint16_t relayPort = Relay ? Relay->PortOf(g.Address, g.Port) : 0;
      if (relayPort != 0) {
        g.Route = TRoute::Relayed;  // at this server's address
        g.Token = relayPort;
      }
      Append(c.Reply, g);
    }
    TGameRecord end;
    end.Kind = TRecordKind::ListEnd;
    Append(c.Reply, end);
  } else {
    c.Done = true;  // junk, or a source asking more often than it may
  }
}

void Service(TConnection& c, short revents, uint32_t now) {
  if ((revents & (POLLERR | POLLNVAL)) != 0) {
    c.Done = true;
    return;
  }
  if (!c.Replying() && (revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t n = recv(c.Fd, c.Request.data() + c.RequestBytes, c.Request.size() - c.RequestBytes, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      c.Done = true;
      return;
    }
    if (n > 0) {
      c.RequestBytes += static_cast<size_t>(n);
      if (c.RequestBytes == c.Request.size()) HandleRequest(c, now);
    }
  }
  if (c.Replying() && !c.Done && c.ReplySent < c.Reply.size()) {
    const ssize_t n = send(c.Fd, c.Reply.data() + c.ReplySent, c.Reply.size() - c.ReplySent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      c.Done = true;
      return;
    }
    if (n > 0) c.ReplySent += static_cast<size_t>(n);
    if (c.ReplySent == c.Reply.size()) c.Done = true;
  }
}

// Starts the checks that are due, as many as may run at once.
void StartChecks(uint32_t now) {
  for (const TReachCheck& check : Registry.ChecksDue(Checker.Room(), now)) {
    if (!Checker.Start(check, now)) Registry.CheckNotMade(check);
  }
}

void EndChecks(const pollfd* fds, uint32_t now) {
  for (const TReachChecker::TEnded& e : Checker.Take(fds, now)) {
    const TReach before = Registry.ReachOf(e.Check.Address, e.Check.Port);
    Registry.CheckEnded(e.Check, e.Reached);
    const TListedGame* g = std::as_const(Registry).Find(e.Check.Address, e.Check.Port);
    if (g == nullptr || g->Game.Reach == before) continue;
    Log(g->Game.Reach == TReach::Reachable ? "game reachable:" : "game unreachable:", g->Game);
  }
}

// A relay holds two descriptors per connection it joins: as many as the system allows.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

bool StartRelay(const std::string& ports) {
  uint16_t first = 0, last = 0;
  if (!ParsePortRange(ports, first, last)) {
    std::fprintf(stderr, "kerblam: lobby server: --relay needs a port or a range of ports such as 8940-8999\n");
    return false;
  }
  RaiseDescriptorLimit();
  Relay = std::make_unique<TRelay>(first, last);
  Relay->OnGame = [](const TGameRecord& game, uint16_t relayPort, bool begins, const TRelay::TCarried& carried) {
    const std::string what = begins ? "" : " (" + std::to_string(carried.Joined) + " connections, datagrams " +
                                               std::to_string(carried.DatagramsIn) + " in, " +
                                               std::to_string(carried.DatagramsOut) + " out)";
    std::printf("lobby: %s %s %u %s on port %u%s\n", begins ? "game relayed:" : "relay ends:",
                AddressText(game.Address).c_str(), game.Port, NameToUtf8(game.Name.data()).c_str(), relayPort,
                what.c_str());
    std::fflush(stdout);
  };
  Relay->OnRefresh = [](const std::array<uint8_t, 16>& host, const TGameRecord& game, uint32_t now) {
    TGameRecord announced = game;
    announced.Kind = TRecordKind::Announce;
    Registry.Announce(host, announced, now);
  };
  std::printf("lobby: relaying on ports %u-%u\n", first, last);
  return true;
}

}  // namespace

int RunLobbyServer(int port, const std::string& relayPorts) {
  std::signal(SIGPIPE, SIG_IGN);
  if (!relayPorts.empty() && !StartRelay(relayPorts)) return 1;
  const int fd4 = Listen(AF_INET, port);
  if (fd4 < 0) {
    std::fprintf(stderr, "kerblam: lobby server: port %d: %s\n", port, std::strerror(errno));
    return 1;
  }
  const int fd6 = Listen(AF_INET6, port);
  std::printf("lobby: listening on port %d%s\n", port, fd6 >= 0 ? " (IPv4 and IPv6)" : " (IPv4)");
  std::fflush(stdout);

  std::vector<pollfd> fds;
  uint32_t acceptAgainMs = TickMs();
  bool accepting = true;
  for (;;) {
    uint32_t now = TickMs();
    if (!accepting && static_cast<int32_t>(now - acceptAgainMs) >= 0) accepting = true;
    fds.clear();
    fds.push_back({accepting ? fd4 : -1, POLLIN, 0});  // poll() skips -1
    fds.push_back({accepting ? fd6 : -1, POLLIN, 0});
    for (const auto& c : Connections) fds.push_back({c->Fd, static_cast<short>(c->Replying() ? POLLOUT : POLLIN), 0});
    const size_t checksAt = fds.size();
    Checker.AddPollFds(fds);
    const size_t relayAt = fds.size();
    if (Relay) Relay->AddPollFds(fds, now);
    // A wake-up a second at least, for the forgetting and the deadlines.
    int wait = accepting ? 1000 : static_cast<int>(AcceptPauseMs);
    if (Relay) wait = std::min(wait, Relay->WaitMs(now));
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), wait);
    now = TickMs();
    // The checks' and the relay's descriptors first: nothing below closes them, and
    // what the connections hand the relay comes after its turn.
    EndChecks(ready > 0 ? fds.data() + checksAt : nullptr, now);
    if (Relay) Relay->Handle(ready > 0 ? fds.data() + relayAt : nullptr, now);
    if (ready > 0) {
      // Connections first (by index: accepting below may close some of them).
      const size_t serviced = Connections.size();
      for (size_t i = 0; i < serviced; ++i) {
        if (!Connections[i]->Done && fds[2 + i].revents != 0) Service(*Connections[i], fds[2 + i].revents, now);
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & POLLIN) == 0) continue;
        if (!AcceptAll(fds[i].fd, now)) {
          accepting = false;
          acceptAgainMs = now + AcceptPauseMs;
        }
      }
    }
    std::erase_if(Connections, [now](const std::unique_ptr<TConnection>& c) {
      if (!c->Done && now - c->AcceptedMs < DeadlineMs) return false;
      if (c->Fd >= 0) close(c->Fd);
      return true;
    });
    for (const TListedGame& g : Registry.Expire(now)) Log("game goes:", g.Game);
    StartChecks(now);
  }
}
