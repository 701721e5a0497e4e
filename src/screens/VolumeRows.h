// The setting screen's two volume rows, music and effects, 0 to 10 each: Left and Right
// step them, and each step is remembered (and heard) at once.
#pragma once

#include <cstdint>
#include <string>

enum class TVolumeRow { Music, Effects };

// Left or Right newly pressed in `pressed` steps the row's volume by one, stopping at
// its ends.
void StepVolumeRow(TVolumeRow row, uint16_t pressed);
// The row's value as the screen shows it after its label.
std::string VolumeRowValue(TVolumeRow row);
