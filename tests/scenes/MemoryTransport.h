// The sessions' transport in memory: connections, bytes and the clock all belong to the
// test. Nothing is delivered until the session pumps (or the test does), and each peer's
// deliveries can be held and released, so that every order of events can be set up
// exactly; a pump that finds nothing to deliver lets the time it would have waited pass.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "session/Transport.h"
#include "wire/PacketStream.h"

class TMemoryTransport final : public ISessionTransport {
 public:
  // Where what the session sends goes: a host's connection, or the client's host.
  using TSink = std::function<void(const uint8_t* data, size_t size)>;
  static constexpr int32_t ToHost = 0;  // the client side's one connection

  // Virtual milliseconds; starts far from 0 so that "since" values of 0 are not special.
  uint32_t Now = 100000;
  // Called whenever a pump finds nothing to deliver, before the time passes: a peer
  // that answers by itself does it here.
  std::function<void()> OnIdle;
  // Set when a wait must end: the program is closing.
  bool Quit = false;
  // A wait that lets this much virtual time pass without anything to deliver has hung:
  // it is said on stderr, Hung is set and the waits end.
  uint32_t HangMs = 3600000;
  bool Hung = false;

  TMemoryTransport() { SetTransport(this); }
  ~TMemoryTransport() override { SetTransport(nullptr); }
  TMemoryTransport(const TMemoryTransport&) = delete;
  TMemoryTransport& operator=(const TMemoryTransport&) = delete;

  // ---------------------------------------------------------------- host side
  // A peer connects; the host is told at the next pump. Returns its handle.
  int32_t Connect(TSink sink, std::function<void()> closedByHost = {}) {
    const int32_t h = NextHandle++;
    Sinks[h] = std::move(sink);
    ClosedByHost[h] = std::move(closedByHost);
    Queue.push_back({Event::Connect, h, {}});
    return h;
  }
  // Bytes from a peer (cut into packets as the host's stream cuts them).
  void FromPeer(int32_t handle, const uint8_t* data, size_t size) {
    Queue.push_back({Event::Bytes, handle, std::vector<uint8_t>(data, data + size)});
  }
  // The peer closes its end.
  void PeerCloses(int32_t handle) { Queue.push_back({Event::Close, handle, {}}); }
  // The peer's object is gone: what the host sends it, or its closing, reaches nobody.
  void Forget(int32_t handle) {
    Sinks.erase(handle);
    ClosedByHost.erase(handle);
  }

  // ---------------------------------------------------------------- client side
  // What the client sends its host goes to `sink`.
  void ConnectToHost(TSink sink) {
    Sinks[ToHost] = std::move(sink);
    HostConnected = true;
  }
  void FromHost(const uint8_t* data, size_t size) {
    Queue.push_back({Event::Bytes, ToHost, std::vector<uint8_t>(data, data + size)});
  }
  void HostCloses() { Queue.push_back({Event::Close, ToHost, {}}); }

  // ---------------------------------------------------------------- delivery
  // Held peers' events wait, in order, until released.
  void Hold(int32_t handle) { Held.insert(handle); }
  void Release(int32_t handle) { Held.erase(handle); }
  bool IsOpen(int32_t handle) const { return Open.count(handle) != 0 || (handle == ToHost && HostConnected); }
  // Delivers every event that is not held, as a pump does; true when one was delivered.
  bool Deliver() {
    bool any = false;
    while (DeliverOne()) any = true;
    return any;
  }

