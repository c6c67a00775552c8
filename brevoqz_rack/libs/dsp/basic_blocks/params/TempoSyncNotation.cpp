#include "TempoSyncNotation.h"

#include <cmath>

#include <fmt/format.h>

namespace vlk::basic_blocks::params {
namespace {
// Counts and denominators are whole numbers; a length far outside any parameter's range (or NaN)
// saturates instead of overflowing the conversion.
int wholeCount(double x) {
    if (std::isnan(x)) return 0;
    if (x > 2.0e9) return 2000000000;
    if (x < -2.0e9) return -2000000000;
    return static_cast<int>(x);
}

std::string lengthOfWholeNotes(double w) {
    if (w >= 3.0) {
        if (std::fabs(w - std::floor(w + 0.01)) < 0.01)
            return fmt::format("{:d} whole notes", wholeCount(std::floor(w + 0.01)));
        return fmt::format("{:d} whole triplets", wholeCount(std::floor(1.5 * w + 0.02)));
    }
    if (w >= 2.0) {
        const double r = w / 2.0;
        if (r < 1.3) return "double whole note";
        if (r < 1.4) return fmt::format("{:d} whole triplets", wholeCount(std::floor(1.5 * w + 0.02)));
        return "double whole dotted";
    }
    if (w < 1.3) return "whole note";
    if (w < 1.4) return "double whole triplet";
    return "whole dotted";
}
}  // namespace

std::string tempoSyncNotation(float v) {
    if (v >= 1.f) return lengthOfWholeNotes(std::pow(2.0, static_cast<double>(v) - 1.0));

    // Split into a whole power and a fraction in [-1, 0): the fraction tells plain, triplet or dotted.
    float n = std::trunc(v);
    float f = v - n;
    if (f >= 0.f) {
        n += 1.f;
        f -= 1.f;
    }
    double denominator = std::pow(2.0, 2.0 - static_cast<double>(n));
    const double d = std::pow(2.0, static_cast<double>(f) + 1.0);

    const char* kind = "note";
    if (d >= 1.4)
        kind = "dotted";
    else if (d >= 1.3) {
        kind = "triplet";
        denominator /= 2.0;
    }

    if (denominator == 1.0) return fmt::format("whole {:s}", kind);
    return fmt::format("1/{:d} {:s}", wholeCount(denominator), kind);
}
}  // namespace vlk::basic_blocks::params
