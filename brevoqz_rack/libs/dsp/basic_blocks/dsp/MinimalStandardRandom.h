#pragma once
// The engine's one random generator: the minimal-standard linear congruential generator (modulus
// 2^31 - 1, increment 0). The storage, every MSEG evaluator and the sample-and-hold noise use
// multiplier 48271, every LFO source its own with multiplier 16807. It is a standard random bit
// generator, so a uniform distribution draws from it exactly as from the standard library's engine
// of the same numbers, and it keeps nothing but its 32-bit state: copying it or drawing from it never
// allocates.
#include <cmath>
#include <cstdint>

template <uint32_t Multiplier>
class MinimalStandardRandom {
  public:
    using result_type = uint32_t;
    static constexpr result_type modulus = 2147483647u;
    static constexpr result_type min() { return 1; }
    static constexpr result_type max() { return modulus - 1; }
    static_assert(Multiplier > 1 && Multiplier < (1u << 31));

    explicit MinimalStandardRandom(result_type s = 1) { seed(s); }

    /** The seed reduced modulo the modulus; 0, where the generator would stay forever, counts as 1. */
    void seed(result_type s) {
        current = s % modulus;
        if (current == 0) current = 1;
    }

    result_type operator()() {
        current = next(current);
        return current;
    }

    /**
     * x * Multiplier mod (2^31 - 1) without a division, which is a library call on 32-bit targets:
     * as 2^31 is 1 modulo 2^31 - 1, the product's bits above 31 fold onto its low 31 bits. For
     * x < 2^31 the product is below 2^62, so the fold is below 2 (2^31 - 1) and one subtraction
     * reduces it.
     */
    static constexpr result_type next(result_type x) {
        const uint64_t p = static_cast<uint64_t>(x) * Multiplier;
        const uint64_t r = (p & modulus) + (p >> 31);
        return static_cast<result_type>(r >= modulus ? r - modulus : r);
    }

    result_type state() const { return current; }

    /** One step as a float in [0, 1). */
    float nextUnit() { return unitOf((*this)()); }

    /** One step as a float in [low, high). */
    float nextIn(float low, float high) { return low + (high - low) * nextUnit(); }

    /** (state - 1) x 2^-31; a state that rounds up to 1 in float gives the largest float below 1. */
    static float unitOf(result_type state) {
        const float u = static_cast<float>(static_cast<double>(state - 1) * (1.0 / 2147483648.0));
        return u >= 1.f ? std::nextafter(1.f, 0.f) : u;
    }

  private:
    result_type current{1};
};

/** The storage's, the MSEG evaluators' and the sample-and-hold noise's generator. */
using StorageRandom = MinimalStandardRandom<48271>;
/** An LFO source's own generator. */
using LfoRandom = MinimalStandardRandom<16807>;
