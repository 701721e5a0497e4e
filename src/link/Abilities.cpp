#include "link/Abilities.h"

#include <algorithm>
#include <random>

#include "link/Sockets.h"
#include "platform/Clock.h"
#include "platform/DatagramSocket.h"
#include "session/Lockstep.h"
#include "session/Transport.h"
#include "types/GameState.h"

namespace {

constexpr int MostQueries = 3;
constexpr uint32_t AskAgainMs = 300;
// An answer later than this is none: the client has long begun to play plain.
constexpr uint32_t AnswerWithinMs = 2000;

uint32_t RandomToken() {
  std::random_device random;
  return random() | 1u;  // never 0, which is "none"
}

// Host.
uint32_t BattleToken = RandomToken();

// Client.
TDatagramSocket Asker;
uint32_t HostIp = 0;
uint16_t HostPort = 0;
uint32_t QueryToken = 0;
uint32_t FirstAskAt = 0;
uint32_t LastAskAt = 0;
int Queries = 0;
bool Asked = false;
uint32_t AnsweredBattle = 0;

void SendQuery(uint32_t now) {
  TGameRecord q;
  q.Kind = TRecordKind::AbilityQuery;
  q.Token = QueryToken;
  q.Port = HostPort;
  const TGameRecordBytes bytes = EncodeGameRecord(q);
  Asker.SendTo({HostIp, HostPort}, bytes.data(), bytes.size());
  LastAskAt = now;
  ++Queries;
}

}  // namespace

void NewBattleToken() { BattleToken = RandomToken(); }

std::optional<TGameRecord> HostAbilities(const TGameRecord& query, uint32_t source) {
  if (LocalPlayerId != 0 || !ServerListening() || query.Port != ServerPort()) return std::nullopt;
  const std::array<uint8_t, 16> from = MappedIpv4(source);
  const bool ours = std::any_of(std::begin(SlotSocket) + 1, std::end(SlotSocket),
                                [&](int32_t handle) { return handle > 0 && Transport().PeerAddress(handle) == from; });
  if (!ours) return std::nullopt;
  // A client of ours is in the battle: the host takes its own input ahead too.
  HostRunsAhead = true;
  TGameRecord answer;
  answer.Window = SendAheadWindow;
  answer.Battle = BattleToken;
  return answer;
}

void AskHostAbilities(const std::array<uint8_t, 16>& host, int port, uint32_t now) {
  if (Asked || port <= 0 || port > 65535) return;
  Asked = true;
  if (!IsMappedIpv4(host, HostIp)) return;
  HostPort = static_cast<uint16_t>(port);
  Asker.OnReceive = [](const uint8_t* data, size_t len, const TDatagramPeer& from) {
    TGameRecord r;
    if (DecodeGameRecord(data, len, r)) TakeAbilityAnswer(r, from.Address, from.Port, TickMs());
  };
  if (!Asker.Open(0, false)) return;
  QueryToken = RandomToken();
  FirstAskAt = now;
  SendQuery(now);
}

void KeepAskingHostAbilities(uint32_t now) {
  if (!Asker.IsOpen()) return;
  if (now - FirstAskAt > AnswerWithinMs) {
    Asker.Close();
  } else if (Queries < MostQueries && now - LastAskAt >= AskAgainMs) {
    SendQuery(now);
  }
}

void TakeAbilityAnswer(const TGameRecord& r, uint32_t from, uint16_t fromPort, uint32_t now) {
  if (!Asker.IsOpen() || r.Kind != TRecordKind::AbilityAnswer || r.Token != QueryToken) return;
  if (from != HostIp || fromPort != HostPort || r.Port != HostPort || now - FirstAskAt > AnswerWithinMs) return;
  AnsweredBattle = r.Battle;
  // A window under two is plain lockstep; one wider than ours is ours.
  SendAheadOffered = r.Window >= 2 ? std::min<int>(r.Window, SendAheadWindow) : 0;
  Asker.Close();
}

void ForgetHostAbilities() {
  Asker.Close();
  Asked = false;
  Queries = 0;
  AnsweredBattle = 0;
  SendAheadOffered = 0;
}

uint32_t HostBattleToken() { return AnsweredBattle; }
