// A client of our own on 127.0.0.1 over real sockets, for the few tests that need the
// socket layer itself: it records every packet the host sends it.
#pragma once

#include "SessionFixture.h"
#include "platform/ClientSocket.h"

class TLoopbackPeer : public TReceivedPackets {
 public:
  bool Connected = false;
  bool Closed = false;  // the host closed it, or it failed

  explicit TLoopbackPeer(int port)
      : Stream(TStreamSide::Client,
               [this](const uint8_t* p, size_t n) { Packets.push_back({std::vector<uint8_t>(p, p + n)}); }) {
    Socket.OnConnect = [this] { Connected = true; };
    Socket.OnRead = [this](const uint8_t* d, size_t n) { Stream.Feed(d, n); };
    Socket.OnDisconnect = [this] { Closed = true; };
    Socket.OnError = [this](int, int& code) {
      code = 0;
      Closed = true;
    };
    Socket.Open("127.0.0.1", port);
  }
  ~TLoopbackPeer() { Leave(); }
  TLoopbackPeer(const TLoopbackPeer&) = delete;
  TLoopbackPeer& operator=(const TLoopbackPeer&) = delete;

  template <size_t N>
  void Send(const std::array<uint8_t, N>& bytes) {
    Socket.Send(bytes.data(), N);
  }
  void Leave() {
    Socket.OnDisconnect = nullptr;
    Socket.OnError = nullptr;
    Socket.Close();
  }

 private:
  TPacketStream Stream;
  TClientSocket Socket;  // last: destroyed first, while the stream still exists
};

