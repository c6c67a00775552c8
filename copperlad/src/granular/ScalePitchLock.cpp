#include "granular/ScalePitchLock.hpp"

#include <cmath>
#include <limits>

namespace copperlad_rivor {

namespace {
// Semitone steps above the root; each marks its pitch class, the final 12 the root again.
struct Steps {
    const int* steps;
    int count;
};
const int kChromatic[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int kMajor[7] = {2, 4, 5, 7, 9, 11, 12};
const int kMinor[7] = {2, 3, 5, 7, 8, 10, 12};
const int kMajorPentatonic[5] = {2, 4, 7, 9, 12};
const int kMinorPentatonic[5] = {3, 5, 7, 10, 12};

Steps ScaleSemitones(int scale) {
    switch (scale) {
        case 3:
            return {kChromatic, 12};
        case 4:
            return {kMajor, 7};
        case 5:
            return {kMinor, 7};
        case 6:
            return {kMajorPentatonic, 5};
        case 7:
            return {kMinorPentatonic, 5};
        default:
            return {nullptr, 0};
    }
}
}  // namespace

void ScalePitchLock::Set(int new_scale, int new_root) {
    scale = new_scale;
    root = ((new_root % 12) + 12) % 12;
    for (bool& a : allowed) a = false;
    allowed[0] = true;
    if (scale == 2) allowed[7] = true;
    Steps s = ScaleSemitones(scale);
    for (int i = 0; i < s.count; ++i) allowed[s.steps[i] % 12] = true;
}

float ScalePitchLock::Quantize(float x) const {
    if (!(std::fabs(x) <= std::numeric_limits<float>::max())) return 0.0f;
    // The octave modes are always taken from 0 semitones.
    int r = scale > 2 ? root : 0;
    int n = static_cast<int>(std::round(x));
    float best = static_cast<float>(n);
    float best_distance = 1e9f;
    for (int k = n - 12 - r; k <= n + 12 - r; ++k) {
        int c = r + k;
        int pitch_class = ((k % 12) + 12) % 12;
        float distance = std::fabs(static_cast<float>(c) - x);
        if (allowed[pitch_class] && distance < best_distance) {
            best = static_cast<float>(c);
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace copperlad_rivor
