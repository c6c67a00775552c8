#pragma once
// A delay line of COMB_SIZE samples (a power of two) with zero-order, linear and 12-tap windowed-sinc
// reads; the sinc taps come from the storage's table.
#include <cstddef>
#include <cstring>

#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::dsp {

template <int COMB_SIZE>
struct SSESincDelayLine {
    static constexpr int comb_size = COMB_SIZE;
    // Copies of the first samples behind the ring, so a 12-tap read never wraps.
    static constexpr int guard = 12;
    static_assert((COMB_SIZE & (COMB_SIZE - 1)) == 0, "a power of two");

    explicit SSESincDelayLine(const float* sinctable) : sinctable(sinctable) { clear(); }

    /**
     * Zeroes the ring. Only write() fills it, from position 0 on after a clear, so until the head
     * wraps everything from wp on is still zero: a line cleared often (a string retriggered many
     * times a second) zeroes only what it wrote since.
     */
    void clear() {
        if (wrapped) {
            std::memset(buffer, 0, sizeof(buffer));
        } else {
            std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(wp));
            std::memset(buffer + COMB_SIZE, 0, sizeof(float) * static_cast<size_t>(wp < guard ? wp : guard));
        }
        wp = 0;
        wrapped = false;
    }

    /**
     * clear() for a caller whose next n writes start the ring again (nothing is read before they
     * are made): what they cover is left for them to overwrite, and only the rest is zeroed.
     */
    void clearBeyond(int n) {
        if (n <= 0) return clear();
        const int keep = n < COMB_SIZE ? n : COMB_SIZE;
        const int end = wrapped ? COMB_SIZE : wp;  // everything from end on is still zero
        if (end > keep) std::memset(buffer + keep, 0, sizeof(float) * static_cast<size_t>(end - keep));
        const int guardEnd = end < guard ? end : guard;
        if (guardEnd > keep)
            std::memset(buffer + COMB_SIZE + keep, 0, sizeof(float) * static_cast<size_t>(guardEnd - keep));
        wp = 0;
        wrapped = false;
    }

    /** Stores v at the write position, then advances it: wp is always the next position written. */
    void write(float v) {
        buffer[wp] = v;
        if (wp < guard) buffer[wp + COMB_SIZE] = v;
        wp = (wp + 1) & (COMB_SIZE - 1);
        if (wp == 0) wrapped = true;
    }

    /** Stores n values in order, as n calls of write(v[i]) would, a run of the ring at a time. */
    void write(const float* v, int n) {
        while (n > 0) {
            const int run = n < COMB_SIZE - wp ? n : COMB_SIZE - wp;
            std::memcpy(buffer + wp, v, sizeof(float) * static_cast<size_t>(run));
            if (wp < guard) {
                const int copies = run < guard - wp ? run : guard - wp;
                std::memcpy(buffer + COMB_SIZE + wp, v, sizeof(float) * static_cast<size_t>(copies));
            }
            wp = (wp + run) & (COMB_SIZE - 1);
            wrapped = wrapped || wp == 0;
            v += run;
            n -= run;
        }
    }

    /** The sample k + 1 writes back, k the delay truncated. */
    float readZeroOrder(float d) const {
        const Position p(d);
        return buffer[(wp - p.whole - 1) & (COMB_SIZE - 1)];
    }

    /** Between the samples k and k + 1 writes back, by the delay's fraction. */
    float readLinear(float d) const {
        const Position p(d);
        const int j = (wp - p.whole) & (COMB_SIZE - 1);
        const int jOlder = (j - 1) & (COMB_SIZE - 1);
        return p.fraction * buffer[jOlder] + (1.f - p.fraction) * buffer[j];
    }

    /**
     * The 12-tap windowed-sinc read at a delay of d samples, from a table of 24 floats a row (12 taps,
     * then their differences), row = (1 - fraction) * 256. The taps span k + 6 to k - 5 writes back,
     * so the read lies wholly in the written past only from a delay of 6 on.
     */
    float read(float d) const { return read(sincPoint(d)); }

    /** Where the 12-tap read at a delay of d samples falls: how many writes back its first tap lies,
     * and its row of the table. A delay that holds still falls on the same point every sample. */
    struct SincPoint {
        int back;
        const float* taps;
    };
    SincPoint sincPoint(float d) const {
        const Position p(d);
        const int row = static_cast<int>((1.f - p.fraction) * 256.f);
        return {p.whole + 6, sinctable + 24 * row};
    }

    /** The 12-tap read at a point sincPoint gave. */
    float read(const SincPoint& at) const {
        const float* x = buffer + ((wp - at.back) & (COMB_SIZE - 1));
        const float* taps = at.taps;
        // Three four-lane products, then lanes (0 + 2) + (1 + 3): the same order on every target.
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(x), _mm_loadu_ps(taps));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + 4), _mm_loadu_ps(taps + 4)));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + 8), _mm_loadu_ps(taps + 8)));
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sum);
        return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    }

    alignas(16) float buffer[COMB_SIZE + guard];
    int wp{0};
    const float* sinctable;
    bool wrapped{true};  // the head has passed the ring's end since the last clear (or none was made)

  private:
    /**
     * A delay split into whole samples and a fraction in [0, 1). Delays may come from control
     * voltages: NaN and negative delays read at 0 and huge ones stop at 2^30 (any whole count is
     * reduced modulo the ring), so the conversion is defined for every float.
     */
    struct Position {
        int whole;
        float fraction;
        explicit Position(float d) {
            constexpr float kLongest = 1073741824.f;
            const float c = d >= 0.f ? (d < kLongest ? d : kLongest) : 0.f;
            whole = static_cast<int>(c);
            fraction = c - static_cast<float>(whole);
        }
    };
};

}  // namespace vlk::basic_blocks::dsp
