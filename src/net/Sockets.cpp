/*
 * Joins one listening socket and one outgoing socket to the session handlers, cutting the received
 * bytes into packets on the way. On the host each connection has its own stream, made when its
 * first bytes arrive and erased when the connection goes; the client has a single one, reset when
 * a connection begins or ends. InstallSocketHandlers has to run before events of either socket can
 * reach a session.
 */
#include "net/Sockets.h"

#include <cstdio>
#include <map>
#include <memory>

#include "net/ClientSession.h"
#include "net/Discovery.h"
#include "net/HostSession.h"
#include "net/Matchmaking.h"
#include "net/PacketStream.h"
#include "net/Packets.h"
#include "platform/ClientSocket.h"
#include "platform/ServerSocket.h"
#include "screens/RoundButtons.h"

int SessionPort = GamePort;

namespace {

TServerSocket SSock;
TClientSocket CSock;

// Each connection's bytes are cut into packets before the handlers see them.
std::map<int32_t, std::unique_ptr<TPacketStream>> HostStreams;
TPacketStream ClientStream(TStreamSide::Client, CSockRead);

// Makes the stream on first use. The callback keeps the handle, so each whole packet reaches the
// host session together with the connection it came from.
TPacketStream& StreamOf(int32_t handle) {
  std::unique_ptr<TPacketStream>& s = HostStreams[handle];
  if (!s) {
    s = std::make_unique<TPacketStream>(TStreamSide::Host, [handle](const uint8_t* packet, size_t size) {
      SSockClientRead(handle, packet, size);
    });
  }
  return *s;
}

}  // namespace

void InstallSocketHandlers() {
  SSock.OnClientConnect = [](int32_t handle) {
    SSockClientConnect(handle);
    // The connect handler may have closed the connection itself; then no stream may stay behind
    // under its handle.
    if (!SSock.IsOpen(handle)) HostStreams.erase(handle);
  };
  SSock.OnClientRead = [](int32_t handle, const uint8_t* data, size_t len) { StreamOf(handle).Feed(data, len); };
  SSock.OnClientDisconnect = [](int32_t handle) {
    HostStreams.erase(handle);
    SSockClientDisconnect(handle);
  };
  CSock.OnConnect = CSockConnect;
  CSock.OnRead = [](const uint8_t* data, size_t len) { ClientStream.Feed(data, len); };
  CSock.OnError = CSockError;
  CSock.OnDisconnect = [] {
    ClientStream.Reset();
    CSockDisconnect();
  };
  ServerConnectionCount = HostConnectionCount;
}

void CloseSockets() {
  CloseServer();
  CloseClient();
  StopDiscovery();
  StopAnnouncing();
}

bool OpenServer(int port) {
  // A server that already listens counts as success whatever `port` asks for, so callers that need
  // the real number read ServerPort().
  if (SSock.IsListening()) return true;
  if (!SSock.Open(port)) return false;
  // Games on the local networks find this one on the same port number, over UDP.
  if (!OpenDiscoveryResponder(SSock.Port())) {
    // Only a warning: the server is listening by now, so players who know the address can still
    // connect.
    std::fprintf(stderr, "kerblam: lobbies on the local network will not see this game (%s)\n", ResponderError());
  }
  return true;
}
const char* ServerError() { return SSock.LastError().c_str(); }

void CloseServer() {
  CloseDiscoveryResponder();
  SSock.Close();
  HostStreams.clear();
}

bool ServerListening() { return SSock.IsListening(); }
int ServerPort() { return SSock.Port(); }
int HostConnectionCount() { return SSock.ActiveConnections(); }

void SendToConnection(int32_t handle, const uint8_t* data, size_t size) { SSock.Send(handle, data, size); }
void BroadcastToClients(const uint8_t* data, size_t size) { SSock.Broadcast(data, size); }

void CloseConnection(int32_t handle) {
  SSock.CloseConnection(handle);
  HostStreams.erase(handle);
}

void OpenClient(const char* address, int port) {
  // Half a packet from an earlier host must not end up in front of the new host's first bytes.
  ClientStream.Reset();
  CSock.Open(address, port);
}

void CloseClient() { CSock.Close(); }
void SendToHost(const uint8_t* data, size_t size) { CSock.Send(data, size); }
