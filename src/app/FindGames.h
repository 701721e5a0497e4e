// `--find-games SECONDS`: a lobby with no window that lists what it found and exits.
#pragma once

// Asks for SECONDS as the lobby screen does (and the matchmaking server when one is
// set), telling on stderr when a game is first heard of and when it leaves the list,
// then prints one line per game still listed: ADDRESS PORT PLAYERS STATE NAME.
int RunFindGames(int seconds, int gamePort);
