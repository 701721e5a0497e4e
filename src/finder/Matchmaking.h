// The matchmaking server's clients: a host announces its game to it every 5 s, and a
// lobby asks it for its games (shown as internet games). Both speak in the records of
// wire/GameRecord.h, one short connection each time.
#pragma once

#include <cstdint>
#include <string>

#include "finder/FoundGames.h"
#include "platform/ClientSocket.h"
#include "wire/GameRecord.h"

// HOST[:PORT] of the matchmaking server; empty: none.
void SetLobbyServer(const std::string& text);
bool LobbyServerSet();

// The host's side: its game, told to the server when due. An announcement the server
// did not take is said once on stderr (until one is taken again).
class TAnnouncer {
 public:
  // While this machine hosts: announces its game when due. Called between frames.
  void Poll(uint32_t now);
  void Stop();

 private:
  void Wire();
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
};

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
