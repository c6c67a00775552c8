#pragma once
#include <vector>

namespace lintmoor::tools {

// Designs a minimum-phase band-limited unit step (minBLEP).
//
// A Blackman-Harris windowed sinc with `zeroCrossings` zero crossings on each side, sampled
// `oversampling` times per sample, is turned into its minimum-phase twin by folding its real
// cepstrum, then integrated into a step and normalised so that its last designed entry is exactly 1.
// One extra entry of 1 is appended so that linear interpolation may read one past the end.
// The result has 2 * zeroCrossings * oversampling + 1 entries.
std::vector<double> designMinBlep(int zeroCrossings, int oversampling);

} // namespace lintmoor::tools
