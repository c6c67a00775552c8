#pragma once
// Mottly's scale quantiser for grain pitches.
#include "granular/engine/Parameters.hpp"

#include <cmath>

namespace copperlad_rivor {

class ScalePitchLock final : public rivor::PitchLock {
  public:
    int scale = 0;  // 0 off, 1 octaves, 2 octaves + fifths, 3 chromatic, 4..7 the scales
    int root = 0;
    bool allowed[12] = {true};

    // Rebuilds the allowed pitch classes for a scale and root.
    void Set(int new_scale, int new_root);
    float Quantize(float semitones) const override;
};

}  // namespace copperlad_rivor
