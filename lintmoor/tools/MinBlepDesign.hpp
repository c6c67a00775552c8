#pragma once
#include <vector>

namespace lintmoor::tools {

// Designs a minimum-phase band-limited unit step (minBLEP).
//
// n = 2 * zeroCrossings * oversampling points of a sinc spanning -zeroCrossings ... +zeroCrossings
// (both ends included) under a symmetric four-term Blackman-Harris window are turned into their
// minimum-phase twin by folding the real cepstrum (length n), then integrated into a step and
// normalised so that entry n - 1 is exactly 1. One extra entry of 1 is appended so that linear
// interpolation may read one past the end. The result has n + 1 entries; n must be a power of two.
std::vector<double> designMinBlep(int zeroCrossings, int oversampling);

}  // namespace lintmoor::tools
