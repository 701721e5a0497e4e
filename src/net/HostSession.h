// The host's side of a battle: admitting clients into slots, relaying profiles and
// choices, handing out each round's field and running the start handshake.
#pragma once

#include <cstddef>
#include <cstdint>

// The scene function of scHostStart: sets up an empty arena with the host's
// character, starts listening, and draws that first frame.
void HostStart();

// Socket notifications of the server socket.
void SSockClientConnect(int32_t handle);
// One whole packet from a client connection.
void SSockClientRead(int32_t handle, const uint8_t* packet, size_t size);
void SSockClientDisconnect(int32_t handle);

// One step of the start handshake; `ready` is whether no client owes an acknowledgement.
void HostStartStep(bool& ready);
void BroadcastFieldMap();
void BroadcastItemGrid();

// Work the host keeps until a round has ended: profiles and choices that a client sent
// while the round ran. Runs between rounds, where no rule reads the players.
void HostRunDeferred();

// From now on every client owes the answer to what the host just sent them all.
void HostAnswersDue();
// Closes, as a departure, every client that has left an answer owed past the silence
// limit (net/Silence.h): its introduction after connecting, its input while a round
// waits for it, or its acknowledgement of a grid.
void HostDropSilentClients();

// The slot 1..9 of a connection, or -1.
int SlotOfConnection(int32_t handle);
