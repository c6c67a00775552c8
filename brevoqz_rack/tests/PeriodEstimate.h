#pragma once
// The period of a ringing signal by its strongest autocorrelation.
#include <cstddef>
#include <vector>

namespace periodtest {

// The lag (in samples) of the strongest autocorrelation between half and twice the expected period,
// over the samples from `from` on.
inline int periodOf(const std::vector<float>& x, size_t from, double expected) {
    int best = 0;
    double bestValue = -1e300;
    for (int lag = static_cast<int>(expected * 0.5); lag < static_cast<int>(expected * 2); ++lag) {
        double s = 0;
        for (size_t i = from; i + lag < x.size(); ++i) s += double(x[i]) * x[i + lag];
        if (s > bestValue) {
            bestValue = s;
            best = lag;
        }
    }
    return best;
}

}  // namespace periodtest
