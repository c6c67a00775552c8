#pragma once
// One 64-bit generator per thread. Unseeded threads draw from a seed made of the clock and the
// thread, so instances differ from run to run; tests and the headless runner seed it.
#include <cmath>
#include <cstdint>

namespace rack::random {

/** xoroshiro128+ : small state, fast, good enough for audio noise and randomize actions. */
struct Xoroshiro128Plus {
    uint64_t state[2] = {};

    void seed(uint64_t s0, uint64_t s1);
    bool isSeeded() const { return state[0] != 0 || state[1] != 0; }
    uint64_t operator()() {
        uint64_t s0 = state[0];
        uint64_t s1 = state[1];
        uint64_t result = s0 + s1;
        s1 ^= s0;
        state[0] = rotl(s0, 55) ^ s1 ^ (s1 << 14);
        state[1] = rotl(s1, 36);
        return result;
    }
    static constexpr uint64_t min() { return 0; }
    static constexpr uint64_t max() { return UINT64_MAX; }

  private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
};

/** Seeds the calling thread's generator from the clock (done lazily on first use too). */
void init();
/** The calling thread's generator. */
Xoroshiro128Plus& local();
/** Seeds the calling thread's generator; the same seed gives the same draws on every target. */
void seed(uint64_t s);

template <typename T>
T get() {
    return T(local()());
}
inline uint64_t u64() {
    return local()();
}
inline uint32_t u32() {
    return uint32_t(u64() >> 32);
}
/** Uniform on [0, 1): the top 32 bits times a constant just under 2^-32, so the largest draw is
 * 0.99999994 and 1 - uniform() is never 0. */
inline float uniform() {
    return float(u32()) * 2.32830629e-10f;
}
/** Standard normal by the Box-Muller transform. */
inline float normal() {
    const float radius = std::sqrt(-2.f * std::log(1.f - uniform()));
    const float theta = 2.f * float(M_PI) * uniform();
    return radius * std::sin(theta);
}
template <>
inline float get<float>() {
    return uniform();
}
template <>
inline uint32_t get<uint32_t>() {
    return u32();
}
template <>
inline uint64_t get<uint64_t>() {
    return u64();
}

}  // namespace rack::random
