/*
 * Answers lobby queries, ability queries and state reports that arrive as datagrams, and on the
 * asking side sends queries and gathers the answers. TDiscoveryResponder decodes a datagram,
 * routes it by its kind and lets a limiter decide whether a reply is due; what it replies comes
 * from callbacks registered beforehand. The limiters are token buckets counted in thousandths, one
 * per source and one shared by all sources. Times are unsigned milliseconds compared by
 * subtraction, which stays right when the clock wraps.
 */
#include "finder/Discovery.h"

#include <netinet/in.h>

#include <algorithm>
#include <random>

#include "platform/Clock.h"

namespace {

// How long a source that had a lobby answered keeps its place against newcomers.
constexpr uint32_t LobbyKeepsPlaceMs = 3 * TQueryLimiter::LobbyEveryMs;
// How old a first sighting of a token may be to count as a lobby asking again.
constexpr uint32_t RepeatWithinMs = 5000;

// Milliseconds times tokens per second gives thousandths of a token directly: 250 ms at 8 per
// second adds 2000, or two answers. The 64-bit product keeps a long silence from overflowing
// before the cap applies.
void Refill(uint32_t& milli, uint32_t elapsedMs, uint32_t perSecond, uint32_t most) {
  const uint64_t refill = static_cast<uint64_t>(elapsedMs) * perSecond;
  milli = static_cast<uint32_t>(std::min<uint64_t>(most * 1000ull, milli + refill));
}

template <typename TShared>
void Refill(TShared& shared, uint32_t now, uint32_t perSecond) {
  // The first use counts no elapsed time, since LastMs holds no real moment yet.
  if (!shared.Started) shared.LastMs = now;
  shared.Started = true;
  Refill(shared.Milli, now - shared.LastMs, perSecond, perSecond);
  shared.LastMs = now;
}

// A source as the lobbies' budget counts it: IPv4 whole, IPv6 by its /64.
std::array<uint8_t, 16> CountedAs(const std::array<uint8_t, 16>& address) {
  uint32_t v4 = 0;
  if (IsMappedIpv4(address, v4)) return address;
  std::array<uint8_t, 16> network{};
  std::copy(address.begin(), address.begin() + 8, network.begin());
  return network;
}

}  // namespace

// Finds the source's entry and refills it, or gives it a place, evicting another source when the
// table is full. The reference points into Table and is good only until that place is given away.
TQueryLimiter::TSource& TQueryLimiter::SourceFor(const std::array<uint8_t, 16>& source, uint32_t now) {
  for (TSource& s : Table) {
    if (s.Used && s.Address == source) {
      Refill(s.TokensMilli, now - s.LastMs, PerSecond, Burst);
      s.LastMs = now;
      return s;
    }
  }
  // The place of a source heard from least recently, one without a lobby lately first.
  TSource* slot = nullptr;
  bool slotKept = true;
  for (TSource& s : Table) {
    if (!s.Used) {
      slot = &s;
      break;
    }
    const bool kept = std::any_of(s.Lobbies.begin(), s.Lobbies.end(),
                                  [now](const TToken& l) { return l.Used && now - l.AtMs < LobbyKeepsPlaceMs; });
    // A source without a recent lobby goes before one that has it, however long the latter has
    // been silent; between two of the same sort, the longer silent one goes.
    if (slot == nullptr || (slotKept && !kept) || (kept == slotKept && now - s.LastMs > now - slot->LastMs)) {
      slot = &s;
      slotKept = kept;
    }
  }
  *slot = TSource{};
  slot->Address = source;
  slot->LastMs = now;
  Refill(Newcomers, now, NewcomersPerSecond);
  // Without a whole token in Newcomers the source still gets its place, but not the starting
  // allowance; it then has to earn answers through the refill.
  if (Newcomers.Milli >= 1000) {
    Newcomers.Milli -= 1000;
    slot->TokensMilli = NewcomerAnswers * 1000;
  }
  slot->Used = true;
  return *slot;
}

// True means an answer free of any budget. A token's first sighting is only noted in Seen; asked
// again after at least LobbyEveryMs and at most 5000 ms, it moves into Lobbies and is answered
// free once per interval. False is no refusal: Allow then tries to pay from the buckets.
bool TQueryLimiter::LobbyAsksAgain(TSource& s, uint32_t token, uint32_t now) {
  for (TToken& l : s.Lobbies) {
    if (!l.Used || l.Token != token) continue;
    // An early ask leaves AtMs alone, so asking too often does not push back the next free answer.
    if (now - l.AtMs < LobbyEveryMs) return false;
    l.AtMs = now;
    return true;
  }
  // A token first seen a while ago and asked again: a lobby at its pace.
  for (TToken& seen : s.Seen) {
    if (!seen.Used || seen.Token != token) continue;
    const uint32_t age = now - seen.AtMs;
    if (age < LobbyEveryMs) return false;
    if (age > RepeatWithinMs) {
      seen.AtMs = now;  // too long ago to say; counts as a first sighting again
      return false;
    }
    // Takes an unused place, or else that of the lobby whose last free answer is oldest.
    TToken* place = &s.Lobbies[0];
    for (TToken& l : s.Lobbies) {
      if (!l.Used) {
        place = &l;
        break;
      }
      if (now - l.AtMs > now - place->AtMs) place = &l;
    }
    *place = {token, now, true};
    seen.AtMs = now;
    return true;
  }
  // Seen is a ring: a new token overwrites the entry at NextSeen, whether or not that one was
  // asked again.
  s.Seen[s.NextSeen] = {token, now, true};
  s.NextSeen = (s.NextSeen + 1) % TokensSeen;
  return false;
}

