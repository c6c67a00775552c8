#pragma once
// The one random sequence that every macro-oscillator engine, every voice and the granular processor
// draw from: a 32-bit linear congruential generator whose state is shared process-wide.
#include <atomic>
#include <cstdint>

namespace dsputil {

class Random {
  public:
    // The state a freshly loaded plug-in starts from; tests set it before drawing.
    static constexpr uint32_t kInitialState = 33;
    static std::atomic<uint32_t> rng_state_;

    static void Seed(uint32_t state) { rng_state_.store(state, std::memory_order_relaxed); }

    // Each draw is one whole step of the generator even when two voices draw at once: the new state
    // is stored only over the state it was computed from. No other memory is ordered by it.
    static uint32_t GetWord() {
        uint32_t state = rng_state_.load(std::memory_order_relaxed);
        uint32_t next = Step(state);
        while (!rng_state_.compare_exchange_weak(state, next, std::memory_order_relaxed,
                                                 std::memory_order_relaxed))
            next = Step(state);
        return next;
    }
    // n consecutive words taken in one update of the state, so a block's draws cost one atomic step;
    // another voice's draws fall before or after them, never between.
    static void GetWords(uint32_t* words, unsigned n) {
        uint32_t state = rng_state_.load(std::memory_order_relaxed);
        for (;;) {
            uint32_t next = state;
            for (unsigned i = 0; i < n; ++i) words[i] = next = Step(next);
            if (rng_state_.compare_exchange_weak(state, next, std::memory_order_relaxed,
                                                 std::memory_order_relaxed))
                return;
        }
    }
    // In [0, 1).
    static float GetFloat() { return static_cast<float>(GetWord()) * (1.f / 4294967296.f); }

    static constexpr uint32_t Step(uint32_t state) { return state * 1664525u + 1013904223u; }
};

}  // namespace dsputil
