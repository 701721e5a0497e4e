// The ability channel beside a battle's TCP connection, by UDP on the game's port number
// (where the host's responder answers lobbies, finder/Discovery.h), over IPv4 or IPv6 as
// the game connection goes: a client of ours, once the host has given it a slot, asks
// the host what it can do; the host answers with the window of inputs it takes ahead and
// a token for this battle, and only to an address that one of its game connections comes
// from. No answer soon enough (a host built to the original, UDP blocked): the client
// plays plain lockstep, as it always did, and sends nothing more on the channel. After an
// answer every record of the channel carries the battle's token and the client's own,
// and comes from the game connection's address (link/StateReports.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "wire/GameRecord.h"

// Host: the answer to a client of this battle asking from `source` (IPv6 form), or
// nothing when no game connection comes from there.
std::optional<TGameRecord> HostAbilities(const TGameRecord& query, const std::array<uint8_t, 16>& source);
// Host: a fresh token for the battle that begins, and the one of the battle hosted.
void NewBattleToken();
uint32_t OwnBattleToken();

// Client: the host (its address in IPv6 form, the game's port) has given this machine
// its slot: ask it, once per connection.
void AskHostAbilities(const std::array<uint8_t, 16>& host, int port, uint32_t now);
// Client: something came from the host: asks again while no answer has come, a few
// times, and gives up once the answer is overdue.
void KeepAskingHostAbilities(uint32_t now);
// Client: one datagram of the channel heard from `from`:`fromPort` (this machine's
// socket feeds it; so may whatever else carries the channel).
void TakeHostChannelDatagram(const uint8_t* data, size_t len, const std::array<uint8_t, 16>& from, uint16_t fromPort,
                             uint32_t now);
// Client: one ability record heard; a fitting answer turns the host's window on for this
// machine's next rounds.
void TakeAbilityAnswer(const TGameRecord& r, const std::array<uint8_t, 16>& from, uint16_t fromPort, uint32_t now);
// Client: a new connection; nothing of the last host is kept.
void ForgetHostAbilities();
// Client: the token of the battle the host's answer named (0: none).
uint32_t HostBattleToken();
// Client: a record to the host on the channel, with the battle's token, this client's
// own and the game's port filled in; false (and nothing sent) while the host has not
// answered.
bool SendOnHostChannel(TGameRecord r);
// Client: where the channel's records to the host go instead of this machine's UDP
// socket (a connection that carries the channel from elsewhere feeds what comes back to
// TakeHostChannelDatagram), or the socket again (null).
using THostChannelCarrier = void (*)(const TGameRecordBytes& bytes);
void CarryHostChannel(THostChannelCarrier carrier);
