#pragma once
// Pixels of the host's graphic displays: 32-bit words, alpha in the top byte, then red, green, blue.
#include <cstdint>

namespace DevaZazivi {

constexpr uint32_t packARGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

}  // namespace DevaZazivi
