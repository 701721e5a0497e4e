// Host names looked up without holding up the frames: each lookup runs getaddrinfo on a
// thread of its own and says it is done through a descriptor the message pump watches.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

class TResolver {
 public:
  TResolver() = default;
  TResolver(const TResolver&) = delete;
  TResolver& operator=(const TResolver&) = delete;
  ~TResolver() { Cancel(); }

  // Starts looking up `host` for TCP on `port`, forgetting any lookup under way.
  void Start(const std::string& host, int port);
  // Forgets the lookup under way; its thread ends on its own and its answer is dropped.
  void Cancel();
  bool Busy() const { return Job != nullptr; }
  // Readable once the lookup is done (-1 when none is under way).
  int WakeFd() const;
  // When the lookup is done: true with its addresses (IPv4 and IPv6, in the system's
  // order of preference) or with none and `error` set; false while it still runs.
  bool Take(std::vector<sockaddr_storage>& addresses, std::string& error);

  // One lookup, shared with its thread, which may outlive the resolver.
  struct TJob;

 private:
  std::shared_ptr<TJob> Job;
};

// Whether a text can name a host to look up: not when it holds characters no name has,
// nor when its last label is a number ("1.2.3", "127.1", "0x7f000001" are no names; the
// lookup would take them for shortened IPv4 addresses, which a typed address never is).
bool IsHostName(const std::string& text);
// Whether a host text (without a port) can be tried at all: a numeric IPv4 address of four
// parts, a numeric IPv6 address, or a host name.
bool IsHostText(const std::string& host);

// Splits what a user typed as a host into the host and a port: "name", "name:PORT",
// "1.2.3.4", "1.2.3.4:PORT", "::1" (an IPv6 address has no port unless in brackets),
// "[::1]" and "[::1]:PORT". The port is `defaultPort` when none is given. False when the
// text has no host, or a port that is not a number from 1 to 65535.
bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port);
// HOST or HOST:PORT that SplitHostPort splits into a host IsHostText takes: every text
// naming a server the game accepts (on the command line, in the settings) passes this.
bool IsHostPortText(const std::string& text);
