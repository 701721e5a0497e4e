// The matchmaking server's clients: a host announces its game to it every 5 s, and a
// lobby asks it for its games (shown as internet games). Both speak in the records of
// wire/GameRecord.h, one short connection each time.
#pragma once

#include <cstdint>
#include <string>

#include "finder/FoundGames.h"
#include "finder/RelayClient.h"
#include "platform/ClientSocket.h"
#include "wire/GameRecord.h"

// HOST[:PORT] of the matchmaking server; empty: none.
void SetLobbyServer(const std::string& text);
bool LobbyServerSet();

// The host's side: its game, told to the server when due. An announcement the server
// did not take is said once on stderr (until one is taken again); so is the server's
// finding that the game cannot be reached from outside, once a hosting. A game the
// server cannot reach, or one behind a second translation (the router's outside
// address is not the one the server hears the host from), asks for the server's relay
// and keeps it for the rest of the hosting.
class TAnnouncer {
 public:
  // How long the host's screen tells that the game cannot be reached.
  static constexpr uint32_t NoticeMs = 15000;

  // While this machine hosts: announces its game when due. Called between frames.
  void Poll(uint32_t now);
  void Stop();
  // What the server's last check from outside found of the game hosted.
  TReach Reach() const { return Found; }
  // True for NoticeMs after the server first found this hosting's game unreachable,
  // unless its relay took over meanwhile.
  bool TellsUnreachable(uint32_t now) const { return Told && now - ToldMs < NoticeMs && Relay.Port() == 0; }
  const THostRelay& HostRelay() const { return Relay; }

 private:
  void Wire();
  void Heard(const TGameRecord& r);
  void Forget();
  TClientSocket Socket;
  TGameRecordBytes Reply{};
  size_t ReplyBytes = 0;
  bool Started = false;
  bool Wired = false;
  uint32_t NextMs = 0;
  // One line on the first failure in a row, so a server that is down does not fill the log.
  bool Failing = false;
  bool Refused = false;
  bool Replied = false;  // this connection's end says nothing of the announcement
  TReach Found = TReach::Unchecked;
  bool Told = false;  // this hosting has been told it cannot be reached
  uint32_t ToldMs = 0;
  int EarlyAnnouncements = 0;  // sooner than every 5 s while the check's finding is owed
  bool WantsRelay = false;
  THostRelay Relay;
};

// What a host announces of `hosted`: the router's outside port once it forwards one,
// and whether it does.
TGameRecord AnnouncementOf(const TGameRecord& hosted);

// The lobby's side: one list request; the games listed go into `found` as they arrive.
class TLobbyLister {
 public:
  explicit TLobbyLister(TFoundGames& found) : Found(found) {}
  // Asks the server for its list, if one is set (an answer still coming is given up).
  void Ask();
  void Stop() { Socket.Close(); }

 private:
  void Wire();
  void Take();
  TFoundGames& Found;
  TClientSocket Socket;
  TGameRecordBytes Incoming{};
  size_t IncomingBytes = 0;
  size_t Entries = 0;
  bool Wired = false;
  bool Failing = false;
};

// The one announcer of this program.
void PollAnnouncer(uint32_t now);
void StopAnnouncing();
// Whether the host's screen should say now that players on the internet cannot reach
// the game (the announcer's TellsUnreachable).
bool AnnouncerTellsUnreachable();
// Where friends on the internet join the game hosted through the relay ("ADDRESS:PORT",
// IPv6 in brackets); empty while it is not relayed.
std::string AnnouncerRelayText();
