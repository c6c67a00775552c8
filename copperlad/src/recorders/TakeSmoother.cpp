#include "recorders/TakeSmoother.hpp"

#include <algorithm>
#include <cmath>

namespace recorders {

double clampSmoothMs(double ms) {
    if (!std::isfinite(ms) || ms < 0.0) return 0.0;
    return std::min(ms, 10000.0);
}

double smoothingWidth(const Take& take, double smoothMs) {
    if (take.seconds <= 0.0 || take.length < 1) return 0.0;
    return take.length / take.seconds * 0.0005 * clampSmoothMs(smoothMs);
}

bool TakeSmoother::rebuildStep(const Take& take, int32_t step) {
    const int32_t length = std::clamp(take.length, 0, kTakeCapacity);
    if (complete_ && started_ && take.length == n_) return true;
    if (!(!complete_ && started_ && n_ == length)) {
        n_ = length;
        complete_ = false;
        started_ = true;
        built_ = 0;
        mean_ = 0.0;
        if (length > 0) {
            double high = take.samples[0], low = take.samples[0];
            for (int k = 1; k <= 64; ++k) {
                double x = take.samples[static_cast<size_t>(static_cast<int64_t>(k) * (length - 1) / 64)];
                high = std::max(high, x);
                low = std::min(low, x);
            }
            mean_ = (high + low) / 2.0;
        }
        p1_[0] = p2_[0] = 0.0;
    }
    int32_t end = std::min(built_ + std::max(step, 1), n_);
    for (int32_t k = built_; k < end; ++k) {
        p1_[k + 1] = p1_[k] - mean_ + take.samples[k];
        p2_[k + 1] = p2_[k] + p1_[k];
    }
    built_ = end;
    if (built_ == n_) complete_ = true;
    return complete_;
}

double TakeSmoother::prefix2(int64_t a, bool loop) const {
    const int64_t n = n_;
    if (n <= 0) return 0.0;
    if (!loop) {
        if (a < 0) return (p1_[1] - p1_[0]) * static_cast<double>(a - 1) * static_cast<double>(a) / 2.0;
        if (a <= n) return p2_[a];
        double d = static_cast<double>(a - n);
        return p2_[n] + d * (p1_[n] + (p1_[n] - p1_[n - 1]) * (d - 1.0) / 2.0);
    }
    int64_t c = a / n, r = a % n;
    if (r < 0) {
        r += n;
        --c;
    }
    double cd = static_cast<double>(c);
    return p2_[r] +
           cd * (p2_[n] + p1_[n] * (static_cast<double>(r) + static_cast<double>(n) * (cd - 1.0) / 2.0));
}

double TakeSmoother::smoothed(int64_t a, int64_t b, bool loop) const {
    if (!loop) a = std::clamp<int64_t>(a, 0, std::max<int64_t>(n_ - 1, 0));
    double bb = static_cast<double>(b) * static_cast<double>(b);
    return mean_ + (prefix2(a + b + 1, loop) - 2.0 * prefix2(a + 1, loop) + prefix2(a - b + 1, loop)) / bb;
}

double TakeSmoother::at(const Take& take, double pos, double width, bool loop) const {
    const int32_t N = complete_ ? n_ : take.length;
    if (N <= 0 || !std::isfinite(pos)) return 0.0;
    const bool smoothing = width > 1.0 && complete_;
    if (!loop) pos = std::clamp(pos, 0.0, static_cast<double>(N - 1));
    const double fl = std::floor(pos);
    const double u = pos - fl;
    const int64_t f = static_cast<int64_t>(fl);
    if (!smoothing) {
        auto sample = [&](int64_t i) {
            if (loop) {
                i %= N;
                if (i < 0) i += N;
            } else {
                i = std::min<int64_t>(i, N - 1);
            }
            return static_cast<double>(take.samples[static_cast<size_t>(i)]);
        };
        double x0 = sample(f);
        if (u == 0.0) return x0;
        return x0 + u * (sample(f + 1) - x0);
    }
    constexpr double kWidestInterpolated = 10000000.0;
    const bool widest = width > kWidestInterpolated;
    const int64_t w0 =
        widest ? static_cast<int64_t>(kWidestInterpolated) : static_cast<int64_t>(std::floor(width));
    const double wf = widest ? 0.0 : width - static_cast<double>(w0);
    auto blended = [&](int64_t c) {
        double y = smoothed(c, w0, loop);
        if (wf > 0.0) y = y + wf * (smoothed(c, w0 + 1, loop) - y);
        return y;
    };
    double y0 = blended(f);
    if (u == 0.0) return y0;
    return y0 + u * (blended(f + 1) - y0);
}

}  // namespace recorders
