#pragma once
// Finds where a window of recorded audio best lines up with another, on one-bit (sign) images of
// both: each candidate offset scores the number of equal bits, and the search runs a bounded number
// of candidates per block so its cost spreads over several blocks.
#include <bit>
#include <cstdint>

#include <zazivi/simd.hpp>

namespace grainfx {

// The bits set in x. Where the processor has no count instruction, std::popcount is a library call;
// the parallel sum below is a dozen inline operations with the same result.
inline uint32_t CountBits(uint64_t x) {
#if defined(__POPCNT__) || defined(__ARM_NEON)
    return static_cast<uint32_t>(std::popcount(x));
#else
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<uint32_t>((x * 0x0101010101010101u) >> 56);
#endif
}

// The bits set in each byte of v, summed over each 64-bit half: the parallel sum of CountBits run
// on all sixteen bytes at once (no borrow or carry crosses a byte), then a byte sum.
inline __m128i CountBitsHalves(__m128i v) {
    v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x55)));
    v = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x33)),
                     _mm_and_si128(_mm_srli_epi16(v, 2), _mm_set1_epi8(0x33)));
    v = _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi16(v, 4)), _mm_set1_epi8(0x0f));
    return _mm_sad_epu8(v, _mm_setzero_si128());
}

class Correlator {
  public:
    void Init(uint32_t* source, uint32_t* destination) {
        source_ = source;
        destination_ = destination;
        offset_ = 0;
        best_match_ = 0;
        done_ = true;
    }

    void StartSearch(int32_t size, int32_t offset, uint32_t increment) {
        size_ = size;
        offset_ = offset;
        increment_ = increment;
        candidate_ = 0;
        best_score_ = 0;
        best_match_ = 0;
        done_ = false;
    }

    void EvaluateNextCandidate() {
        if (done_) return;
        if (size_ > 31) {
            const int32_t words = size_ / 32;
            const int32_t first = candidate_ >> 5;
            const uint32_t shift = static_cast<uint32_t>(candidate_) & 31;
            // Four words at a time, then the rest one by one: the score is a count, so the order
            // of the sums does not matter.
            const __m128i ones = _mm_set1_epi32(-1);
            const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift));
            const __m128i right = _mm_cvtsi32_si128(static_cast<int>(32 - shift));
            __m128i counts = _mm_setzero_si128();
            int32_t w = 0;
            for (; w + 4 <= words; w += 4) {
                const uint32_t* d = destination_ + first + w;
                __m128i b = _mm_sll_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), left);
                if (shift)
                    b = _mm_or_si128(
                        b, _mm_srl_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 1)), right));
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source_ + w));
                counts = _mm_add_epi64(counts, CountBitsHalves(_mm_xor_si128(_mm_xor_si128(s, b), ones)));
            }
            uint32_t score = static_cast<uint32_t>(_mm_cvtsi128_si32(counts)) +
                             static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(counts, 8)));
            for (; w < words; ++w) score += CountBits(equalBits(w, first, shift));
            if (score > best_score_) {
                best_score_ = score;
                best_match_ = candidate_;
            }
        }
        ++candidate_;
        done_ = candidate_ >= size_;
    }

    // In samples.
    int32_t best_match() const {
        return offset_ + ((best_match_ * static_cast<int32_t>(increment_ >> 4)) >> 12);
    }
    int32_t candidate() const { return candidate_; }
    int32_t size() const { return size_; }
    bool done() const { return done_; }
    uint32_t* source() { return source_; }
    uint32_t* destination() { return destination_; }

  private:
    /** The bits of source word w equal to those of the destination read `shift` bits on. */
    uint32_t equalBits(int32_t w, int32_t first, uint32_t shift) const {
        uint32_t b = destination_[first + w] << shift;
        if (shift) b |= destination_[first + w + 1] >> (32 - shift);
        return ~(source_[w] ^ b);
    }

    uint32_t* source_{nullptr};
    uint32_t* destination_{nullptr};
    int32_t offset_{0};
    uint32_t increment_{0};
    int32_t size_{0};
    int32_t candidate_{0};
    uint32_t best_score_{0};
    int32_t best_match_{0};
    bool done_{true};
};

}  // namespace grainfx
