#pragma once
#include <cstdint>

namespace rivor {

// The seed (Mottly) or slice (Revvan) button as the engine sees it.
enum SeedButtonState : uint8_t {
    SEED_BUTTON_RELEASED = 0,
    SEED_BUTTON_PRESSED = 1,
    SEED_BUTTON_LOCKED = 2,  // latched: a permanent press
};

// Per-sample gate flag bits of the clock and seed gates.
enum GateFlagBits : uint8_t {
    GATE_FLAG_HIGH = 1,
    GATE_FLAG_RISING = 2,
    GATE_FLAG_FALLING = 4,
};

}  // namespace rivor
