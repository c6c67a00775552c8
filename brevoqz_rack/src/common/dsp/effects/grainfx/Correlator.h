#pragma once
// Finds where a window of recorded audio best lines up with another, on one-bit (sign) images of
// both: each candidate offset scores the number of equal bits, and the search runs a bounded number
// of candidates per block so its cost spreads over several blocks.
#include <bit>
#include <cstdint>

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
            // Two words' equal bits are counted in one 64-bit count.
            uint32_t score = 0;
            int32_t w = 0;
            for (; w + 1 < words; w += 2)
                score += CountBits(static_cast<uint64_t>(equalBits(w, first, shift)) |
                                   static_cast<uint64_t>(equalBits(w + 1, first, shift)) << 32);
            if (w < words) score += CountBits(equalBits(w, first, shift));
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
