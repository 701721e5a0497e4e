// What the host sends "to every client": to each connection that holds a slot, in slot
// order. A connection that has not introduced itself holds none and is sent nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

void SendToEverySlot(const uint8_t* data, size_t size);

template <size_t N>
void SendToEverySlot(const std::array<uint8_t, N>& bytes) {
  SendToEverySlot(bytes.data(), N);
}
