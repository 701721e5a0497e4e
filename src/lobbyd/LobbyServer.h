// The matchmaking server (`kerblam --lobby-server`): hosts announce their games to it,
// lobbies ask it for the list. It lists a game at the address its announcement came
// from, forgets it after 15 s without one, and carries no game traffic. Everything in it
// is bounded: games, games per source, connections, connections per source, list
// requests per source and second, the bytes of a request, and the whole life of a
// connection. A source is an IPv4 address or an IPv6 /64 (one machine's share of IPv6
// addresses), so that one network cannot pass for many sources.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wire/GameRecord.h"

// An address in the record's IPv6 form, cut to what counts as one source.
using TSourceKey = std::array<uint8_t, 16>;
TSourceKey SourceKey(const std::array<uint8_t, 16>& address);

// Socket addresses and the record's form: a peer's address and port, and the socket
// address of a record's address for a socket of `family` (AF_INET or AF_INET6, whose
// sockets here take IPv4 beside IPv6); 0 when that family cannot name it.
std::array<uint8_t, 16> AddressOf(const sockaddr_storage& s);
uint16_t SocketPort(const sockaddr_storage& s);
socklen_t SocketAddress(const std::array<uint8_t, 16>& address, uint16_t port, int family, sockaddr_storage& out);

// A game as the server keeps it: the record it lists (a list entry, at the address
// the announcement came from, with what the check from outside found), when it was
// last announced, and when it was last checked.
struct TListedGame {
  TGameRecord Game;
  uint32_t HeardMs = 0;
  bool Checked = false;   // a check has begun at CheckedMs
  uint32_t CheckedMs = 0;
  bool Checking = false;  // one is under way
};

// A game to check from outside: a connection to its listed address and port.
struct TReachCheck {
  std::array<uint8_t, 16> Address{};
  uint16_t Port = 0;
};

// The server's table of games, apart from its sockets.
class TGameRegistry {
 public:
  static constexpr size_t MaxGames = 1000;
  static constexpr size_t MaxPerSource = 16;
  static constexpr uint32_t ForgetMs = 15000;
  // A game is checked from outside when first announced and then at most this often.
  // The host counts each check as a connection that never said a word, and refuses a
  // source after three within a minute of each other: checks well over a minute apart
  // never come near that, however late each one reaches the host.
  static constexpr uint32_t CheckEveryMs = 75000;

  enum class TResult { Added, Updated, Refused };
  // An announcement from `source`: the game at that address and the record's port.
  TResult Announce(const std::array<uint8_t, 16>& source, const TGameRecord& r, uint32_t now);
  // Forgets the games not announced for ForgetMs and returns them.
  std::vector<TListedGame> Expire(uint32_t now);
  const std::vector<TListedGame>& Games() const { return List; }
  // The games due for a check from outside (never checked, or last CheckEveryMs ago,
  // and none under way), at most `most`: each is marked as being checked from `now`.
  // A game forgotten and announced again within CheckEveryMs keeps its last check.
  std::vector<TReachCheck> ChecksDue(size_t most, uint32_t now);
  // A check has ended: the game (if still listed) is listed as reachable or not.
  void CheckEnded(const TReachCheck& check, bool reached);
  // A check that could not be made (no descriptor): due again at once.
  void CheckNotMade(const TReachCheck& check);
  // What the last check found of a listed game; Unchecked when none has ended.
  TReach ReachOf(const std::array<uint8_t, 16>& address, uint16_t port) const;
  // The listed game at that address and port; null when there is none.
  const TListedGame* Find(const std::array<uint8_t, 16>& address, uint16_t port) const;
  // What a list reply carries: the games announced most recently first, at most `most`.
  std::vector<TGameRecord> Freshest(size_t most, uint32_t now) const;

 private:
  TListedGame* Find(const std::array<uint8_t, 16>& address, uint16_t port);
  std::vector<TListedGame> List;
  // Games forgotten less than CheckEveryMs after their last check, so that coming back
  // does not bring the next check closer.
  std::vector<TListedGame> Recent;
};

// List requests a source may make: a few at once, then a few a second. A source the
// table has not seen (or has forgotten) starts with NewcomerRequests, not a burst, so
// that coming and going buys nothing; past TrackedSources busy sources, newcomers share
// one allowance.
class TRequestRate {
 public:
  static constexpr uint32_t Burst = 10;
  static constexpr uint32_t PerSecond = 2;
  static constexpr uint32_t NewcomerRequests = 2;
  static constexpr size_t TrackedSources = 4096;

  bool Allow(const TSourceKey& source, uint32_t now);

 private:
  struct TBucket {
    uint32_t LastMs = 0;
    uint32_t Milli = 0;
  };
  struct THash {
    size_t operator()(const TSourceKey& k) const;
  };
  std::unordered_map<TSourceKey, TBucket, THash> Sources;
  TBucket Strangers{0, Burst * 1000};
  bool StrangersStarted = false;
};

// Runs the server on TCP `port` (IPv4, and IPv6 where the machine has it) until the
// process is stopped, relaying on the ports `relayPorts` names ("8940-8999"; empty: no
// relay); returns an exit status only when it cannot start.
int RunLobbyServer(int port, const std::string& relayPorts = "");
