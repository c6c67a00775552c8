#include "basic_blocks/NonlinLUT.h"

#include <cmath>

NonlinLUT::NonlinLUT(float lo, float hi, int count)
    : table(count > 0 ? static_cast<size_t>(count) : 0, 0.f),
      lo(lo),
      scale(count > 0 ? static_cast<float>(count) / (hi - lo) : 0.f) {
    for (size_t i = 0; i < table.size(); ++i) {
        // The input and the power in single precision, the product in double: the table's numbers
        // are defined that way.
        const float x = static_cast<float>(i) / scale + lo;
        const float p = std::pow(std::fabs(x), 0.33f);
        table[i] = static_cast<float>(2e-9 * static_cast<double>(p));
    }
}

// A namespace-scope object: constructed once when the plug-in loads, whatever number of units read
// it, and destroyed at unload.
const NonlinLUT bbdNonlinLUT(-5.f, 5.f, 65536);
