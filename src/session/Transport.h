// What the sessions need of the connections under them, and nothing more: sending,
// closing, counting, handling what has arrived, and the clock silences are measured
// on. The socket layer implements it over TCP; tests implement it in memory, where
// every delivery and every millisecond is theirs to give.
//
// Whatever has arrived reaches the sessions through their notification functions
// (HostSession.h, ClientSession.h), called from inside Pump and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ISessionTransport {
 public:
  virtual ~ISessionTransport() = default;

  // Host side: one connection, closing one (its departure is then notified as any
  // other), how many are open, and where one comes from (IPv6 form, IPv4 as
  // ::ffff:a.b.c.d; all zero when unknown).
  virtual void SendTo(int32_t handle, const uint8_t* data, size_t size) = 0;
  virtual void Close(int32_t handle) = 0;
  virtual int ConnectionCount() = 0;
  virtual std::array<uint8_t, 16> PeerAddress(int32_t handle) = 0;
  // The host stops hosting: every connection closes, with no departures notified, and
  // no new one is taken.
  virtual void CloseAll() = 0;

  // Client side: the connection to the host.
  virtual void SendToHost(const uint8_t* data, size_t size) = 0;
  virtual void CloseHost() = 0;

  // Handles what has arrived, waiting up to `ms` for something to. Sessions wait by
  // pumping, also inside a notification: the pump must allow being entered again.
  virtual void Pump(int ms) = 0;
  // Whether the program is closing: no wait may hold it up.
  virtual bool Closing() = 0;
  // The millisecond tick that silences are measured on (wrapping, compared by difference).
  virtual uint32_t NowMs() = 0;
};

// The transport in use; a transport that sends nothing until one is set.
ISessionTransport& Transport();
void SetTransport(ISessionTransport* transport);

template <size_t N>
void SendTo(int32_t handle, const std::array<uint8_t, N>& bytes) {
  Transport().SendTo(handle, bytes.data(), N);
}
template <size_t N>
void SendToHost(const std::array<uint8_t, N>& bytes) {
  Transport().SendToHost(bytes.data(), N);
}
