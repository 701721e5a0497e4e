// The host's side of a battle: admitting clients into slots, relaying profiles and
// choices, handing out each round's field and running the start handshake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "session/ChoiceLimit.h"

// A new battle hosted by this machine: the session reset, an empty arena and the host's
// own character in slot 0.
void HostBeginBattle();

// Notifications of the host's connections, from inside the transport's pump. A new
// connection holds no slot until it introduces itself (session/Newcomers.h).
void SSockClientConnect(int32_t handle);
// One whole packet from a client connection.
void SSockClientRead(int32_t handle, const uint8_t* packet, size_t size);
void SSockClientDisconnect(int32_t handle);

// What one step of the start handshake came to: nothing for the scene to do, the round
// buttons may be shown (no client owes an acknowledgement), or this machine's player left
// (every connection is closed and the session has ended; the scene stops hosting).
enum class THostStep { Busy, MenuReady, Left };
THostStep HostStartStep();
void BroadcastFieldMap();
void BroadcastItemGrid();

// Work the host keeps until a round has ended: profiles and choices that a client sent
// while the round ran. Runs between rounds, where no rule reads the players.
void HostRunDeferred();

// From now on every client owes the answer to what the host just sent them all.
void HostAnswersDue();
// Closes, as a departure, every client that has left an answer owed past the silence
// limit (session/Silence.h): its introduction after connecting, its input while a round
// waits for it, or its acknowledgement of a grid.
void HostDropSilentClients();

// While the host's round buttons wait for clients that have not chosen: their slots,
// and how long until the first of them is dropped. No slots: nobody is waited for.
TChoiceWait HostChoiceWait();

// The slot 1..9 of a connection, or -1.
int SlotOfConnection(int32_t handle);

// Forgets the host's per-battle tables (part of the session reset).
void ResetHostSession();