bool TQueryLimiter::Allow(const TUdpSource& source, uint32_t token, uint32_t now) {
  TSource& s = SourceFor(CountedAs(source.Address), now);
  if (LobbyAsksAgain(s, token, now)) return true;
  Refill(All, now, AllPerSecond);
  // Both buckets must hold a whole token before either is charged, so a refusal costs nothing.
  if (s.TokensMilli < 1000 || All.Milli < 1000) return false;
  s.TokensMilli -= 1000;
  All.Milli -= 1000;
  return true;
}

// A simpler limiter without lobbies: it compares the whole source key, and a new source starts
// with a full burst. When the table is full, the source silent longest loses its place.
template <uint32_t BurstN, uint32_t PerSecondN, uint32_t AllPerSecondN>
bool TChannelBudget<BurstN, PerSecondN, AllPerSecondN>::Allow(const TUdpSource& source, uint32_t now) {
  TSource* slot = nullptr;
  for (TSource& s : Table) {
    if (s.Used && s.Key == source) {
      slot = &s;
      Refill(s.TokensMilli, now - s.LastMs, PerSecond, Burst);
      break;
    }
  }
  if (slot == nullptr) {
    for (TSource& s : Table) {
      if (!s.Used) {
        slot = &s;
        break;
      }
      if (slot == nullptr || now - s.LastMs > now - slot->LastMs) slot = &s;
    }
    *slot = TSource{source, now, Burst * 1000, true};
  }
  slot->LastMs = now;
  if (!AllStarted) AllLastMs = now;
  AllStarted = true;
  Refill(AllMilli, now - AllLastMs, AllPerSecond, AllPerSecond);
  AllLastMs = now;
  if (slot->TokensMilli < 1000 || AllMilli < 1000) return false;
  slot->TokensMilli -= 1000;
  AllMilli -= 1000;
  return true;
}

// The member is defined in this source file, so each set of arguments used elsewhere has to be
// instantiated here or it will not link.
template class TChannelBudget<32, 8, 64>;
template class TChannelBudget<8, 5, 64>;

namespace {

THostedGameSource HostedGameSource = nullptr;
TAbilitySource AbilitySource = nullptr;
TStateReportSink ReportSink;
TDiscoveryResponder Responder;
std::array<uint8_t, 16> ListedAddress{};
uint16_t ListedPort = 0;

}  // namespace

// Applies to answers built from now on; AnswerTo copies both values into each.
void SetListedAt(const std::array<uint8_t, 16>& address, uint16_t port) {
  ListedAddress = address;
  ListedPort = port;
}

void SetHostedGameSource(THostedGameSource source) { HostedGameSource = source; }
void SetAbilitySource(TAbilitySource source) { AbilitySource = source; }
void SetStateReportSink(TStateReportSink sink) { ReportSink = sink; }

std::optional<TGameRecord> HostedGame() {
  if (HostedGameSource == nullptr) return std::nullopt;
  return HostedGameSource();
}

bool TDiscoveryResponder::Open(int port) {
  // A new hosting starts with every source's allowance whole.
  if (!Socket.IsOpen()) {
    Limiter = TQueryLimiter{};
    AbilityLimiter = TAbilityLimiter{};
    ReportLimiter = TReportLimiter{};
  }
  // The callback holds this object's address, so the responder must not move while its socket can
  // receive.
  Socket.OnReceive = [this](const uint8_t* data, size_t len, const TDatagramPeer& from) {
    if (from.Port == 0) return;
    if (const std::optional<TGameRecordBytes> answer = AnswerTo(data, len, TUdpSource::HeardAs(from), TickMs())) {
      Socket.SendTo(from, answer->data(), answer->size());
    }
  };
  return Socket.OpenBothFamilies(port);
}

