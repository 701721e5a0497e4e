// The host's side of the matchmaking server's relay (lobbyd/Relay.h), for a game the
// server cannot reach: one control connection to the server, held open while the
// machine hosts, which carries the game's record every 5 s, the server's calls and the
// game's datagrams. For each call the host opens one more connection to the server,
// names the call on it and hands it to the game's server socket, where it is a client
// like any other. Datagrams are answered by the discovery responder, as if they had
// come to its socket from the relay's address; the port their records name is the one
// the client knows, the relay's, and is turned into the game's on the way in and back
// on the way out, as a router's translation would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ClientSocket.h"
#include "platform/Poll.h"
#include "wire/GameRecord.h"

// What the game lends the relay: the server socket that takes a relayed connection as
// an accepted one, and the sessions' word that the relay's address is every relayed
// client's (all zero: no relay now).
struct TRelayHooks {
  bool (*Adopt)(int fd) = nullptr;
  void (*Spare)(const std::array<uint8_t, 16>& relay) = nullptr;
};
void SetRelayHooks(const TRelayHooks& hooks);

class THostRelay : private TPollClient {
 public:
  static constexpr uint32_t RefreshMs = 5000;
  static constexpr uint32_t RetryMs = 10000;  // after the relay was lost or refused
  static constexpr size_t MaxAnswers = 10;    // the relay's connections per game
  static constexpr uint32_t AnswerMs = 10000;

  THostRelay();
  ~THostRelay() override;
  THostRelay(const THostRelay&) = delete;
  THostRelay& operator=(const THostRelay&) = delete;

  // While this machine hosts and wants the relay of the server at `server`:`port`:
  // keeps the control connection open (opening it again RetryMs after a loss) and
  // sends `game` (the game as announced) on it when due. `gamePort`: the port the
  // game listens on here. Called between frames.
  void Poll(const std::string& server, int port, const TGameRecord& game, uint16_t gamePort, uint32_t now);
  void Stop();
  // The relay's port for this game and the relay's address; 0 while none is granted.
  uint16_t Port() const { return Granted; }
  const std::array<uint8_t, 16>& Address() const { return RelayAddress; }

 private:
  struct TAnswer {
    int Fd = -1;
    uint32_t Token = 0;
    uint32_t SinceMs = 0;
  };
  void Wire();
  void Take(const uint8_t* data, size_t len);
  void Heard(const TGameRecord& r);
  void Answer(uint32_t token);
  void Lost(const char* why);
  void AddPollFds(std::vector<pollfd>& fds) override;
  void HandlePoll(const pollfd* fds, size_t count) override;
  static void Reply(const uint8_t* data, size_t len, void* self);

  TClientSocket Control;
  std::string ServerText;
  int ServerPort = 0;
  TGameRecord Game;
  uint16_t GamePort = 0;
  bool Wired = false;
  bool Active = false;  // wanted since the last Stop
  uint32_t RefreshAtMs = 0;
  uint32_t RetryAtMs = 0;
  bool Retrying = false;
  bool Said = false;  // a failure was said; the next one is not
  TGameRecordBytes In{};
  size_t InBytes = 0;
  bool InDatagram = false;
  TGameRecord InHeader;
  uint16_t Granted = 0;
  std::array<uint8_t, 16> RelayAddress{};
  std::vector<TAnswer> Answers;
};
