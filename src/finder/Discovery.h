// Games on the local networks, found over UDP on the game's port number (the datagram is
// wire/GameRecord.h): the host's responder answers queries while it hosts, the lobby's
// asker sends them and takes the answers into the found games (finder/FoundGames.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finder/FoundGames.h"
#include "platform/DatagramSocket.h"
#include "wire/GameRecord.h"

// Which queries the host answers. Three budgets:
// - each source a few at once, then a few a second; a source new to the table (or one
//   pushed out of it and back) starts with one answer, not a burst, and only while
//   newcomers together have had fewer than NewcomersPerSecond, so that sources taking
//   turns in the table get no more than that;
// - all sources together at most AllPerSecond, whatever the table holds;
// - a lobby's own token, asked again after LobbyEveryMs or more (a lobby asks every
//   2 s), is answered at that pace apart from both, so that queries forged with a
//   lobby's address and other tokens cannot use up what the lobby itself asks for.
// Sources are kept in a fixed table, the one heard from least recently giving way
// (sources with a lobby answered lately last).
class TQueryLimiter {
 public:
  static constexpr size_t Sources = 64;
  static constexpr uint32_t Burst = 8;
  static constexpr uint32_t PerSecond = 4;
  static constexpr uint32_t NewcomerAnswers = 1;
  static constexpr uint32_t NewcomersPerSecond = 8;
  static constexpr uint32_t AllPerSecond = 32;
  static constexpr uint32_t LobbyEveryMs = 1500;
  static constexpr size_t TokensSeen = 64;  // per source, to tell a lobby's repeats
  static constexpr size_t LobbyTokens = 2;  // per source

  bool Allow(uint32_t source, uint32_t token, uint32_t now);

 private:
  struct TToken {
    uint32_t Token = 0;
    uint32_t AtMs = 0;  // seen first (TokensSeen) or answered last (LobbyTokens)
    bool Used = false;
  };
  struct TSource {
    uint32_t Address = 0;
    uint32_t LastMs = 0;
    uint32_t TokensMilli = 0;  // thousandths of an answer
    bool Used = false;
    std::array<TToken, TokensSeen> Seen{};
    size_t NextSeen = 0;
    std::array<TToken, LobbyTokens> Lobbies{};
  };
  TSource& SourceFor(uint32_t source, uint32_t now);
  bool LobbyAsksAgain(TSource& s, uint32_t token, uint32_t now);
  // A budget shared by many: thousandths of an answer, refilled by the clock.
  struct TShared {
    uint32_t Milli;
    uint32_t LastMs = 0;
    bool Started = false;
  };
  std::array<TSource, Sources> Table{};
  TShared All{AllPerSecond * 1000};
  TShared Newcomers{NewcomersPerSecond * 1000};
};

// Which ability queries the host answers, a budget apart from the lobbies' and asked only
// for addresses that a game connection comes from: each source a burst and then a few a
// second (ten programs of ours on one machine, computer players included, ask once each
// per battle and perhaps twice more), all sources together at most AllPerSecond. Sources
// are kept in a fixed table, the one heard from least recently giving way.
class TAbilityLimiter {
 public:
  static constexpr size_t Sources = 64;
  static constexpr uint32_t Burst = 32;
  static constexpr uint32_t PerSecond = 8;
  static constexpr uint32_t AllPerSecond = 64;

  bool Allow(uint32_t source, uint32_t now);

 private:
  struct TSource {
    uint32_t Address = 0;
    uint32_t LastMs = 0;
    uint32_t TokensMilli = 0;
    bool Used = false;
  };
  std::array<TSource, Sources> Table{};
  uint32_t AllMilli = AllPerSecond * 1000;
  uint32_t AllLastMs = 0;
  bool AllStarted = false;
};

// What this machine, hosting, answers a client of its game that asks for its abilities
// from `source` (IPv4, host byte order): the answer's window and battle token, or nothing
// (no game hosted, or no game connection from that address). Whoever hosts sets it.
using TAbilitySource = std::optional<TGameRecord> (*)(const TGameRecord& query, uint32_t source);
void SetAbilitySource(TAbilitySource source);

// This machine's game as it is described to others (port, players, state, name), or
// nothing while it hosts none. Whoever hosts sets the source; without one, none.
using THostedGameSource = std::optional<TGameRecord> (*)();
void SetHostedGameSource(THostedGameSource source);
std::optional<TGameRecord> HostedGame();

// The host's side: answers queries on a UDP port with the hosted game, and ability
// queries with what the ability source says.
class TDiscoveryResponder {
 public:
  // False when the port cannot be had (the game is then only reached by address).
  bool Open(int port);
  void Close() { Socket.Close(); }
  const std::string& Error() const { return Socket.LastError(); }
  int Port() const { return Socket.Port(); }
  // The answer to one datagram from `source`, if it is a query to be answered now.
  // `shared`: a source many clients share (the relay), held to no budget of a source.
  std::optional<TGameRecordBytes> AnswerTo(const uint8_t* data, size_t len, uint32_t source, uint32_t now,
                                           bool shared = false);

 private:
  std::optional<TGameRecordBytes> AnswerAbilities(const TGameRecord& query, uint32_t source, uint32_t now,
                                                  bool shared);

  TDatagramSocket Socket;
  TQueryLimiter Limiter;
  TAbilityLimiter AbilityLimiter;
};

// The lobby's side: queries to every local network (and this machine) with a token of
// its own; answers bearing it go into `found`.
class TDiscoveryAsker {
 public:
  explicit TDiscoveryAsker(TFoundGames& found) : Found(found) {}
  // A fresh token, and the socket opened if it is not; false with Error() when the
  // socket cannot be had.
  bool Open();
  void Close() { Socket.Close(); }
  bool IsOpen() const { return Socket.IsOpen(); }
  const std::string& Error() const { return Socket.LastError(); }
  void Ask(int gamePort);
  // One datagram heard from `from` at `now`.
  void Take(const uint8_t* data, size_t len, uint32_t from, uint32_t now);
  uint32_t Token() const { return QueryToken; }

 private:
  TFoundGames& Found;
  TDatagramSocket Socket;
  uint32_t QueryToken = 0;
  // This machine's own addresses: a game here answers through each of them, and is
  // listed once, at the loopback address.
  std::vector<uint32_t> OwnAddresses;
};

// A datagram for the hosted game that came another way than the responder's socket:
// through the matchmaking server's relay, from `source` (the relay's address as the
// game's connections see it, IPv4, host byte order), which every relayed client shares
// and which the relay itself holds to a budget. Answered as the responder answers its
// own; `reply` is given the answer, if there is one.
using TDatagramReply = void (*)(const uint8_t* data, size_t len, void* context);
void TakeRelayedDatagram(const uint8_t* data, size_t len, uint32_t source, TDatagramReply reply, void* context);

// The one responder of this program, for the host start.
bool OpenDiscoveryResponder(int port);
void CloseDiscoveryResponder();
const char* ResponderError();
