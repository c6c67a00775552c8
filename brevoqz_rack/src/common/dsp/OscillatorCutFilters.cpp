#include "OscillatorCutFilters.h"

#include <algorithm>

namespace {
constexpr double kButterworthQ = 0.707;
}

void OscillatorCutFilters::snap(Filter& f) {
    for (auto* c : {&f.a1, &f.a2, &f.b0, &f.b1, &f.b2}) c->current = c->target;
}

void OscillatorCutFilters::start(const Parameter& low, const Parameter& high) {
    snap(low_cut);
    snap(high_cut);
    low_cut.coeff_HP(omega(low_cut, low.value.f), kButterworthQ);
    high_cut.coeff_LP_decramped(omega(high_cut, high.value.f), kButterworthQ);
}

void OscillatorCutFilters::apply(const Parameter& low, float lowValue, const Parameter& high, float highValue,
                                 float* left, float* right) {
    const bool lowOn = !low.deactivated, highOn = !high.deactivated;
    if (lowOn)
        low_cut.coeff_HP(omega(low_cut, std::clamp(lowValue, low.min_value.f, low.max_value.f)),
                         kButterworthQ);
    if (highOn)
        high_cut.coeff_LP_decramped(
            omega(high_cut, std::clamp(highValue, high.min_value.f, high.max_value.f)), kButterworthQ);
    for (int half = 0; half < 16; half += 8) {
        if (lowOn) low_cut.process_block(left + half, right + half);
        if (highOn) high_cut.process_block(left + half, right + half);
    }
}
