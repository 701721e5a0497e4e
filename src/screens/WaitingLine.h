// The line the round buttons' place shows while the round waits for others: whom it
// waits for and how long it still waits, or that it waits for the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Device.h"

// `names` (UTF-8) in the players' text colours (0x00BBGGRR); none: waits for the host.
// `seconds`: how long until those waited for are dropped (not shown when negative).
// `centreX`: the middle of the line (the screen's, unless a button stands there).
void DrawWaitingLine(const std::vector<std::string>& names, const std::vector<uint32_t>& colours, int seconds,
                     int centreX = TDevice::Width / 2);
