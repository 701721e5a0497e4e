// The scene table: the function each scene id runs once per frame.
#pragma once

#include <array>

extern const std::array<void (*)(), 6> SceneFunctions;
