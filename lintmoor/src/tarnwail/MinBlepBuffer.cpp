#include "tarnwail/MinBlepBuffer.hpp"

#include "tarnwail/MinBlepTable.hpp"

#include <algorithm>

namespace lintmoor {

void MinBlepBuffer::insert(float p, float jump) {
    if (!(p > -1.f && p <= 0.f)) return;
    for (int j = 0; j < LENGTH; ++j) {
        const float index = (float(j) - p) * float(MIN_BLEP_OVERSAMPLING);
        const int n = int(index);
        const float fraction = index - float(n);
        const float value = MinBlep_4_32[n] + fraction * (MinBlep_4_32[n + 1] - MinBlep_4_32[n]);
        correction[(position + j) % LENGTH] += jump * (value - 1.f);
    }
}

float MinBlepBuffer::read() {
    const float value = correction[position];
    correction[position] = 0.f;
    position = (position + 1) % LENGTH;
    return value;
}

float MinBlepBuffer::positionOf(float t) {
    return std::min(std::max(t - 1.f, -0.9999f), 0.f);
}

}  // namespace lintmoor
