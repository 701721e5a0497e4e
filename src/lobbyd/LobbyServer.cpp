#include "lobbyd/LobbyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Sjis.h"

TGameRegistry::TResult TGameRegistry::Announce(const std::array<uint8_t, 16>& source, const TGameRecord& r,
                                               uint32_t now) {
  if (r.Kind != TRecordKind::Announce) return TResult::Refused;
  size_t fromSource = 0;
  for (TListedGame& g : List) {
    if (g.Address != source) continue;
    if (g.Port == r.Port) {
      g.Players = r.Players;
      g.State = r.State;
      g.Name = r.Name;
      g.HeardMs = now;
      return TResult::Updated;
    }
    ++fromSource;
  }
  if (fromSource >= MaxPerSource || List.size() >= MaxGames) return TResult::Refused;
  TListedGame g;
  g.Address = source;
  g.Port = r.Port;
  g.Players = r.Players;
  g.State = r.State;
  g.Name = r.Name;
  g.HeardMs = now;
  List.push_back(g);
  return TResult::Added;
}

std::vector<TListedGame> TGameRegistry::Expire(uint32_t now) {
  std::vector<TListedGame> gone;
  std::erase_if(List, [&](const TListedGame& g) {
    if (now - g.HeardMs < ForgetMs) return false;
    gone.push_back(g);
    return true;
  });
  return gone;
}

namespace {

constexpr size_t MaxConnections = 256;
constexpr size_t MaxConnectionsPerSource = 8;
constexpr uint32_t IdleMs = 10000;
constexpr int Backlog = 128;

struct TConnection {
  int Fd = -1;
  std::array<uint8_t, 16> Source{};
  TGameRecordBytes Request{};
  size_t RequestBytes = 0;
  std::vector<uint8_t> Reply;  // at most (MaxGames + 1) records
  size_t ReplySent = 0;
  uint32_t ActiveMs = 0;
  bool Done = false;
};

TGameRegistry Registry;
std::vector<std::unique_ptr<TConnection>> Connections;

void Log(const char* what, const TListedGame& g) {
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

std::array<uint8_t, 16> SourceOf(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) {
    return MappedIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(&s)->sin_addr.s_addr));
  }
  std::array<uint8_t, 16> a{};
  std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in6*>(&s)->sin6_addr, 16);
  return a;
}

void AcceptAll(int listenFd, uint32_t now) {
  for (int i = 0; i < 64; ++i) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::array<uint8_t, 16> source = SourceOf(from);
    size_t fromSource = 0;
    for (const auto& c : Connections) fromSource += c->Source == source ? 1 : 0;
    // Full, or this source holds its share: the newcomer goes at once, the others stay.
    if (Connections.size() >= MaxConnections || fromSource >= MaxConnectionsPerSource) {
      close(fd);
      continue;
    }
    auto c = std::make_unique<TConnection>();
    c->Fd = fd;
    c->Source = source;
    c->ActiveMs = now;
    Connections.push_back(std::move(c));
  }
}

void HandleRequest(TConnection& c, uint32_t now) {
  TGameRecord r;
  if (!DecodeGameRecord(c.Request.data(), c.Request.size(), r)) {
    c.Done = true;
    return;
  }
  if (r.Kind == TRecordKind::Announce) {
    if (Registry.Announce(c.Source, r, now) == TGameRegistry::TResult::Added) Log("game appears:", Registry.Games().back());
    c.Done = true;
  } else if (r.Kind == TRecordKind::ListRequest) {
    for (const TListedGame& g : Registry.Games()) {
      TGameRecord e;
      e.Kind = TRecordKind::ListEntry;
      e.Port = g.Port;
      e.Players = g.Players;
      e.State = g.State;
      e.Name = g.Name;
      e.Address = g.Address;
      const TGameRecordBytes b = EncodeGameRecord(e);
      c.Reply.insert(c.Reply.end(), b.begin(), b.end());
    }
    TGameRecord end;
    end.Kind = TRecordKind::ListEnd;
    const TGameRecordBytes b = EncodeGameRecord(end);
    c.Reply.insert(c.Reply.end(), b.begin(), b.end());
  } else {
    c.Done = true;
  }
}

void Service(TConnection& c, short revents, uint32_t now) {
  if ((revents & (POLLERR | POLLNVAL)) != 0) {
    c.Done = true;
    return;
  }
  if (c.Reply.empty() && (revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t n = recv(c.Fd, c.Request.data() + c.RequestBytes, c.Request.size() - c.RequestBytes, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      c.Done = true;
      return;
    }
    if (n > 0) {
      c.ActiveMs = now;
      c.RequestBytes += static_cast<size_t>(n);
      if (c.RequestBytes == c.Request.size()) HandleRequest(c, now);
    }
  }
  if (!c.Reply.empty() && c.ReplySent < c.Reply.size()) {
    const ssize_t n = send(c.Fd, c.Reply.data() + c.ReplySent, c.Reply.size() - c.ReplySent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      c.Done = true;
      return;
    }
    if (n > 0) {
      c.ActiveMs = now;
      c.ReplySent += static_cast<size_t>(n);
    }
    if (c.ReplySent == c.Reply.size()) c.Done = true;
  }
}

}  // namespace

int RunLobbyServer(int port) {
  const int fd4 = Listen(AF_INET, port);
  if (fd4 < 0) {
    std::fprintf(stderr, "kerblam: lobby server: port %d: %s\n", port, std::strerror(errno));
    return 1;
  }
  const int fd6 = Listen(AF_INET6, port);
  std::printf("lobby: listening on port %d%s\n", port, fd6 >= 0 ? " (IPv4 and IPv6)" : " (IPv4)");
  std::fflush(stdout);

  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({fd4, POLLIN, 0});
    fds.push_back({fd6, POLLIN, 0});  // poll() skips -1
    for (const auto& c : Connections) {
      const bool writing = !c->Reply.empty();
      fds.push_back({c->Fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0});
    }
    // A wake-up a second at least, for the forgetting and the idle connections.
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), 1000);
    const uint32_t now = TickMs();
    if (ready > 0) {
      for (size_t i = 0; i < Connections.size(); ++i) {
        if (fds[2 + i].revents != 0) Service(*Connections[i], fds[2 + i].revents, now);
      }
      if ((fds[0].revents & POLLIN) != 0) AcceptAll(fd4, now);
      if (fd6 >= 0 && (fds[1].revents & POLLIN) != 0) AcceptAll(fd6, now);
    }
    std::erase_if(Connections, [now](const std::unique_ptr<TConnection>& c) {
      if (!c->Done && now - c->ActiveMs < IdleMs) return false;
      close(c->Fd);
      return true;
    });
    for (const TListedGame& g : Registry.Expire(now)) Log("game goes:", g);
  }
}
