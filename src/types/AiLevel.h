// The computer players' three levels, one name each wherever a level is written: on the
// command line, in the settings file and on a computer player's command line.
#pragma once

#include <cstdint>
#include <string_view>

enum class TAiLevel : uint8_t { Easy, Normal, Hard };

// "easy", "normal" or "hard".
const char* AiLevelName(TAiLevel level);

// The level `name` names exactly; false for anything else.
bool ParseAiLevel(std::string_view name, TAiLevel& level);

// The level `step` places away, round the three in their order (for a chooser's left and
// right).
TAiLevel StepAiLevel(TAiLevel level, int step);
