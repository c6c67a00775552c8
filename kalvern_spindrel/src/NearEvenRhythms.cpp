#include "NearEvenRhythms.hpp"

#include "NearEvenRhythmTables.hpp"

unsigned spindrelNearEvenRhythmCount(unsigned length, unsigned hits) {
    return near_even_counts[nearEvenRowIndex(length, hits)];
}

bool spindrelNearEvenBeat(unsigned length, unsigned hits, unsigned variation, unsigned shift, unsigned step) {
    const uint32_t word = near_even_rhythms[near_even_offsets[nearEvenRowIndex(length, hits)] + variation];
    const unsigned k = step < shift ? step + length - shift : step - shift;
    return (word >> (k & 31u)) & 1u;
}

bool spindrelEuclideanBeat(unsigned length, unsigned hits, unsigned shift, unsigned step, bool invert) {
    return spindrelNearEvenBeat(length, hits, 0, shift, step) != invert;
}
