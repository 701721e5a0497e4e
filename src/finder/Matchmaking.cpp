#include "finder/Matchmaking.h"

#include <cstdio>

#include "finder/Discovery.h"
#include "finder/PortMapping.h"
#include "platform/Clock.h"
#include "platform/Resolver.h"

namespace {

std::string ServerText;
std::string ServerHost;
int ServerPortNumber = LobbyServerPort;

constexpr uint32_t AnnounceEveryMs = 5000;
// While the server's first finding is owed, the host asks again this soon (a few times),
// so that a game the server cannot reach is relayed within seconds of hosting.
constexpr uint32_t AnnounceEarlyMs = 1000;
constexpr int MostEarlyAnnouncements = 6;
TAnnouncer Announcer;

// Collects a stream's bytes into records: calls `take` for each whole one, as long as
// `open` says the stream is still wanted.
template <typename TTake, typename TOpen>
void Cut(const uint8_t* data, size_t len, TGameRecordBytes& record, size_t& have, TTake take, TOpen open) {
  for (size_t i = 0; i < len && open(); ++i) {
    record[have++] = data[i];
    if (have < record.size()) continue;
    have = 0;
    take();
  }
}

}  // namespace

void SetLobbyServer(const std::string& text) {
  ServerText = text;
  ServerHost.clear();
  if (!text.empty() && !SplitHostPort(text, LobbyServerPort, ServerHost, ServerPortNumber)) ServerHost.clear();
}

bool LobbyServerSet() { return !ServerHost.empty(); }

TGameRecord AnnouncementOf(const TGameRecord& hosted) {
  TGameRecord r = hosted;
  r.Kind = TRecordKind::Announce;
  r.Route = PortMapped(hosted.Port) ? TRoute::Mapped : TRoute::Direct;
  r.Port = AnnouncedPort(hosted.Port);  // the router's outside port, once it forwards one
  return r;
}

void TAnnouncer::Wire() {
  if (Wired) return;
  Wired = true;
  Socket.OnConnect = [this] {
    Failing = false;
    ReplyBytes = 0;
    Replied = false;
    std::optional<TGameRecord> hosted = HostedGame();
    if (!hosted) {
      Socket.Close();  // the battle ended while the connection was made
      return;
    }
    const TGameRecordBytes bytes = EncodeGameRecord(AnnouncementOf(*hosted));
    Socket.Send(bytes.data(), bytes.size());
    // The server closes the connection once it has read the announcement, after a
    // refusal if it did not take it, or after what its check from outside found.
  };
  Socket.OnRead = [this](const uint8_t* data, size_t len) {
    Cut(data, len, Reply, ReplyBytes, [this] {
      TGameRecord r;
      if (!DecodeGameRecord(Reply.data(), Reply.size(), r)) r.Kind = TRecordKind::Query;  // not a reply
      Heard(r);
      Socket.Close();
    }, [this] { return Socket.IsConnected(); });
  };
  // A server that closes without a word has taken the announcement.
  Socket.OnDisconnect = [this] {
    if (!Replied && Refused) {
      Refused = false;
      std::fprintf(stderr, "kerblam: the lobby server %s lists this game again\n", ServerText.c_str());
    }
  };
  Socket.OnError = [this](int, int& code) {
    if (!Failing) std::fprintf(stderr, "kerblam: cannot announce to the lobby server %s\n", ServerText.c_str());
    Failing = true;
    code = 0;
  };
}

// The server's one record after an announcement: a refusal, or what its check from
// outside found (a server that checks nothing closes without a word).
void TAnnouncer::Heard(const TGameRecord& r) {
  Replied = true;
  const bool refused = r.Kind == TRecordKind::AnnounceRefused;
  if (refused && !Refused) {
    std::fprintf(stderr, "kerblam: the lobby server %s does not list this game (it holds all it may)\n",
                 ServerText.c_str());
  }
  if (r.Kind == TRecordKind::Reach && Refused) {
    std::fprintf(stderr, "kerblam: the lobby server %s lists this game again\n", ServerText.c_str());
  }
  Refused = refused;
  if (refused) SetListedAt({}, 0);
  if (r.Kind != TRecordKind::Reach) return;
  // Where the server lists the game, for the answers to the lobbies on the local
  // networks: a lobby that hears of the game both ways lists it once.
  SetListedAt(r.Address, r.Port);
  // A router whose outside address is not the one the server hears: another
  // translation further out, which no mapping passes.
  uint32_t seen = 0;
  const std::optional<TGameRecord> hosted = HostedGame();
  const uint32_t outside = hosted ? MappedExternalAddress(hosted->Port) : 0;
  if (!WantsRelay && outside != 0 && IsMappedIpv4(r.Address, seen) && seen != 0 && seen != outside) {
    std::fprintf(stderr, "kerblam: the lobby server %s hears this game from %s, not from the router's outside address: another translation lies further out; asking for its relay\n",
                 ServerText.c_str(), AddressText(r.Address).c_str());
    WantsRelay = true;
  }
  if (r.Reach == TReach::Unchecked || r.Reach == Found) return;
  Found = r.Reach;
  if (Found == TReach::Unreachable) WantsRelay = true;
  if (Found == TReach::Reachable) {
    std::fprintf(stderr, "kerblam: the lobby server %s reaches this game from outside\n", ServerText.c_str());
  } else {
    std::fprintf(stderr, "kerblam: the lobby server %s cannot reach this game from outside (port %u): players on the internet cannot reach it\n",
                 ServerText.c_str(), static_cast<unsigned>(r.Port));
    if (!Told) {
      Told = true;
      ToldMs = TickMs();
    }
  }
}

