#pragma once
// A Kest effect built directly on slot 0 of a fresh 48 kHz storage and set up as an FX module does
// (construct, init, control types, defaults), its value array refreshed from the slot every block.

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"

namespace kesttest {

template <typename FX>
struct KestRig {
    std::unique_ptr<BrevoStorage> storage{std::make_unique<BrevoStorage>(brevotest::testConfig())};
    FxStorage* slot{&storage->getPatch().fx_slots[0]};
    std::vector<pdata> values;
    std::unique_ptr<FX> fx;

    template <typename... Extra>
    explicit KestRig(Extra... extra) {
        values.resize(storage->getPatch().parameter_list.size() + 1);
        fx = std::make_unique<FX>(storage.get(), slot, values.data(), extra...);
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        refresh();
    }

    Parameter& p(int i) { return slot->p[i]; }
    void refresh() {
        for (auto& q : slot->p) values[q.id] = q.value;
    }
    void set(int i, float v) {
        slot->p[i].value.f = v;
        refresh();
    }
    void setInt(int i, int v) {
        slot->p[i].value.i = v;
        refresh();
    }
    /** Whole blocks of the input (zero-padded to a multiple of 8); returns the output. */
    std::pair<std::vector<float>, std::vector<float>> run(std::vector<float> left, std::vector<float> right) {
        const size_t n = (std::max(left.size(), right.size()) + 7) / 8 * 8;
        left.resize(n, 0.f);
        right.resize(n, 0.f);
        for (size_t b = 0; b < n; b += 8) fx->process_ringout(&left[b], &right[b], true);
        return {left, right};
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
