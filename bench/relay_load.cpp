// A load of relayed battles for the matchmaking server's relay, on loopback: --games
// hosts, each from an address of its own (127.1.x.y), ask for the relay, and --players
// minus one clients of each connect to the game's relay port; the host answers every call.
// Then, every 30 ms as a battle's frames go, each client sends its input (8 bytes) and the
// host each client its set (4 bytes and 8 per player), for --seconds; the host refreshes
// its game every 5 s. Prints what was relayed and whether every byte came through:
//
// With --idle S, the games are held S seconds without a byte first, as a baseline of
// the same server in the same run ("battles begin" is printed when they start).
//
//   relay_load --lobby PORT [--games N] [--players P] [--seconds S] [--idle S]
//   relayed: G games, C connections, B bytes sent, R received, lost L
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wire/GameRecord.h"

namespace {

using TClock = std::chrono::steady_clock;

int Connect(uint32_t from, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(from);
  if (from != 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool SendAll(int fd, const void* data, size_t len) {
  return send(fd, data, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len);
}

bool ReadRecord(int fd, TGameRecord& r) {
  TGameRecordBytes b;
  size_t have = 0;
  while (have < b.size()) {
    const ssize_t n = recv(fd, b.data() + have, b.size() - have, 0);
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return DecodeGameRecord(b.data(), b.size(), r);
}

struct TGame {
  uint32_t Address = 0;
  int Control = -1;
  uint16_t RelayPort = 0;
  std::vector<int> Clients, Hosts;  // joined pairs, in order
  TGameRecord Record;
};

}  // namespace

int main(int argc, char** argv) {
  int lobby = 0, games = 100, players = 4, seconds = 20, idle = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--lobby") lobby = v;
    if (a == "--games") games = v;
    if (a == "--players") players = v;
    if (a == "--seconds") seconds = v;
    if (a == "--idle") idle = v;
  }
  if (lobby <= 0 || games < 1 || players < 2 || players > 10 || seconds < 1) {
    std::fprintf(stderr, "usage: relay_load --lobby PORT [--games N] [--players 2..10] [--seconds S]\n");
    return 2;
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  std::vector<TGame> list(static_cast<size_t>(games));
  for (int i = 0; i < games; ++i) {
    TGame& g = list[static_cast<size_t>(i)];
    g.Address = (127u << 24) | (1u << 16) | (static_cast<uint32_t>(i / 250) << 8) | static_cast<uint32_t>(i % 250 + 1);
    g.Record.Kind = TRecordKind::RelayAsk;
    g.Record.Port = static_cast<uint16_t>(20000 + i);
    g.Record.Players = static_cast<uint8_t>(players);
    std::snprintf(reinterpret_cast<char*>(g.Record.Name.data()), g.Record.Name.size(), "load%d", i);
    g.Control = Connect(g.Address, static_cast<uint16_t>(lobby));
    TGameRecord granted;
    const TGameRecordBytes ask = EncodeGameRecord(g.Record);
    if (g.Control < 0 || !SendAll(g.Control, ask.data(), ask.size()) || !ReadRecord(g.Control, granted) ||
        granted.Kind != TRecordKind::RelayGranted) {
      std::fprintf(stderr, "relay_load: game %d was not relayed\n", i);
      return 1;
    }
    g.RelayPort = granted.Port;
    for (int c = 1; c < players; ++c) {
      const int client = Connect(0, g.RelayPort);
      TGameRecord call;
      if (client < 0 || !ReadRecord(g.Control, call) || call.Kind != TRecordKind::RelayCall) {
        std::fprintf(stderr, "relay_load: game %d: no call for client %d\n", i, c);
        return 1;
      }
      TGameRecord answer;
      answer.Kind = TRecordKind::RelayAnswer;
      answer.Token = call.Token;
      const TGameRecordBytes b = EncodeGameRecord(answer);
      const int host = Connect(g.Address, static_cast<uint16_t>(lobby));
      if (host < 0 || !SendAll(host, b.data(), b.size())) return 1;
      g.Clients.push_back(client);
      g.Hosts.push_back(host);
    }
  }
  std::printf("relay_load: %d games of %d players relayed\n", games, players);
  std::fflush(stdout);
  for (auto until = TClock::now() + std::chrono::seconds(idle); TClock::now() < until;) {
    usleep(100000);
  }
  std::printf("battles begin\n");
  std::fflush(stdout);

  // The battles: fixed frames, every byte counted at both ends.
  const size_t setBytes = 4 + 8 * static_cast<size_t>(players);
  std::vector<uint8_t> set(setBytes, 0x11), input(8, 0x22);
  uint64_t sent = 0, received = 0;
  std::vector<pollfd> fds;
  for (const TGame& g : list) {
    for (int fd : g.Clients) fds.push_back({fd, POLLIN, 0});
    for (int fd : g.Hosts) fds.push_back({fd, POLLIN, 0});
    fds.push_back({g.Control, POLLIN, 0});
  }
  const auto start = TClock::now();
  auto nextFrame = start, nextRefresh = start + std::chrono::seconds(5);
  const auto end = start + std::chrono::seconds(seconds);
  uint8_t buffer[65536];
  while (TClock::now() < end) {
    const auto now = TClock::now();
    if (now >= nextFrame) {
      nextFrame += std::chrono::milliseconds(30);
      for (const TGame& g : list) {
        for (size_t k = 0; k < g.Clients.size(); ++k) {
          sent += SendAll(g.Clients[k], input.data(), input.size()) ? input.size() : 0;
          sent += SendAll(g.Hosts[k], set.data(), set.size()) ? set.size() : 0;
        }
      }
    }
    if (now >= nextRefresh) {
      nextRefresh += std::chrono::seconds(5);
      for (const TGame& g : list) {
        const TGameRecordBytes b = EncodeGameRecord(g.Record);
        SendAll(g.Control, b.data(), b.size());
      }
    }
    const auto untilFrame = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - TClock::now());
    const int wait = static_cast<int>(untilFrame.count());
    if (poll(fds.data(), fds.size(), wait > 0 ? wait : 0) <= 0) continue;
    for (pollfd& p : fds) {
      if ((p.revents & POLLIN) == 0) continue;
      const ssize_t n = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) received += static_cast<uint64_t>(n);
    }
  }
  // What is still on its way.
  const auto drained = TClock::now() + std::chrono::seconds(2);
  while (received < sent && TClock::now() < drained) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (pollfd& p : fds) {
      if ((p.revents & POLLIN) == 0) continue;
      const ssize_t n = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) received += static_cast<uint64_t>(n);
    }
  }
  // Control connections carry no battle bytes; what they received was never counted as sent.
  std::printf("relayed: %d games, %d connections, %llu bytes sent, %llu received, lost %lld\n", games,
              games * (players - 1), static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
              static_cast<long long>(sent) - static_cast<long long>(received));
  return received == sent ? 0 : 1;
}
