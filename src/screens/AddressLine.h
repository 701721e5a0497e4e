// At the host's round buttons, over the top of the field: the addresses friends can
// join at (each with the port), and whether the matchmaking server is told of the game.
#pragma once

#include <string>
#include <vector>

// `addresses` as a friend would type them; none: says the machine has none to give.
// `announced`: a matchmaking server is set, and this game is announced to it.
void DrawAddressLine(const std::vector<std::string>& addresses, bool announced);
