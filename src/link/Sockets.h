// The game's two sockets: the host's server socket with its connections, and the
// client's connection to its host. They carry the sessions' transport: bytes are cut
// into packets here and handed to the session notifications, and the sessions' sends,
// closes and waits end here.
#pragma once

#include <cstdint>
#include <string>

// The TCP port of both sides (8931 unless an option says otherwise).
extern int SessionPort;

// Makes these sockets the sessions' transport, their notifications the sessions'.
void InstallSocketHandlers();
// Closes both sockets (the form's destruction).
void CloseSockets();

// Host side.
// False when the port cannot be had; ServerError() says why.
bool OpenServer(int port);
const char* ServerError();
void CloseServer();
bool ServerListening();
// The port the server listens on (the one the system picked when opened on port 0).
int ServerPort();
int HostConnectionCount();
// A connection the relay opened for a client of the game: taken as an accepted one.
bool AdoptServerConnection(int fd);

// Client side.
void OpenClient(const char* address, int port);
// The host the client was last opened to, as given (other players of this machine join
// it too).
void ClientTarget(std::string& address, int& port);
void CloseClient();
