// A UDP socket, non-blocking, driven by the message pump (platform/Poll.h): datagrams
// out to an address, datagrams in with the address they came from. On IPv4 alone, or on
// both families (an IPv6 socket that takes IPv4 too, where the machine has IPv6). Knows
// nothing of what the bytes mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Poll.h"

// An address with a port: IPv4 in host byte order (Address), or any address in IPv6
// form (Where, IPv4 as ::ffff:a.b.c.d; all zero: Address says). Datagrams heard fill
// both, Address 0 for an IPv6 peer; on a socket of both families also the address of
// this machine they came to and its interface, from which an answer to the peer leaves.
struct TDatagramPeer {
  uint32_t Address = 0;
  uint16_t Port = 0;
  std::array<uint8_t, 16> Where{};
  std::array<uint8_t, 16> Local{};
  uint32_t LocalInterface = 0;
};
// The peer at an address in IPv6 form.
TDatagramPeer DatagramPeerAt(const std::array<uint8_t, 16>& where, uint16_t port);

class TDatagramSocket : private TPollClient {
 public:
  TDatagramSocket() = default;
  TDatagramSocket(const TDatagramSocket&) = delete;
  TDatagramSocket& operator=(const TDatagramSocket&) = delete;
  ~TDatagramSocket() override;

  // Raised from inside PollSockets, once per datagram (at most a bounded number per
  // pump, so a flood cannot hold the program in its handler). The handler may send,
  // and may close the socket.
  std::function<void(const uint8_t* data, size_t len, const TDatagramPeer& from)> OnReceive;

  // Binds to every IPv4 address of this machine on `port` (0: one the system picks);
  // `broadcast` allows sending to broadcast addresses. False with LastError() set.
  bool Open(int port, bool broadcast);
  // Binds to every address of this machine, IPv6 and IPv4, on `port`; on IPv4 alone
  // where the machine has no IPv6.
  bool OpenBothFamilies(int port);
  void Close();
  bool IsOpen() const { return Fd >= 0; }
  int Port() const { return BoundPort; }
  const std::string& LastError() const { return Error; }
  // One datagram; false when the system refused it (no route, say, or an IPv6 peer on
  // an IPv4 socket). Never blocks.
  bool SendTo(const TDatagramPeer& to, const void* data, size_t len);

 private:
  void AddPollFds(std::vector<pollfd>& fds) override;
  void HandlePoll(const pollfd* fds, size_t count) override;

  // Closes what is open; false with Error set when `port` is none.
  bool Reset(int port);
  // Takes an open, bound descriptor into use.
  bool Adopt(int fd);

  int Fd = -1;
  bool Ipv6 = false;
  int BoundPort = 0;
  uint64_t OpenSerial = 0;
  std::string Error;
};

// Where a query for the games on the local networks goes: the limited broadcast
// address, every IPv4 interface's broadcast address that is up, and the address of a
// loopback interface (which has no broadcast address), for games on this machine. No
// address appears twice.
std::vector<uint32_t> LocalQueryAddresses();

// Every IPv4 address of this machine's interfaces that are up, host byte order.
std::vector<uint32_t> LocalAddresses();

// Dotted text of an IPv4 address in host byte order.
std::string Ipv4Text(uint32_t address);
