#include "finder/Discovery.h"

#include <netinet/in.h>

#include <algorithm>
#include <random>

#include "finder/Matchmaking.h"
#include "platform/Clock.h"
#include "platform/DatagramSocket.h"

TFoundGames FoundGames;

TFoundGame FoundGameFrom(const TGameRecord& record, const std::array<uint8_t, 16>& address, bool internet) {
  TFoundGame g;
  g.Address = address;
  g.Port = record.Port;
  g.Players = record.Players;
  g.State = record.State;
  g.Name = record.Name;
  g.Internet = internet;
  return g;
}

void TFoundGames::Heard(const TFoundGame& game, uint32_t now) {
  for (TFoundGame& g : Games) {
    if (g.Address != game.Address || g.Port != game.Port) continue;
    const bool internet = g.Internet && game.Internet;
    g = game;
    g.Internet = internet;
    g.HeardMs = now;
    return;
  }
  if (Games.size() >= MaxGames) return;
  Games.push_back(game);
  Games.back().HeardMs = now;
}

void TFoundGames::Expire(uint32_t now) {
  std::erase_if(Games, [now](const TFoundGame& g) { return now - g.HeardMs >= ForgetMs; });
}

bool TQueryLimiter::Allow(uint32_t source, uint32_t now) {
  TSource* slot = nullptr;
  for (TSource& s : Table) {
    if (s.Used && s.Address == source) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    slot = &Table[0];
    for (TSource& s : Table) {
      if (!s.Used) {
        slot = &s;
        break;
      }
      if (now - s.LastMs > now - slot->LastMs) slot = &s;
    }
    *slot = {source, now, Burst * 1000, true};
  } else {
    const uint64_t refill = static_cast<uint64_t>(now - slot->LastMs) * PerSecond;
    slot->TokensMilli = static_cast<uint32_t>(std::min<uint64_t>(Burst * 1000, slot->TokensMilli + refill));
    slot->LastMs = now;
  }
  if (slot->TokensMilli < 1000) return false;
  slot->TokensMilli -= 1000;
  return true;
}

namespace {

THostedGameSource HostedGameSource = nullptr;
TDatagramSocket Responder;
TQueryLimiter Limiter;

TDatagramSocket Asker;
uint32_t QueryToken = 0;
int QueryPort = 0;
uint32_t NextQueryMs = 0;
// This machine's own addresses: a game here answers through each of them, and is
// listed once, at the loopback address.
std::vector<uint32_t> OwnAddresses;
constexpr uint32_t QueryEveryMs = 2000;

void AnswerQuery(const uint8_t* data, size_t len, const TDatagramPeer& from) {
  TGameRecord query;
  if (!DecodeGameRecord(data, len, query) || query.Kind != TRecordKind::Query || from.Port == 0) return;
  std::optional<TGameRecord> hosted = HostedGame();
  if (!hosted || !Limiter.Allow(from.Address, TickMs())) return;
  TGameRecord answer = *hosted;
  answer.Kind = TRecordKind::Answer;
  answer.Token = query.Token;
  const TGameRecordBytes bytes = EncodeGameRecord(answer);
  Responder.SendTo(from, bytes.data(), bytes.size());
}

void TakeAnswer(const uint8_t* data, size_t len, const TDatagramPeer& from) {
  TGameRecord answer;
  if (!DecodeGameRecord(data, len, answer) || answer.Kind != TRecordKind::Answer) return;
  if (answer.Token != QueryToken) return;  // not an answer to this lobby
  const bool own = std::find(OwnAddresses.begin(), OwnAddresses.end(), from.Address) != OwnAddresses.end();
  FoundGames.Heard(FoundGameFrom(answer, MappedIpv4(own ? INADDR_LOOPBACK : from.Address), false), TickMs());
}

void SendQueries() {
  TGameRecord q;
  q.Kind = TRecordKind::Query;
  q.Token = QueryToken;
  const TGameRecordBytes bytes = EncodeGameRecord(q);
  OwnAddresses = LocalAddresses();
  for (uint32_t address : LocalQueryAddresses()) {
    Asker.SendTo({address, static_cast<uint16_t>(QueryPort)}, bytes.data(), bytes.size());
  }
}

}  // namespace

void SetHostedGameSource(THostedGameSource source) { HostedGameSource = source; }

std::optional<TGameRecord> HostedGame() {
  if (HostedGameSource == nullptr) return std::nullopt;
  return HostedGameSource();
}

bool OpenDiscoveryResponder(int port) {
  Responder.OnReceive = AnswerQuery;
  return Responder.Open(port, false);
}

void CloseDiscoveryResponder() { Responder.Close(); }
const char* ResponderError() { return Responder.LastError().c_str(); }

void StartDiscovery(int gamePort) {
  StopDiscovery();
  FoundGames.Clear();
  QueryPort = gamePort;
  std::random_device random;
  QueryToken = random();
  Asker.OnReceive = TakeAnswer;
  if (!Asker.Open(0, true)) return;
  NextQueryMs = TickMs();
  PollDiscovery(NextQueryMs);
}

void PollDiscovery(uint32_t now) {
  if (!Asker.IsOpen()) return;
  if (static_cast<int32_t>(now - NextQueryMs) >= 0) {
    SendQueries();
    AskLobbyServer();
    NextQueryMs = now + QueryEveryMs;
  }
  FoundGames.Expire(now);
}

void StopDiscovery() {
  Asker.Close();
  StopAskingLobbyServer();
}

bool DiscoveryRunning() { return Asker.IsOpen(); }

std::string JoinText(const TFoundGame& game, int defaultPort) {
  uint32_t v4 = 0;
  const bool ipv4 = IsMappedIpv4(game.Address, v4);
  const std::string address = AddressText(game.Address);
  if (game.Port == defaultPort) return address;
  return (ipv4 ? address : "[" + address + "]") + ":" + std::to_string(game.Port);
}
