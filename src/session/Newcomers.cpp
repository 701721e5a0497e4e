/*
 * Counts wordless connections per source address in a fixed table that Strike writes and Refused
 * reads without changing it. The address set through SpareRelaySource bypasses both. Loopback
 * addresses are recognised here but tested by neither method, so sparing them is up to the caller.
 */
#include "session/Newcomers.h"

namespace {

// Unsigned subtraction survives the wrapping tick: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool Within(uint32_t since, uint32_t now, uint32_t ms) { return now - since < ms; }

TSourceAddress RelaySource{};

bool IsRelaySource(const TSourceAddress& a) { return a != TSourceAddress{} && a == RelaySource; }

}  // namespace

void SpareRelaySource(const TSourceAddress& relay) { RelaySource = relay; }

bool TSourceStrikes::Strike(const TSourceAddress& source, uint32_t now) {
  if (IsRelaySource(source)) return false;
  TEntry* entry = nullptr;
  for (TEntry& e : Table) {
    if (e.Used && e.Source == source) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) {
    // A free entry, or else the one struck least recently.
    entry = &Table[0];
    for (TEntry& e : Table) {
      if (!e.Used) {
        entry = &e;
        break;
      }
      if (now - e.LastMs > now - entry->LastMs) entry = &e;
    }
    *entry = {source, now, 0, true};
  }
  if (!Within(entry->LastMs, now, WindowMs)) entry->Count = 0;
  entry->LastMs = now;
  ++entry->Count;
  // Equality reports only the strike that reaches 3; a fourth within the window returns false, yet
  // its LastMs still prolongs the refusal.
  return entry->Count == StrikesToRefuse;
}

bool TSourceStrikes::Refused(const TSourceAddress& source, uint32_t now) const {
  if (IsRelaySource(source)) return false;
  for (const TEntry& e : Table) {
    if (e.Used && e.Source == source) return e.Count >= StrikesToRefuse && Within(e.LastMs, now, RefuseMs);
  }
  return false;
}

bool IsLoopbackSource(const TSourceAddress& a) {
  bool zeros = true;
  for (int i = 0; i < 10; ++i) zeros = zeros && a[i] == 0;
  if (zeros && a[10] == 0xFF && a[11] == 0xFF) return a[12] == 127;  // 127.0.0.0/8
  for (int i = 0; i < 15; ++i) {
    if (a[i] != 0) return false;
  }
  return a[15] == 1;  // ::1
}