  // ---------------------------------------------------------------- the transport
  void SendTo(int32_t handle, const uint8_t* data, size_t size) override {
    const auto sink = Sinks.find(handle);
    if (Open.count(handle) != 0 && sink != Sinks.end() && sink->second) sink->second(data, size);
  }
  void Close(int32_t handle) override {
    const bool admitted = Open.count(handle) != 0 && handle != Admitting;
    Drop(handle);
    NotifyClosed(handle);
    if (admitted) SSockClientDisconnect(handle);
  }
  int ConnectionCount() override { return static_cast<int>(Open.size()); }
  std::array<uint8_t, 16> PeerAddress(int32_t handle) override {
    const auto it = Sources.find(handle);
    return it != Sources.end() ? it->second : LoopbackSource();
  }
  // Where the next peers come from (the loopback address unless set).
  void SetSource(int32_t handle, const std::array<uint8_t, 16>& source) { Sources[handle] = source; }
  static std::array<uint8_t, 16> LoopbackSource() {
    std::array<uint8_t, 16> a{};
    a[15] = 1;
    return a;
  }
  void CloseAll() override {
    const std::set<int32_t> open = Open;
    for (int32_t h : open) {
      Drop(h);
      NotifyClosed(h);
    }
  }
  void SendToHost(const uint8_t* data, size_t size) override {
    if (HostConnected) Sinks[ToHost](data, size);
  }
  void CloseHost() override {
    if (!HostConnected) return;
    HostConnected = false;
    Streams.erase(ToHost);
    CSockDisconnect();
  }
  void Pump(int ms) override {
    if (Deliver()) return;
    if (OnIdle) OnIdle();
    if (Deliver()) return;
    Now += static_cast<uint32_t>(ms > 0 ? ms : 0);
    IdleMs += static_cast<uint32_t>(ms > 0 ? ms : 0);
    if (IdleMs >= HangMs && !Hung) {
      std::fprintf(stderr, "memory transport: a wait found nothing to deliver for %u virtual ms\n", IdleMs);
      Hung = Quit = true;
    }
  }
  bool Closing() override { return Quit; }
  uint32_t NowMs() override { return Now; }

 private:
  enum class Event { Connect, Bytes, Close };
  struct TEvent {
    Event Kind;
    int32_t Handle;
    std::vector<uint8_t> Bytes;
  };
  std::deque<TEvent> Queue;
  std::set<int32_t> Held;
  std::set<int32_t> Open;
  std::map<int32_t, TSink> Sinks;
  std::map<int32_t, std::array<uint8_t, 16>> Sources;
  std::map<int32_t, std::function<void()>> ClosedByHost;
  std::map<int32_t, std::unique_ptr<TPacketStream>> Streams;
  int32_t NextHandle = 1;
  int32_t Admitting = -1;
  bool HostConnected = false;
  uint32_t IdleMs = 0;

  void NotifyClosed(int32_t handle) {
    const auto closed = ClosedByHost.find(handle);
    if (closed != ClosedByHost.end() && closed->second) closed->second();
  }

  void Drop(int32_t handle) {
    Open.erase(handle);
    Streams.erase(handle);
  }

  TPacketStream& StreamOf(int32_t handle) {
    std::unique_ptr<TPacketStream>& s = Streams[handle];
    if (!s) {
      if (handle == ToHost) {
        s = std::make_unique<TPacketStream>(TStreamSide::Client, CSockRead);
      } else {
        s = std::make_unique<TPacketStream>(TStreamSide::Host, [handle](const uint8_t* p, size_t n) {
          SSockClientRead(handle, p, n);
        });
      }
    }
    return *s;
  }

  // Takes the first event whose peer is not held off the queue, then delivers it: a
  // handler that pumps again goes on with the next.
  bool DeliverOne() {
    for (auto it = Queue.begin(); it != Queue.end(); ++it) {
      if (Held.count(it->Handle) != 0) continue;
      TEvent e = std::move(*it);
      Queue.erase(it);
      IdleMs = 0;
      Handle(e);
      return true;
    }
    return false;
  }

  void Handle(const TEvent& e) {
    switch (e.Kind) {
      case Event::Connect:
        Open.insert(e.Handle);
        Admitting = e.Handle;
        SSockClientConnect(e.Handle);
        Admitting = -1;
        return;
      case Event::Bytes:
        if (e.Handle == ToHost) {
          if (HostConnected) StreamOf(ToHost).Feed(e.Bytes.data(), e.Bytes.size());
        } else if (Open.count(e.Handle) != 0) {
          StreamOf(e.Handle).Feed(e.Bytes.data(), e.Bytes.size());
        }
        return;
      case Event::Close:
        if (e.Handle == ToHost) {
          CloseHost();
        } else if (Open.count(e.Handle) != 0) {
          Drop(e.Handle);
          SSockClientDisconnect(e.Handle);
        }
        return;
    }
  }
};
