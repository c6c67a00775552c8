#pragma once
// A lookup table of the compressive power law 2e-9 * |x|^0.33 over [lo, hi): the current of the
// bucket-brigade nonlinearity. Entry i belongs to the input lo + i / scale; readers index it
// directly, without interpolation.
#include <vector>

class NonlinLUT {
  public:
    /** count 0 gives an empty table with scale 0. */
    NonlinLUT(float lo, float hi, int count);

    std::vector<float> table;
    float lo;
    float scale;  // entries per unit of input: count / (hi - lo)
};

/** The one table of the process (lo -5, hi 5, 65536 entries, 256 KB), built while the plug-in
 * loads, read-only afterwards, freed at unload. */
extern const NonlinLUT bbdNonlinLUT;
