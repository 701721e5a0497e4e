#include "session/Transport.h"

namespace {

// Before the program has its sockets (and in tests of screens alone): nothing goes
// anywhere and nothing arrives.
class TNoTransport final : public ISessionTransport {
 public:
  void SendTo(int32_t, const uint8_t*, size_t) override {}
  void Close(int32_t) override {}
  int ConnectionCount() override { return 0; }
  std::array<uint8_t, 16> PeerAddress(int32_t) override { return {}; }
  void CloseAll() override {}
  void SendToHost(const uint8_t*, size_t) override {}
  void CloseHost() override {}
  void Pump(int) override {}
  bool Closing() override { return true; }
  uint32_t NowMs() override { return Now++; }

 private:
  uint32_t Now = 0;
};

TNoTransport None;
ISessionTransport* Current = &None;

}  // namespace

ISessionTransport& Transport() { return *Current; }
void SetTransport(ISessionTransport* transport) { Current = transport != nullptr ? transport : &None; }
