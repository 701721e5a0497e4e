/*
 * Settles between host and client how far input may be sent ahead, and keeps the channel for later
 * records. On the client, AskHostAbilities opens the channel and sends the first query,
 * KeepAskingHostAbilities repeats it or gives up, and TakeAbilityAnswer accepts one answer; from
 * then on SendOnHostChannel works and state verdicts are let in. On the host, HostAbilities
 * answers queries from its own clients. ForgetHostAbilities must run before another host can be
 * asked. A nonzero AnsweredBattle marks that the answer came.
 */
#include "link/Abilities.h"

#include <algorithm>
#include <random>

#include "link/Sockets.h"
#include "link/StateReports.h"
#include "platform/Clock.h"
#include "platform/DatagramSocket.h"
#include "session/Lockstep.h"
#include "session/Transport.h"
#include "types/GameState.h"

namespace {

constexpr int MostQueries = 3;
// With calls often enough, the queries go out at about 0, 300 and 600 ms, which leaves the last
// one 1400 ms for its answer.
constexpr uint32_t AskAgainMs = 300;
// An answer later than this is none: the client has long begun to play plain.
constexpr uint32_t AnswerWithinMs = 2000;

uint32_t RandomToken() {
  std::random_device random;
  return random() | 1u;  // never 0, which is "none"
}

// Host.
uint32_t BattleToken = RandomToken();

// Client. The channel stays open after the answer, for the rest of the connection.
TDatagramSocket Asker;
THostChannelCarrier Carrier = nullptr;
bool ChannelOpen = false;
std::array<uint8_t, 16> HostAddress{};
uint16_t HostPort = 0;
uint32_t QueryToken = 0;
uint32_t FirstAskAt = 0;
uint32_t LastAskAt = 0;
int Queries = 0;
bool Asked = false;
uint32_t AnsweredBattle = 0;

bool FromHost(const std::array<uint8_t, 16>& from, uint16_t fromPort) {
  return from == HostAddress && fromPort == HostPort;
}

void Send(const TGameRecord& r) {
  const TGameRecordBytes bytes = EncodeGameRecord(r);
  if (Carrier != nullptr) {
    Carrier(bytes);
  } else {
    Asker.SendTo(DatagramPeerAt(HostAddress, HostPort), bytes.data(), bytes.size());
  }
}

void SendQuery(uint32_t now) {
  TGameRecord q;
  q.Kind = TRecordKind::AbilityQuery;
  q.Token = QueryToken;
  q.Port = HostPort;
  Send(q);
  LastAskAt = now;
  ++Queries;
}

}  // namespace

void NewBattleToken() {
  BattleToken = RandomToken();
  ForgetHostedStates();
}

uint32_t OwnBattleToken() { return BattleToken; }

std::optional<TGameRecord> HostAbilities(const TGameRecord& query, const std::array<uint8_t, 16>& source) {
  if (LocalPlayerId != 0 || !ServerListening() || query.Port != ServerPort()) return std::nullopt;
  // Only an address that one of the slots from 1 up is connected from gets an answer; the source
  // port is not compared.
  const bool ours = std::any_of(std::begin(SlotSocket) + 1, std::end(SlotSocket),
                                [&](int32_t handle) { return handle > 0 && Transport().PeerAddress(handle) == source; });
  if (!ours) return std::nullopt;
  // A client of ours is in the battle: the host takes its own input ahead too.
  HostRunsAhead = true;
  TGameRecord answer;
  answer.Window = SendAheadWindow;
  answer.Battle = BattleToken;
  return answer;
}

void AskHostAbilities(const std::array<uint8_t, 16>& host, int port, uint32_t now) {
  if (Asked || port <= 0 || port > 65535 || host == std::array<uint8_t, 16>{}) return;
  // Set before the socket is opened, so a failure to open is not tried again until
  // ForgetHostAbilities.
  Asked = true;
  HostAddress = host;
  HostPort = static_cast<uint16_t>(port);
  Asker.OnReceive = [](const uint8_t* data, size_t len, const TDatagramPeer& from) {
    TakeHostChannelDatagram(data, len, from.Where, from.Port, TickMs());
  };
  if (Carrier == nullptr && !Asker.OpenBothFamilies(0)) return;
  ChannelOpen = true;
  QueryToken = RandomToken();
  FirstAskAt = now;
  SendQuery(now);
}

void KeepAskingHostAbilities(uint32_t now) {
  if (!ChannelOpen || AnsweredBattle != 0) return;
  if (now - FirstAskAt > AnswerWithinMs) {
    Asker.Close();
    ChannelOpen = false;
  } else if (Queries < MostQueries && now - LastAskAt >= AskAgainMs) {
    SendQuery(now);
  }
}

// The ability answer ends the asking. A verdict counts only after it, and must carry the token,
// battle and port of this connection's exchange.
void TakeHostChannelDatagram(const uint8_t* data, size_t len, const std::array<uint8_t, 16>& from, uint16_t fromPort,
                             uint32_t now) {
  TGameRecord r;
  if (!ChannelOpen || !DecodeGameRecord(data, len, r)) return;
  if (r.Kind == TRecordKind::AbilityAnswer) {
    TakeAbilityAnswer(r, from, fromPort, now);
  } else if (r.Kind == TRecordKind::StateVerdict && AnsweredBattle != 0 && FromHost(from, fromPort) &&
             r.Token == QueryToken && r.Battle == AnsweredBattle && r.Port == HostPort) {
    TakeStateVerdict(r);
  }
}

void TakeAbilityAnswer(const TGameRecord& r, const std::array<uint8_t, 16>& from, uint16_t fromPort, uint32_t now) {
  if (!ChannelOpen || AnsweredBattle != 0 || r.Kind != TRecordKind::AbilityAnswer || r.Token != QueryToken) return;
  // A battle of 0 is refused, since AnsweredBattle uses 0 for no answer yet.
  if (!FromHost(from, fromPort) || r.Port != HostPort || now - FirstAskAt > AnswerWithinMs || r.Battle == 0) return;
  AnsweredBattle = r.Battle;
  // A window under two is plain lockstep; one wider than ours is ours.
  SendAheadOffered = r.Window >= 2 ? std::min<int>(r.Window, SendAheadWindow) : 0;
}

void ForgetHostAbilities() {
  Asker.Close();
  ChannelOpen = false;
  Asked = false;
  Queries = 0;
  AnsweredBattle = 0;
  SendAheadOffered = 0;
  ForgetOwnStates();
}

uint32_t HostBattleToken() { return AnsweredBattle; }

// The record comes by value, so stamping token, port and battle leaves the caller's copy alone;
// whatever the caller put in those fields is overwritten.
bool SendOnHostChannel(TGameRecord r) {
  if (!ChannelOpen || AnsweredBattle == 0) return false;
  r.Token = QueryToken;
  r.Port = HostPort;
  r.Battle = AnsweredBattle;
  Send(r);
  return true;
}

// A carrier in place when AskHostAbilities runs must stay until ForgetHostAbilities, as Asker is
// then not opened.
void CarryHostChannel(THostChannelCarrier carrier) { Carrier = carrier; }
