// The lobby's measure of each found game's round trip, by the way it would be joined:
// a query by UDP, from a socket of the measure's own, to the game's address or to its
// relay, which the host's responder answers (through the relay's control connection for
// a relayed game). A game whose answer never comes (UDP blocked on the way, a host or
// a server of before) keeps none. IPv4 only, as the responder is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "finder/FoundGames.h"
#include "platform/DatagramSocket.h"

class TRoundTrips {
 public:
  static constexpr size_t MostAsked = TFoundGames::MaxGames;

  explicit TRoundTrips(TFoundGames& found) : Found(found) {}
  // One query to every game found; what the last round's did not answer stays unmeasured.
  void Ask(uint32_t now);
  void Close() { Socket.Close(); }
  // One datagram heard from `from` at `now`.
  void Take(const uint8_t* data, size_t len, const TDatagramPeer& from, uint32_t now);

 private:
  struct TAsked {
    std::array<uint8_t, 16> Game{};  // the record's address and port, that the list knows it by
    uint16_t GamePort = 0;
    TDatagramPeer To;
    uint32_t Token = 0;
    uint32_t AtMs = 0;
  };
  TFoundGames& Found;
  TDatagramSocket Socket;
  std::vector<TAsked> Asked;
  uint32_t NextToken = 0;
};
