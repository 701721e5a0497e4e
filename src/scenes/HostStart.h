// Hosting a battle: the scene that starts it, and the listening sockets that a hosted
// game keeps (the game's TCP port and the answers to lobbies on the same UDP port).
#pragma once

// The scene function of scHostStart: sets up an empty arena with the host's
// character, starts listening, and draws that first frame.
void HostStart();

// Listens on `port` for clients and answers lobbies there; false, with one line on
// stderr, when the game's port cannot be had (lobbies that cannot be answered only
// get the line).
bool OpenHosting(int port);
// Stops listening and answering.
void CloseHosting();
