// The form's two sockets as the sessions use them: the host's server socket with its
// connections, and the client's connection to its host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The TCP port of both sides (8931 unless an option says otherwise).
extern int SessionPort;

// Connects the socket components' notifications to the session handlers.
void InstallSocketHandlers();
// Closes both sockets, and those of discovery and matchmaking (the form's destruction).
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
void SendToConnection(int32_t handle, const uint8_t* data, size_t size);
void BroadcastToClients(const uint8_t* data, size_t size);
void CloseConnection(int32_t handle);

// Client side.
void OpenClient(const char* address, int port);
void CloseClient();
void SendToHost(const uint8_t* data, size_t size);

template <size_t N>
void SendToConnection(int32_t handle, const std::array<uint8_t, N>& bytes) {
  SendToConnection(handle, bytes.data(), N);
}
template <size_t N>
void BroadcastToClients(const std::array<uint8_t, N>& bytes) {
  BroadcastToClients(bytes.data(), N);
}
template <size_t N>
void SendToHost(const std::array<uint8_t, N>& bytes) {
  SendToHost(bytes.data(), N);
}
