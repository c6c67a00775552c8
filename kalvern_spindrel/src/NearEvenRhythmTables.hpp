#pragma once
// Constant near-even rhythm data shared by both rhythm generators. Row i(L, H) = L(L+1)/2 - 1 + H
// holds near_even_counts[i] words starting at near_even_rhythms[near_even_offsets[i]]; bit s of a
// word is set when step s is a hit. Variation 0 of each row is the Euclidean rhythm.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kNearEvenRowCount = 560;
inline constexpr std::size_t kNearEvenWordCount = 12326;

extern const uint8_t near_even_counts[kNearEvenRowCount];
extern const uint32_t near_even_offsets[kNearEvenRowCount];
extern const uint32_t near_even_rhythms[kNearEvenWordCount];

inline constexpr unsigned nearEvenRowIndex(unsigned length, unsigned hits) {
    return length * (length + 1) / 2 - 1 + hits;
}
