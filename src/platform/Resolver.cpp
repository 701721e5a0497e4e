/*
 * Runs each name lookup on a detached thread and hands the outcome back through a job that both
 * sides own. Start makes the job and its thread, Lookup fills in the job and writes a byte to its
 * pipe, and Take, called once WakeFd turns readable, moves the outcome out and drops the job.
 * Cancel merely lets go of it, so a late answer lands in a job nobody reads. The free functions at
 * the end check and split host texts by their form alone.
 */
#include "platform/Resolver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

struct TResolver::TJob {
  std::mutex Lock;
  bool Done = false;
  std::vector<sockaddr_storage> Addresses;
  std::string Error;
  int Pipe[2] = {-1, -1};

  // Runs when the last owner lets go, so the pipe stays open until both the resolver and the
  // thread have finished with it.
  ~TJob() {
    for (int fd : Pipe) {
      if (fd >= 0) close(fd);
    }
  }
};

namespace {

void Lookup(const std::shared_ptr<TResolver::TJob>& job, const std::string& host, int port);

}  // namespace

void TResolver::Start(const std::string& host, int port) {
  Cancel();
  auto job = std::make_shared<TJob>();
  if (pipe2(job->Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    job->Done = true;
    job->Error = std::string("pipe: ") + std::strerror(errno);
    Job = job;
    return;
  }
  Job = job;
  try {
    // The thread gets its own copies of the host and the shared pointer, since it may outlive both
    // the caller's string and the resolver.
    std::thread(Lookup, job, host, port).detach();
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> hold(job->Lock);
    job->Done = true;
    job->Error = e.what();
    const char one = 1;
    (void)!write(job->Pipe[1], &one, 1);
  }
}

void TResolver::Cancel() { Job.reset(); }

int TResolver::WakeFd() const { return Job ? Job->Pipe[0] : -1; }

bool TResolver::Take(std::vector<sockaddr_storage>& addresses, std::string& error) {
  if (!Job) return false;
  {
    std::lock_guard<std::mutex> hold(Job->Lock);
    if (!Job->Done) return false;
    addresses = std::move(Job->Addresses);
    error = std::move(Job->Error);
  }
  // The lock must be released by now: dropping the job may destroy it, mutex included.
  Job.reset();
  return true;
}

namespace {

void Lookup(const std::shared_ptr<TResolver::TJob>& job, const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  std::vector<sockaddr_storage> found;
  for (const addrinfo* a = list; rc == 0 && a != nullptr; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    sockaddr_storage s{};
    std::memcpy(&s, a->ai_addr, a->ai_addrlen);
    found.push_back(s);
  }
  if (list != nullptr) freeaddrinfo(list);
  // Locked only after getaddrinfo has returned, so Take never waits for the network.
  std::lock_guard<std::mutex> hold(job->Lock);
  job->Done = true;
  job->Addresses = std::move(found);
  if (rc != 0) {
    job->Error = gai_strerror(rc);
  } else if (job->Addresses.empty()) {
    job->Error = "no address";
  }
  const char one = 1;
  (void)!write(job->Pipe[1], &one, 1);
}

bool ParsePort(const std::string& text, int& port) {
  // Five digits at most keep v below 100000, so it cannot overflow; 65536 gets through here and is
  // refused by the range check.
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 65535) return false;
  port = v;
  return true;
}

}  // namespace

bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from turning negative and counting as control characters
    // where char is signed.
    const bool control = static_cast<unsigned char>(c) <= ' ' || c == '\x7F';
    if (control || std::strchr(":[]/\\", c) != nullptr) return false;
  }
  std::string_view name(text);
  if (name.back() == '.') name.remove_suffix(1);  // a name may end in a dot
  const size_t dot = name.find_last_of('.');
  std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  if (last.empty()) return false;
  bool hex = false;
  if (last.size() > 1 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    last.remove_prefix(2);
    hex = true;
  }
  for (const char c : last) {
    const bool digit = c >= '0' && c <= '9';
    const bool hexDigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // One character that is no digit makes the label a name: "1.2.3" ends in "3" and is refused,
    // "0x7f" is left with "7f" and refused as hex, while a plain "7f" passes for its f.
    if (!(hex ? hexDigit : digit)) return true;
  }
  return false;
}

bool IsHostText(const std::string& host) {
  in_addr ip{};
  in6_addr ip6{};
  return inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip6) == 1 ||
         IsHostName(host);
}

bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port) {
  port = defaultPort;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return false;
    // For "[::1]:80" close is 4, so the host is the 3 characters "::1" and rest is ":80".
    host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (rest.empty()) return true;
    return rest[0] == ':' && ParsePort(rest.substr(1), port);
  }
  const size_t colon = text.find(':');
  if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
    host = text;  // more than one colon: a bare IPv6 address
    return true;
  }
  host = text.substr(0, colon);
  if (host.empty()) return false;
  return colon == std::string::npos || ParsePort(text.substr(colon + 1), port);
}

bool IsHostPortText(const std::string& text) {
  std::string host;
  int port = 0;
  return SplitHostPort(text, 1, host, port) && IsHostText(host);
}
