// The matchmaking server's relay (`--relay PORTS`), for games it cannot reach: the host
// keeps one control connection open to the server and is given a public port of its own
// from the range. Whoever connects to that port is a call: the server tells the host
// (RelayCall), the host opens one more connection to the server naming the call
// (RelayAnswer), and the two are joined; from then on their bytes are copied both ways
// and nothing more. Datagrams to the public port (the game's ability channel) travel
// inside the control connection, each after a RelayDatagram record naming the client.
//
// Everything is bounded: games relayed (the ports of the range, at most MaxGames),
// connections per game, bytes per second per game (a burst, then a steady rate:
// what a game does not get waits in TCP, so a flood on one port slows only its own
// game), a call's wait for the host, a connection's and the control connection's
// silence, and the bytes waiting in the server for a slow reader.
#pragma once

#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wire/GameRecord.h"

// A first and last port, "8940-8999" (or one port alone); false for anything else.
bool ParsePortRange(const std::string& text, uint16_t& first, uint16_t& last);

// Bytes a game may pass: Burst at once, then PerSecond; counted in whole bytes.
class TByteBudget {
 public:
  static constexpr uint32_t PerSecond = 64 * 1024;  // a ten-player battle needs about 24 KB/s
  static constexpr uint32_t Burst = 64 * 1024;

  explicit TByteBudget(uint32_t now) : LastMs(now) {}
  // What may pass now.
  uint32_t Left(uint32_t now);
  void Spend(uint32_t bytes) { Bytes = bytes >= Bytes ? 0 : Bytes - bytes; }
  // Milliseconds until `bytes` may pass (0: now).
  uint32_t MsUntil(uint32_t bytes, uint32_t now);

 private:
  uint64_t Bytes = Burst;
  uint32_t LastMs;
};

class TRelay {
 public:
  static constexpr size_t MaxGames = 1000;
  // Games relayed for one source (an IPv4 address, an IPv6 /64): a few hosts behind one
  // shared address may each have one, and no one source takes the range.
  static constexpr size_t GamesPerSource = 8;
  static constexpr size_t ConnectionsPerGame = 10;  // calls waiting and joined together
  static constexpr uint32_t CallMs = 10000;       // for the host to answer a call
  static constexpr uint32_t IdleMs = 300000;      // a joined connection without a byte either way
  static constexpr uint32_t ControlIdleMs = 20000;  // the host refreshes its game every 5 s
  static constexpr size_t EarlyBytes = 4096;      // a caller's bytes kept until the host answers
  static constexpr size_t ControlQueue = 64 * 1024;  // to the host, datagrams and calls
  static constexpr uint32_t StrangerDatagramsPerSecond = 4;  // from addresses with no connection
  static constexpr size_t DatagramPeers = 16;     // addresses the host may answer, per game
  static constexpr uint32_t DatagramPeerMs = 30000;
  static constexpr size_t AcceptsPerTurn = 4;     // per game, so that one flood cannot hog a turn

  TRelay(uint16_t first, uint16_t last);
  ~TRelay();
  TRelay(const TRelay&) = delete;
  TRelay& operator=(const TRelay&) = delete;

  // A host's control connection, its RelayAsk read (`game`: the game as announced, at
  // `host`'s address). Gives it a port and answers RelayGranted; false (the descriptor
  // left to the caller) when no port can be had. A game already relayed for the same
  // address and port gives way to it (the host came back).
  bool TakeControl(int fd, const std::array<uint8_t, 16>& host, const TGameRecord& game, uint32_t now);
  // A connection whose RelayAnswer names `token`: joined to the call if it comes from
  // that game's host; closed otherwise. The relay owns the descriptor either way.
  void TakeAnswer(int fd, const std::array<uint8_t, 16>& from, uint32_t token, uint32_t now);

  // One descriptor, the relay's epoll set, for the server's wait.
  void AddPollFds(std::vector<pollfd>& fds, uint32_t now);
  // After the wait: `fds` points at what AddPollFds appended (null: nothing ready).
  void Handle(const pollfd* fds, uint32_t now);
  // The longest the server may wait before the relay wants a turn (a budget refilled).
  int WaitMs(uint32_t now) const;

  // The relay's port of a game listed at that address and port; 0 when it is not relayed.
  uint16_t PortOf(const std::array<uint8_t, 16>& host, uint16_t port) const;
  size_t Games() const { return List.size(); }
  // Connections of the game on `relayPort`, calls waiting included.
  size_t ConnectionsOf(uint16_t relayPort) const;

  // Told of what happens, for the log and the game table: a game relayed (or its relay
  // ended), and a refreshed game the host sent on its control connection.
  // At its end, what it carried: connections joined, datagrams each way.
  struct TCarried {
    uint32_t Joined = 0;
    uint32_t DatagramsIn = 0;   // from clients, to the host
    uint32_t DatagramsOut = 0;  // from the host, to clients
  };
  std::function<void(const TGameRecord& game, uint16_t relayPort, bool begins, const TCarried& carried)> OnGame;
  // `now`: the turn's time, which the game table's own times must not pass.
  std::function<void(const std::array<uint8_t, 16>& host, const TGameRecord& game, uint32_t now)> OnRefresh;

 private:
  struct TGame;
  struct TPipe;
  struct TEnd;
  void Watch(TEnd& e, int fd, uint32_t want);
  void WatchGame(TGame& g, uint32_t now);
  void Service(TEnd& e, short revents, uint32_t now);
  void Tidy(TGame& g, uint32_t now);
  void EndGame(size_t index);
  void ServiceControl(TGame& g, const pollfd& p, uint32_t now);
  void ServiceDatagrams(TGame& g, uint32_t now);
  void Accept(TGame& g, uint32_t now);
  bool Copy(TGame& g, TPipe& pipe, bool toHost, short revents, uint32_t now);
  uint32_t NewToken();

  uint16_t First, Last;
  std::vector<std::unique_ptr<TGame>> List;  // each where its descriptors' ends point
  uint64_t TokenState;
  int Epoll;  // every descriptor of every game, watched by the kernel
  uint32_t SweptMs = 0;
};
