#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

// Whole-number conversions of computed values in the parameter texts and positions. A value that is
// not a number reads as 0 and anything beyond the target range saturates, where a plain cast would be
// undefined (a typed "Channel 1e300", a note name with an absurd octave, a position that is NaN).
namespace Brevo::ParameterNumbers {
inline int64_t truncSaturated(double x) {
    if (std::isnan(x)) return 0;
    constexpr double limit = 9.0e18;
    if (x >= limit) return static_cast<int64_t>(limit);
    if (x <= -limit) return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(x);
}

inline int intSaturated(double x) {
    const int64_t t = truncSaturated(x);
    if (t < INT_MIN) return INT_MIN;
    if (t > INT_MAX) return INT_MAX;
    return static_cast<int>(t);
}

// Nearest integer, halves away from zero.
inline int64_t roundSaturated(double x) {
    return truncSaturated(std::round(x));
}

// The C library's reading of a leading double; nothing when the text does not begin with a number.
inline std::optional<double> leadingNumber(const std::string& s) {
    const char* start = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return v;
}
}  // namespace Brevo::ParameterNumbers