// A hosting has ended: the next one is checked and told afresh.
void TAnnouncer::Forget() {
  Started = false;
  Found = TReach::Unchecked;
  Told = false;
  EarlyAnnouncements = 0;
  WantsRelay = false;
  Relay.Stop();
  SetListedAt({}, 0);
}

void TAnnouncer::Poll(uint32_t now) {
  const std::optional<TGameRecord> hosted = HostedGame();
  if (ServerHost.empty() || !hosted) {
    Forget();
    return;
  }
  if (!PortMappingSettled(hosted->Port)) return;
  if (WantsRelay) Relay.Poll(ServerHost, ServerPortNumber, AnnouncementOf(*hosted), hosted->Port, now);
  if (Started && static_cast<int32_t>(now - NextMs) < 0) return;
  Wire();
  Started = true;
  const bool early = Found == TReach::Unchecked && !WantsRelay && EarlyAnnouncements < MostEarlyAnnouncements;
  EarlyAnnouncements += early ? 1 : 0;
  NextMs = now + (early ? AnnounceEarlyMs : AnnounceEveryMs);
  // An attempt still under way after 5 s is given up for the new one, and tells nothing.
  Replied = true;
  Socket.Open(ServerHost, ServerPortNumber);
}

void TAnnouncer::Stop() {
  Replied = true;
  Socket.Close();
  Forget();
}

std::string AnnouncerRelayText() {
  const THostRelay& relay = Announcer.HostRelay();
  if (relay.Port() == 0) return "";
  TGameRecord at;
  at.Address = relay.Address();
  at.Port = relay.Port();
  return JoinText(at, 0);
}

void TLobbyLister::Take() {
  TGameRecord r;
  if (!DecodeGameRecord(Incoming.data(), Incoming.size(), r) ||
      (r.Kind != TRecordKind::ListEntry && r.Kind != TRecordKind::ListEnd) || Entries >= ListReplyGames) {
    Socket.Close();  // not a server of ours, or one that says more than a reply holds
    return;
  }
  if (r.Kind == TRecordKind::ListEnd) {
    Socket.Close();
    return;
  }
  ++Entries;
  // A relayed game's relay is at this server, at the address this lobby reached it at.
  Found.Heard(r, true, TickMs(), Socket.PeerAddress());
}

void TLobbyLister::Wire() {
  if (Wired) return;
  Wired = true;
  Socket.OnConnect = [this] {
    Failing = false;
    IncomingBytes = 0;
    Entries = 0;
    TGameRecord r;
    r.Kind = TRecordKind::ListRequest;
    const TGameRecordBytes bytes = EncodeGameRecord(r);
    Socket.Send(bytes.data(), bytes.size());
  };
  Socket.OnRead = [this](const uint8_t* data, size_t len) {
    // The socket may be closed by a record; what follows in this read is dropped then.
    Cut(data, len, Incoming, IncomingBytes, [this] { Take(); }, [this] { return Socket.IsConnected(); });
  };
  Socket.OnError = [this](int, int& code) {
    if (!Failing) std::fprintf(stderr, "kerblam: cannot reach the lobby server %s\n", ServerText.c_str());
    Failing = true;
    code = 0;
  };
}

void TLobbyLister::Ask() {
  if (ServerHost.empty()) return;
  Wire();
  IncomingBytes = 0;
  Entries = 0;
  Socket.Open(ServerHost, ServerPortNumber);
}

void PollAnnouncer(uint32_t now) { Announcer.Poll(now); }
void StopAnnouncing() { Announcer.Stop(); }
bool AnnouncerTellsUnreachable() { return Announcer.TellsUnreachable(TickMs()); }