// Returns the reply's bytes, or nothing when the datagram does not decode, is of another kind or
// is over budget. With `shared` set the query limiters are skipped, but reports are still counted.
std::optional<TGameRecordBytes> TDiscoveryResponder::AnswerTo(const uint8_t* data, size_t len,
                                                              const TUdpSource& source, uint32_t now, bool shared) {
  TGameRecord query;
  if (!DecodeGameRecord(data, len, query)) return std::nullopt;
  if (query.Kind == TRecordKind::AbilityQuery) return AnswerAbilities(query, source, now, shared);
  if (query.Kind == TRecordKind::StateReport) return AnswerReport(query, source, now);
  if (query.Kind != TRecordKind::Query) return std::nullopt;
  std::optional<TGameRecord> hosted = HostedGame();
  // With no game hosted the limiter is not consulted, so such a query uses up no allowance.
  if (!hosted || (!shared && !Limiter.Allow(source, query.Token, now))) return std::nullopt;
  TGameRecord answer = *hosted;
  answer.Kind = TRecordKind::Answer;
  answer.Token = query.Token;
  // The asker fills in the address from where the answer came.
  answer.Address = {};
  answer.ListedAddress = ListedAddress;
  answer.ListedPort = ListedPort;
  return EncodeGameRecord(answer);
}

std::optional<TGameRecordBytes> TDiscoveryResponder::AnswerAbilities(const TGameRecord& query,
                                                                      const TUdpSource& source, uint32_t now,
                                                                      bool shared) {
  // Queries from anywhere else cost nothing of the budget of the game's own clients.
  std::optional<TGameRecord> answer = AbilitySource != nullptr ? AbilitySource(query, source.Address) : std::nullopt;
  if (!answer || (!shared && !AbilityLimiter.Allow(TUdpSource(source.Address), now))) return std::nullopt;
  answer->Kind = TRecordKind::AbilityAnswer;
  answer->Token = query.Token;
  answer->Port = query.Port;
  return EncodeGameRecord(*answer);
}

std::optional<TGameRecordBytes> TDiscoveryResponder::AnswerReport(const TGameRecord& report,
                                                                   const TUdpSource& source, uint32_t now) {
  // Forged reports cost nothing of the budget: they are turned away first.
  if (ReportSink.Accepts == nullptr || ReportSink.Take == nullptr || !ReportSink.Accepts(report, source.Address)) {
    return std::nullopt;
  }
  // The slot is part of the key, so characters reporting from one address have separate budgets.
  // Take runs only after this check.
  if (!ReportLimiter.Allow(TUdpSource(source.Address, report.Slot), now)) return std::nullopt;
  std::optional<TGameRecord> verdict = ReportSink.Take(report, source.Heard);
  if (!verdict) return std::nullopt;
  return EncodeGameRecord(*verdict);
}

bool TDiscoveryAsker::Open() {
  std::random_device random;
  // Drawn anew even when the socket is already open, so late answers to an earlier lobby no longer
  // match.
  QueryToken = random();
  if (Socket.IsOpen()) return true;
  Socket.OnReceive = [this](const uint8_t* data, size_t len, const TDatagramPeer& from) {
    Take(data, len, from.Address, TickMs());
  };
  return Socket.Open(0, true);
}

void TDiscoveryAsker::Take(const uint8_t* data, size_t len, uint32_t from, uint32_t now) {
  TGameRecord answer;
  if (!DecodeGameRecord(data, len, answer) || answer.Kind != TRecordKind::Answer) return;
  if (answer.Token != QueryToken) return;  // not an answer to this lobby
  const bool own = std::find(OwnAddresses.begin(), OwnAddresses.end(), from) != OwnAddresses.end();
  // A game on this machine is stored under the loopback address, whichever of the machine's own
  // addresses answered. OwnAddresses is the list from the last Ask.
  answer.Address = MappedIpv4(own ? INADDR_LOOPBACK : from);
  Found.Heard(answer, false, now);
}

void TDiscoveryAsker::Ask(int gamePort) {
  if (!Socket.IsOpen()) return;
  TGameRecord q;
  q.Kind = TRecordKind::Query;
  q.Token = QueryToken;
  const TGameRecordBytes bytes = EncodeGameRecord(q);
  // Read afresh for each round of queries, so a changed network is picked up; Take needs the list
  // before answers arrive.
  OwnAddresses = LocalAddresses();
  for (uint32_t address : LocalQueryAddresses()) {
    Socket.SendTo({address, static_cast<uint16_t>(gamePort)}, bytes.data(), bytes.size());
  }
}

// Passes `shared` as true, so queries skip the responder's own limiters. The reply callback runs
// at most once, before this returns.
void TakeRelayedDatagram(const uint8_t* data, size_t len, uint32_t source, TDatagramReply reply, void* context) {
  if (const std::optional<TGameRecordBytes> answer = Responder.AnswerTo(data, len, TUdpSource(source), TickMs(), true)) {
    reply(answer->data(), answer->size(), context);
  }
}

bool OpenDiscoveryResponder(int port) { return Responder.Open(port); }
std::optional<TGameRecordBytes> AnswerChannelDatagram(const uint8_t* data, size_t len, const TUdpSource& source,
                                                      uint32_t now) {
  return Responder.AnswerTo(data, len, source, now);
}
bool SendFromResponder(const TDatagramPeer& to, const TGameRecordBytes& bytes) { return Responder.Send(to, bytes); }
void CloseDiscoveryResponder() { Responder.Close(); }
const char* ResponderError() { return Responder.Error().c_str(); }
