#pragma once
// An effect on slot 0 of a fresh storage at 48 kHz, set up as the FX modules do (init, control types,
// defaults) with the value array refreshed from the slot before every block.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "dsp/effects/Effect.h"

namespace effecttest {

struct EffectRig {
    std::unique_ptr<BrevoStorage> storage{std::make_unique<BrevoStorage>(brevotest::testConfig())};
    FxStorage* slot{&storage->getPatch().fx_slots[0]};
    std::vector<pdata> values;
    std::unique_ptr<Effect> fx;
    std::string setupOutput;  // what set-up printed

    explicit EffectRig(int type, bool setUp = true) {
        values.resize(storage->getPatch().parameter_list.size() + 1);
        slot->type.value.i = type;
        fx.reset(spawn_effect(type, storage.get(), slot, values.data()));
        if (!setUp) return;
        testing::internal::CaptureStdout();
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        setupOutput = testing::internal::GetCapturedStdout();
        refresh();
    }

    template <typename T>
    T& as() {
        return *dynamic_cast<T*>(fx.get());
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
    /** The tempo as the storage holds it: ratio tempo / 120 and its inverse. */
    void setTempo(float bpm) {
        storage->tempoSyncRatio = bpm / 120.f;
        storage->tempoSyncRatioInv = 120.f / bpm;
    }

    /** Runs whole blocks of the given input (a multiple of 8 samples, zero-padded); returns the output. */
    std::pair<std::vector<float>, std::vector<float>> run(std::vector<float> left, std::vector<float> right) {
        const size_t n = (std::max(left.size(), right.size()) + 7) / 8 * 8;
        left.resize(n, 0.f);
        right.resize(n, 0.f);
        for (size_t b = 0; b < n; b += 8) fx->process_ringout(&left[b], &right[b], true);
        return {left, right};
    }
    /** An impulse in both channels followed by silence. */
    std::pair<std::vector<float>, std::vector<float>> impulse(size_t samples, float level = 1.f) {
        std::vector<float> l(samples, 0.f), r(samples, 0.f);
        l[0] = r[0] = level;
        return run(l, r);
    }
};

/** Index of the sample of largest magnitude from `from` on. */
inline size_t peakIndex(const std::vector<float>& x, size_t from = 0) {
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

inline float peakLevel(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    float m = 0.f;
    for (size_t i = from; i < std::min(to, x.size()); ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

/** The gain g that best maps b's side (L - R) onto a's from sample `from` on (least squares), with the
 * largest difference of their mids (L + R) over that stretch, relative to a's largest side. */
struct SideGain {
    double gain;
    double midError;
};
inline SideGain sideGain(const std::pair<std::vector<float>, std::vector<float>>& a,
                         const std::pair<std::vector<float>, std::vector<float>>& b, size_t from) {
    double ab = 0.0, bb = 0.0, mid = 0.0, side = 0.0;
    for (size_t i = from; i < a.first.size(); ++i) {
        const double sa = double(a.first[i]) - a.second[i], sb = double(b.first[i]) - b.second[i];
        ab += sa * sb;
        bb += sb * sb;
        side = std::max(side, std::fabs(sa));
        mid =
            std::max(mid, std::fabs((double(a.first[i]) + a.second[i]) - (double(b.first[i]) + b.second[i])));
    }
    return {ab / bb, mid / side};
}

/** Width in decibels, on both sides of its knob's range: from sample `from` on, +-40 dB scales the
 * side by 10^(dB/20) against 0 dB and leaves the mid as it is. `run(dB)` plays the effect at that
 * width and returns both outputs. */
template <class Run>
void expectWidthScalesTheSide(Run run, size_t from) {
    const auto atZero = run(0.f);
    for (float dB : {40.f, -40.f}) {
        const double expected = std::pow(10.0, dB / 20.0);
        const auto side = sideGain(run(dB), atZero, from);
        EXPECT_NEAR(side.gain, expected, 1e-3 * expected) << dB;
        EXPECT_LT(side.midError, 1e-4) << dB;
    }
}

/** The gain g that best maps b onto a from sample `from` on (least squares), with the largest
 * difference of a and g b over that stretch, relative to a's peak. */
struct Fit {
    double gain;
    double residual;
};
inline Fit fit(const std::vector<float>& a, const std::vector<float>& b, size_t from) {
    double ab = 0.0, bb = 0.0, peak = 0.0;
    for (size_t i = from; i < a.size(); ++i) {
        ab += double(a[i]) * b[i];
        bb += double(b[i]) * b[i];
        peak = std::max(peak, std::fabs(double(a[i])));
    }
    const double g = ab / bb;
    double worst = 0.0;
    for (size_t i = from; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - g * b[i]));
    return {g, worst / peak};
}

/** The largest difference of y and the line a x + b z from sample `from` on, relative to y's peak. */
inline double lineError(const std::vector<float>& y, double a, const std::vector<float>& x, double b,
                        const std::vector<float>& z, size_t from) {
    double peak = 0.0, worst = 0.0;
    for (size_t i = from; i < y.size(); ++i) {
        peak = std::max(peak, std::fabs(double(y[i])));
        worst = std::max(worst, std::fabs(y[i] - (a * x[i] + b * z[i])));
    }
    return worst / peak;
}

}  // namespace effecttest
