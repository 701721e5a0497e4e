#include "platform/Poll.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Handlers may call PollSockets again, close sockets and open new ones. Two rules keep
// every component away from stale results:
// - a component gets exactly one HandlePoll for each AddPollFds of one call, and a
//   nested call completes before the outer one dispatches further, so the calls to
//   one component pair up last-in first-out;
// - a component unregistered after its AddPollFds (closed during a nested call, even if
//   it registered again since) gets no HandlePoll for it: its descriptors may be gone.

namespace {

struct TRegistered {
  TPollClient* Client;
  uint64_t Serial;  // a new one on every registration
};

struct TPending {
  TPollClient* Client;
  uint64_t Serial;
  size_t First, Count;
};

// What one level of PollSockets works on, kept between calls so that a pump that runs
// every frame does not allocate.
struct TScratch {
  std::vector<pollfd> Fds;
  std::vector<TPending> Pending;
};

// Made on first use and never destroyed: sockets that live in static objects register
// and unregister whenever they are opened and destroyed, in whatever order the
// program's statics are made and go.
std::vector<TRegistered>& Registered() {
  static auto* registered = new std::vector<TRegistered>;
  return *registered;
}
uint64_t NextSerial = 1;
std::vector<std::unique_ptr<TScratch>> ScratchByDepth;
size_t Depth = 0;

bool StillRegistered(const TPending& p) {
  for (const TRegistered& r : Registered()) {
    if (r.Client == p.Client) return r.Serial == p.Serial;
  }
  return false;
}

}  // namespace

void RegisterPollClient(TPollClient* client) {
  if (client == nullptr) return;
  for (const TRegistered& r : Registered()) {
    if (r.Client == client) return;
  }
  Registered().push_back({client, NextSerial++});
}

void UnregisterPollClient(TPollClient* client) {
  for (size_t i = 0; i < Registered().size(); ++i) {
    if (Registered()[i].Client == client) {
      Registered().erase(Registered().begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

bool PollSockets(int timeoutMs) {
  if (ScratchByDepth.size() <= Depth) ScratchByDepth.push_back(std::make_unique<TScratch>());
  TScratch& s = *ScratchByDepth[Depth];
  s.Fds.clear();
  s.Pending.clear();
  for (size_t i = 0; i < Registered().size(); ++i) {
    const TRegistered r = Registered()[i];
    const size_t first = s.Fds.size();
    r.Client->AddPollFds(s.Fds);
    s.Pending.push_back({r.Client, r.Serial, first, s.Fds.size() - first});
  }

  int ready = poll(s.Fds.data(), static_cast<nfds_t>(s.Fds.size()), timeoutMs < 0 ? 0 : timeoutMs);
  if (ready < 0) {
    // Interrupted: nothing is ready, but every component still gets its (empty) results.
    ready = 0;
    for (pollfd& p : s.Fds) p.revents = 0;
  }

  ++Depth;
  for (size_t i = 0; i < s.Pending.size(); ++i) {
    const TPending p = s.Pending[i];
    if (!StillRegistered(p)) continue;
    p.Client->HandlePoll(s.Fds.data() + p.First, p.Count);
  }
  --Depth;
  return ready > 0;
}
