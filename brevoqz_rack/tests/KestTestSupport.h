#pragma once
// A Kest effect built directly on slot 0 of a fresh 48 kHz storage and set up as an FX module does
// (construct, init, control types, defaults), its value array refreshed from the slot every block.

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace kesttest {

/** The shared effect rig around an effect built directly rather than by its type number. */
template <typename FX>
struct KestRig : effecttest::EffectRig {
    FX* fx;  // the same effect as the rig's, typed

    template <typename... Extra>
    explicit KestRig(Extra... extra) : EffectRig(0, false) {
        EffectRig::fx = std::make_unique<FX>(storage.get(), slot, values.data(), extra...);
        fx = static_cast<FX*>(EffectRig::fx.get());
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        refresh();
    }

    std::pair<std::vector<float>, std::vector<float>> silence(size_t n) {
        return run(std::vector<float>(n), {});
    }
};

inline std::vector<float> noise(size_t n, unsigned seed, float level = 0.5f) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-level, level);
    std::vector<float> x(n);
    for (float& v : x) v = u(g);
    return x;
}

inline std::vector<float> sine(size_t n, float hz, float level, float fs = 48000.f) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = level * static_cast<float>(std::sin(2 * M_PI * hz * i / fs));
    return x;
}

inline float rms(const std::vector<float>& x, size_t from = 0) {
    double s = 0;
    for (size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
    return static_cast<float>(std::sqrt(s / std::max<size_t>(1, x.size() - from)));
}

struct Slot {
    const char* name;
    int ctrltype, row;
    float value;
};

/** Names, control types, rows and stored values of the first slots, then the unused ones. */
template <typename FX>
void expectSlots(KestRig<FX>& rig, const std::vector<Slot>& slots) {
    for (size_t i = 0; i < 12; ++i) {
        const Parameter& p = rig.p(static_cast<int>(i));
        if (i >= slots.size()) {
            EXPECT_EQ(p.ctrltype, 0) << i;
            continue;
        }
        EXPECT_STREQ(p.get_name(), slots[i].name);
        EXPECT_EQ(p.ctrltype, slots[i].ctrltype) << i;
        EXPECT_EQ(p.row_offset, slots[i].row) << i;
        if (p.valtype == valtype_int) {
            EXPECT_EQ(p.value.i, static_cast<int>(slots[i].value)) << i;
        } else if (p.valtype == valtype_float) {
            EXPECT_FLOAT_EQ(p.value.f, slots[i].value) << i;
        }
    }
}

}  // namespace kesttest
