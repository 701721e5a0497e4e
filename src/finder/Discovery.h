// Games on the local networks, found over UDP on the game's port number (the datagram is
// wire/GameRecord.h): the host's responder answers queries while it hosts, the lobby's
// asker sends them and takes the answers into the found games (finder/FoundGames.h).
// The responder listens on IPv6 and IPv4 alike and carries the ability channel beside
// the lobbies' queries: ability queries and the clients' state reports.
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

// Where a datagram came from, in IPv6 form (IPv4 as ::ffff:a.b.c.d), and for the state
// reports the slot it speaks for: what the budgets count. Beside it the datagram's peer
// as the socket heard it (port, and the address of this machine it came to), where an
// answer sent later goes; empty when the datagram came from elsewhere. An IPv4 address
// (host byte order) stands for its form.
struct TUdpSource {
  std::array<uint8_t, 16> Address{};
  uint8_t Slot = 0;
  TDatagramPeer Heard{};
  TUdpSource() = default;
  TUdpSource(const std::array<uint8_t, 16>& address, uint8_t slot = 0) : Address(address), Slot(slot) {}
  TUdpSource(uint32_t ipv4) : Address(MappedIpv4(ipv4)) {}
  static TUdpSource HeardAs(const TDatagramPeer& peer) {
    TUdpSource s(peer.Where);
    s.Heard = peer;
    return s;
  }
  bool operator==(const TUdpSource& o) const { return Address == o.Address && Slot == o.Slot; }
};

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
// (sources with a lobby answered lately last). An IPv6 source counts by its /64, the
// network one subscriber is given, so that its many addresses are one source.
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

  bool Allow(const TUdpSource& source, uint32_t token, uint32_t now);

 private:
  struct TToken {
    uint32_t Token = 0;
    uint32_t AtMs = 0;  // seen first (TokensSeen) or answered last (LobbyTokens)
    bool Used = false;
  };
  struct TSource {
    std::array<uint8_t, 16> Address{};
    uint32_t LastMs = 0;
    uint32_t TokensMilli = 0;  // thousandths of an answer
    bool Used = false;
    std::array<TToken, TokensSeen> Seen{};
    size_t NextSeen = 0;
    std::array<TToken, LobbyTokens> Lobbies{};
  };
  TSource& SourceFor(const std::array<uint8_t, 16>& source, uint32_t now);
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

// A budget of the ability channel, apart from the lobbies': each source (an address, and
// a slot where one is named) a burst and then a few a second, all sources together at
// most AllPerSecond. Sources are kept in a fixed table, the one heard from least
// recently giving way.
template <uint32_t BurstN, uint32_t PerSecondN, uint32_t AllPerSecondN>
class TChannelBudget {
 public:
  static constexpr size_t Sources = 64;
  static constexpr uint32_t Burst = BurstN;
  static constexpr uint32_t PerSecond = PerSecondN;
  static constexpr uint32_t AllPerSecond = AllPerSecondN;

  bool Allow(const TUdpSource& source, uint32_t now);

 private:
  struct TSource {
    TUdpSource Key;
    uint32_t LastMs = 0;
    uint32_t TokensMilli = 0;
    bool Used = false;
  };
  std::array<TSource, Sources> Table{};
  uint32_t AllMilli = AllPerSecond * 1000;
  uint32_t AllLastMs = 0;
  bool AllStarted = false;
};

// Ability queries, asked only for addresses that a game connection comes from: ten
// programs of ours on one machine, computer players included, ask once each per battle
// and perhaps twice more.
using TAbilityLimiter = TChannelBudget<32, 8, 64>;
// State reports, per address and slot: each client of ours sends one every ten frames
// (3.3 a second), ten of them at most.
using TReportLimiter = TChannelBudget<8, 5, 64>;

// What this machine, hosting, answers a client of its game that asks for its abilities
// from `source` (IPv6 form): the answer's window and battle token, or nothing (no game
// hosted, or no game connection from that address). Whoever hosts sets it.
using TAbilitySource = std::optional<TGameRecord> (*)(const TGameRecord& query, const std::array<uint8_t, 16>& source);
void SetAbilitySource(TAbilitySource source);

// What this machine, hosting, does with a client's state report from `source`: whether
// the report is one of its battle's (its token, its slot's connection from there),
// looked at before the report costs anything of the budget; then the report taken (with
// its peer as heard, where a verdict found later goes), and the verdict to send back, if
// any. Whoever hosts sets them.
struct TStateReportSink {
  bool (*Accepts)(const TGameRecord& report, const std::array<uint8_t, 16>& source) = nullptr;
  std::optional<TGameRecord> (*Take)(const TGameRecord& report, const TDatagramPeer& heard) = nullptr;
};
void SetStateReportSink(TStateReportSink sink);
// One datagram of the channel that came by another way than the responder's socket (a
// connection that carries it from elsewhere): answered as the responder answers, on its
// budgets.
std::optional<TGameRecordBytes> AnswerChannelDatagram(const uint8_t* data, size_t len, const TUdpSource& source,
                                                      uint32_t now);
// One record from the responder's socket to a client of the ability channel; false when
// the responder is closed or the system refused it.
bool SendFromResponder(const TDatagramPeer& to, const TGameRecordBytes& bytes);

// Where the matchmaking server lists this machine's game (its address as the server
// hears the host, and the port announced), which the answers to the lobbies' queries
// carry; 0 and 0: nowhere known. The announcer sets it.
void SetListedAt(const std::array<uint8_t, 16>& address, uint16_t port);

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
  bool Send(const TDatagramPeer& to, const TGameRecordBytes& bytes) {
    return Socket.SendTo(to, bytes.data(), bytes.size());
  }
  // The answer to one datagram from `source`, if it is a query to be answered now (or
  // a state report with a verdict). Whatever carries the channel feeds it here: this
  // responder's socket, or another that brings datagrams from elsewhere (the relay).
  // `shared`: a source many clients share (the relay), held to no budget of a source
  // for queries; state reports keep their budget per slot.
  std::optional<TGameRecordBytes> AnswerTo(const uint8_t* data, size_t len, const TUdpSource& source, uint32_t now,
                                           bool shared = false);

 private:
  std::optional<TGameRecordBytes> AnswerAbilities(const TGameRecord& query, const TUdpSource& source, uint32_t now,
                                                  bool shared);
  std::optional<TGameRecordBytes> AnswerReport(const TGameRecord& report, const TUdpSource& source, uint32_t now);

  TDatagramSocket Socket;
  TQueryLimiter Limiter;
  TAbilityLimiter AbilityLimiter;
  TReportLimiter ReportLimiter;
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
