// The one record of the discovery datagrams and of the matchmaking server's
// connections, 64 bytes, little-endian, laid out at fixed offsets:
//
//   0  4 bytes  magic "KBLM"
//   4  uint8    version, 1
//   5  uint8    kind (TRecordKind)
//   6  uint8    reach (TReach): in the server's list entries and reach records, what its
//               check from outside found; 0 elsewhere (and from servers that check nothing)
//   7  uint8    route (TRoute), in its low bits: in announcements, whether the router
//               forwards the port announced; in the server's list entries, how the game
//               is reached; 0 elsewhere (and from hosts and servers that say nothing of
//               it). Top bit (0x80): in a game's records, the host is one of ours and
//               answers ability queries (a hint: only an answer turns anything on)
//   8  uint32   token: a query's, echoed in its answers; in list entries of relayed
//               games the relay's port; 0 elsewhere
//  12  uint16   the game's TCP port
//  14  uint8    players present, 1..10
//  15  uint8    state: 0 open, 1 running, 2 full
//  16  32 bytes the host player's name, as on the wire (code page 932, zero-filled)
//  48  16 bytes the game's address, IPv6 form (IPv4 as ::ffff:a.b.c.d); only in the
//               server's list entries, 0 elsewhere (a game is always listed at the
//               address its datagram or announcement came from); in reach records
//               the address the server heard the announcement from (0: a server that
//               does not say); in answers where the matchmaking server lists the game,
//               when the host knows and it is IPv4: bytes 48..49 the port it is listed
//               at, then the address in its IPv4 form ::ffff:a.b.c.d (bytes 50..57 0);
//               0 from hosts that know none (and from hosts of before, whose answers'
//               address was always 0; lobbies of before put in its place the address
//               the answer came from)
//
// The relay's records (a host the server cannot reach keeps a control connection open
// to it, kinds 9 to 13) use the same fields; a datagram record is followed on the
// control connection by the 64 bytes of the datagram it carries.
//
// The ability records (a client of ours asking the host of its game what it can do, by
// UDP to the game's port number) carry no game: in them bytes 14..15 and 16..47 are
//  16  uint8    window: the most inputs the host takes ahead of its sets (answer)
//  20  uint32   the battle's token, which later records of the battle carry (answer)
// and the rest 0; the port is the game's TCP port, the token the asker's.
//
// The state records (a client of ours telling the host of its game the hash of its
// confirmed state, the host telling it that they differ) are ability records too:
//  14  uint8    the client's slot
//  15  uint8    marks carried, 1..3
//  20  uint32   the battle's token, as the host's ability answer named it
//  24  3 x 12   marks: uint16 round, uint16 frame (mod 65536), uint64 state hash
// and the rest 0; the token is the client's own (its ability query's), which a verdict
// echoes. A report carries the client's last marks, oldest first; a verdict carries the
// client's mark that differs, then the host's of the same frame.
//
// A query is as large as an answer, so no answer is ever larger than what asked for it.
// Anything that is not exactly such a record, of a known kind with sane fields, is
// not ours and is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t GameRecordSize = 64;
constexpr uint8_t GameRecordVersion = 1;
// The matchmaking server's TCP port unless told otherwise.
constexpr int LobbyServerPort = 8932;
// The most games one list reply of the server carries (the freshest), and so the least
// a lobby keeps of them.
constexpr size_t ListReplyGames = 200;

