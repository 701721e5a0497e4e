// Numbers as the screens write them: Japanese in full-width digits, English in its own.
#pragma once

#include <cstdint>
#include <string>

// A negative number is shown as 0.
std::string ShownNumber(int32_t n);
