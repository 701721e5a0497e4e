// The ability channel beside a battle's TCP connection, by UDP on the game's port number
// (where the host's responder answers lobbies, finder/Discovery.h): a client of ours,
// once the host has given it a slot, asks the host what it can do; the host answers with
// the window of inputs it takes ahead and a token for this battle, and only to an
// address that one of its game connections comes from. No answer soon enough (a host
// built to the original, UDP blocked): the client plays plain lockstep, as it always did.
// IPv4 only, as the responder is: a client connected over IPv6 does not ask.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "wire/GameRecord.h"

// Host: the answer to a client of this battle asking from `source` (IPv4, host byte
// order), or nothing when no game connection comes from there.
std::optional<TGameRecord> HostAbilities(const TGameRecord& query, uint32_t source);
// Host: a fresh token for the battle that begins.
void NewBattleToken();

// Client: the host (its address in IPv6 form, the game's port) has given this machine
// its slot: ask it, once per connection.
void AskHostAbilities(const std::array<uint8_t, 16>& host, int port, uint32_t now);
// Client: something came from the host: asks again while no answer has come, a few
// times, and gives up once the answer is overdue.
void KeepAskingHostAbilities(uint32_t now);
// Client: one ability record heard from `from`:`fromPort`; a fitting answer turns the
// host's window on for this machine's next rounds.
void TakeAbilityAnswer(const TGameRecord& r, uint32_t from, uint16_t fromPort, uint32_t now);
// Client: a new connection; nothing of the last host is kept.
void ForgetHostAbilities();
// Client: the token of the battle the host's answer named (0: none).
uint32_t HostBattleToken();