enum class TRecordKind : uint8_t {
  Query = 1,        // a lobby asks the local networks, by UDP
  Answer = 2,       // a host answers it
  Announce = 3,     // a host tells the matchmaking server of its game, by TCP
  ListRequest = 4,  // a lobby asks the server for its games
  ListEntry = 5,    // the server: one game
  ListEnd = 6,      // the server: no more games
  // The server to a host: its announcement was not taken (the table, or the host's
  // address, holds all it may). Hosts that do not read their connection never see it.
  AnnounceRefused = 7,
  // The server to a host, after an announcement it took: what its check from outside
  // found of the game (Port and Reach). Hosts of before it drop it as a record unknown.
  Reach = 8,
  // The relay, between a host and a server started with a relay (servers of before it
  // close the connection on them):
  RelayAsk = 9,       // host: opens its control connection; the game, as announced
  RelayGranted = 10,  // server: the relay's public port for the game (Port)
  RelayCall = 11,     // server: someone connected to that port; Token names the call
  RelayAnswer = 12,   // host, on a new connection: the call (Token) it takes
  // Either way on the control connection: a datagram of the game's port number from or
  // to Address, Port (the client's UDP address); its 64 bytes follow.
  RelayDatagram = 13,
  // The ability channel's kinds, numbered apart from the game records'.
  AbilityQuery = 16,   // a client asks the host of its game for its abilities, by UDP
  AbilityAnswer = 17,  // the host answers it
  StateReport = 18,    // a client tells the host its confirmed state's last hashes
  StateVerdict = 19,   // the host tells a client that its state differs
};

// One frame's state as a machine had it: its round (counted as the sender counts),
// frame and hash.
struct TStateMark {
  uint16_t Round = 0;
  uint16_t Frame = 0;
  uint64_t Hash = 0;
};
constexpr size_t MostStateMarks = 3;

// Whether the matchmaking server could open a connection to a game from outside.
// Unknown values (of a later server) read as Unchecked.
enum class TReach : uint8_t { Unchecked = 0, Reachable = 1, Unreachable = 2 };

enum class TGameState : uint8_t { Open = 0, Running = 1, Full = 2 };

// How a game is reached: at its own address (or by an unknown way), by a port the router
// forwards, or through the matchmaking server's relay. Unknown values read as Direct.
enum class TRoute : uint8_t { Direct = 0, Mapped = 1, Relayed = 2 };

// The record, and the one description of a game everywhere: what a host says of its
// game, and where the game is (Address: filled in by whoever heard it, from where it
// was heard, never from what a host claims).
struct TGameRecord {
  TRecordKind Kind = TRecordKind::Query;
  uint32_t Token = 0;
  uint16_t Port = 0;
  uint8_t Players = 0;
  TGameState State = TGameState::Open;
  TReach Reach = TReach::Unchecked;
  TRoute Route = TRoute::Direct;
  std::array<uint8_t, 32> Name{};
  std::array<uint8_t, 16> Address{};
  uint8_t Abilities = 0;  // the hint, in a game's records
  // Answers only: where the matchmaking server lists the game (its list entry's address
  // and port), so that a lobby that hears it both ways lists it once; 0 and 0: nowhere
  // known. An address other than IPv4 is not carried.
  std::array<uint8_t, 16> ListedAddress{};
  uint16_t ListedPort = 0;
  // Ability records only.
  uint8_t Window = 0;
  uint32_t Battle = 0;
  // State records only.
  uint8_t Slot = 0;
  uint8_t MarkCount = 0;
  std::array<TStateMark, MostStateMarks> Marks{};
};

using TGameRecordBytes = std::array<uint8_t, GameRecordSize>;

TGameRecordBytes EncodeGameRecord(const TGameRecord& r);
// False for anything that is not a well-formed record of this version.
bool DecodeGameRecord(const uint8_t* data, size_t size, TGameRecord& out);

// The word a state is printed as: "open", "running", "full".
const char* GameStateWord(TGameState s);
// The word reachability is printed as: "unchecked", "reachable", "unreachable".
const char* ReachWord(TReach r);
// The word a route is printed as: "direct", "mapped", "relayed".
const char* RouteWord(TRoute r);

// The relay's port of a list entry: its token when the route is Relayed; 0 otherwise.
uint16_t RelayPortOf(const TGameRecord& entry);

// IPv4 addresses (host byte order) in the record's IPv6 form, and back.
std::array<uint8_t, 16> MappedIpv4(uint32_t address);
bool IsMappedIpv4(const std::array<uint8_t, 16>& a, uint32_t& address);
// Printable text of an address in the record's form: dotted IPv4 or IPv6.
std::string AddressText(const std::array<uint8_t, 16>& a);
