// The state reports on the ability channel (link/Abilities.h, session/DesyncCheck.h): a
// client that the host has answered sends it the marks of its confirmed state; the host
// compares them with its own and tells a client whose state differs, and both say so on
// stderr. Nothing is sent to a host that has not answered (one built to the original, or
// UDP blocked): there the check is off.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/DatagramSocket.h"
#include "wire/GameRecord.h"

// After every rules frame this machine applied to its confirmed state: the round as this
// machine counts it, and the frame in it. The host marks its own state; a client marks
// its own and sends its report when one is due.
void NoteConfirmedFrame(int32_t round, int32_t frame);

// Client: a verdict from the host, already known to come from it on this battle's channel.
void TakeStateVerdict(const TGameRecord& verdict);
// Client: whether the host has said that this machine's state differs from its own.
bool OwnStateDiffers();
// Client: a new connection, nothing of the last one kept.
void ForgetOwnStates();

// Host: a new battle, nothing of the last one kept.
void ForgetHostedStates();
// Host: what the responder does with a state report (finder/Discovery.h): whether it is
// one of this battle's (its token, from its slot's connection's address), and the report
// taken, with the verdict to send back when that client's state has differed.
bool HostAcceptsStateReport(const TGameRecord& report, const std::array<uint8_t, 16>& source);
std::optional<TGameRecord> HostTakeStateReport(const TGameRecord& report, const TDatagramPeer& heard);
// Host: how a verdict found in the host's own frame (a client's mark that came before the
// host had its own) reaches that client at once, at the peer its last report came from
// as the socket heard it: the responder's socket (finder/Discovery.h), whoever hosts sets it.
using TClientChannelCarrier = bool (*)(const TDatagramPeer& to, const TGameRecordBytes& bytes);
void CarryClientChannel(TClientChannelCarrier carrier);
