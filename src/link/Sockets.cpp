/*
 * Joins the two platform sockets to the sessions in both directions. Incoming bytes pass through a
 * packet stream, one per connection on the host and a single one on the client, and come out as
 * packets for SSockClientRead or CSockRead. What the sessions send or close returns through the
 * transport object to the same sockets. InstallSocketHandlers makes both links, so it belongs
 * before any opening.
 */
#include "link/Sockets.h"

#include <map>
#include <memory>
#include <string>

#include "link/Abilities.h"
#include "platform/ClientSocket.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/ServerSocket.h"
#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "session/Transport.h"
#include "wire/PacketStream.h"
#include "wire/Packets.h"

int SessionPort = GamePort;

namespace {

TServerSocket SSock;
TClientSocket CSock;
int ClientPort = 0;
std::string ClientAddress;  // as given to OpenClient

// What the host sends: the session's, and the ability channel's cue. Its slot given,
// the host has this connection: the time to ask it what it can do.
void ReadFromHost(const uint8_t* packet, size_t size) {
  CSockRead(packet, size);
  TCommandPacket c;
  if (DecodeCommand(packet, size, c) && c.Command == cmdPlayerId) AskHostAbilities(CSock.PeerAddress(), ClientPort, TickMs());
  // Runs on every packet, so the host's own traffic paces the repeated questions; no timer is kept
  // here.
  KeepAskingHostAbilities(TickMs());
}

// Each connection's bytes are cut into packets before the sessions see them.
std::map<int32_t, std::unique_ptr<TPacketStream>> HostStreams;
TPacketStream ClientStream(TStreamSide::Client, ReadFromHost);

// The first bytes of a connection create its stream: indexing the map leaves a null pointer,
// filled here. The callback captures the handle, so each packet still names its connection.
TPacketStream& StreamOf(int32_t handle) {
  std::unique_ptr<TPacketStream>& s = HostStreams[handle];
  if (!s) {
    s = std::make_unique<TPacketStream>(TStreamSide::Host, [handle](const uint8_t* packet, size_t size) {
      SSockClientRead(handle, packet, size);
    });
  }
  return *s;
}

class TSocketTransport final : public ISessionTransport {
 public:
  void SendTo(int32_t handle, const uint8_t* data, size_t size) override { SSock.Send(handle, data, size); }
  void Close(int32_t handle) override {
    SSock.CloseConnection(handle);
    // A half packet left in the stream must not be joined to bytes of a later connection under the
    // same handle.
    HostStreams.erase(handle);
  }
  int ConnectionCount() override { return SSock.ActiveConnections(); }
  std::array<uint8_t, 16> PeerAddress(int32_t handle) override { return SSock.PeerAddress(handle); }
  void CloseAll() override { CloseServer(); }
  void SendToHost(const uint8_t* data, size_t size) override { CSock.Send(data, size); }
  void CloseHost() override { CSock.Close(); }
  void Pump(int ms) override { PumpMessages(ms); }
  bool Closing() override { return QuitRequested; }
  uint32_t NowMs() override { return TickMs(); }
};

TSocketTransport Sockets;

}  // namespace

void InstallSocketHandlers() {
  SetTransport(&Sockets);
  SSock.OnClientConnect = [](int32_t handle) {
    SSockClientConnect(handle);
    // The session may close the newcomer inside its own notification; no stream is then kept for
    // it.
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
    // Reset before the session hears of it, so a connection it opens in reply starts at a packet
    // boundary.
    ClientStream.Reset();
    CSockDisconnect();
  };
}

void CloseSockets() {
  CloseServer();
  CloseClient();
}

bool OpenServer(int port) {
  // Already listening counts as success whatever port is asked for, and the running battle keeps
  // its token.
  if (SSock.IsListening()) return true;
  NewBattleToken();
  return SSock.Open(port);
}
const char* ServerError() { return SSock.LastError().c_str(); }

void CloseServer() {
  SSock.Close();
  HostStreams.clear();
}

bool ServerListening() { return SSock.IsListening(); }
int ServerPort() { return SSock.Port(); }
int HostConnectionCount() { return SSock.ActiveConnections(); }
bool AdoptServerConnection(int fd) { return SSock.Adopt(fd); }

// What the last connection left goes before the new one opens, and the port is stored first
// because ReadFromHost needs it to ask the host.
void OpenClient(const char* address, int port) {
  ClientStream.Reset();
  ForgetHostAbilities();
  ClientPort = port;
  ClientAddress = address;
  CSock.Open(address, port);
}

void ClientTarget(std::string& address, int& port) {
  address = ClientAddress;
  port = ClientPort;
}

void CloseClient() { CSock.Close(); }
