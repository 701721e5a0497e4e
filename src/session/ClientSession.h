// The client's side of a battle, from the moment its connection opens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "session/ChoiceLimit.h"

// A new battle joined by this machine (its connection to the host is open): the session
// reset and an empty arena until the host's profiles and field come.
void ClientBeginBattle();
// One step of the client's start handshake, first thing in each battle frame.
void ClientStartStep();
// Profiles and choices held back around the end of a round, once it has ended here.
void ClientRunHeld();

// The host has sent nothing past the client's silence limit while this machine waited
// for what it sends by itself: close the connection and go back to the title, saying why.
void ClientGiveUpOnSilentHost();

// Notifications of the connection to the host, from inside the transport's pump.
void CSockConnect();
void CSockRead(const uint8_t* packet, size_t size);  // one whole packet
void CSockError(int errorEvent, int& errorCode);
void CSockDisconnect();

// Once this machine has chosen at the round buttons, while it waits for the round:
// the other clients whose choice the host has not relayed yet, how long until the
// choice limit (this machine's own, which is the host's unless either was changed) has
// run since the break began, and how long this machine has waited since its choice.
TChoiceWait ClientChoiceWait();

// Set when the host's start command has arrived; the round starts at the client's
// next start step.
extern bool StartReceived;

// Forgets the client's per-battle tables (part of the session reset).
void ResetClientSession();
