// The matchmaking server's clients: a host announces its game to it every 5 s, and a
// lobby asks it for its games (shown as internet games). Both speak in the records of
// wire/GameRecord.h, one short connection each time.
#pragma once

#include <cstdint>
#include <string>

// HOST[:PORT] of the matchmaking server; empty: none.
void SetLobbyServer(const std::string& text);

// While this machine hosts: announces its game when due. Called between frames.
void PollAnnouncer(uint32_t now);
void StopAnnouncing();

// Asks the server for its list, if one is set; the games it lists are added to the
// found games as they arrive.
void AskLobbyServer();
void StopAskingLobbyServer();
