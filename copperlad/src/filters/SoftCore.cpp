#include "filters/SoftCore.hpp"

#include "filters/LaneOps.hpp"
#include "filters/Saturation.hpp"
#include "filters/SoftCoreSteps.hpp"

#include <algorithm>
#include <cmath>

namespace kq31 {

using copperlad::sigmoid;
using copperlad::sigmoidSlope;

namespace {

// The inverse used wherever a level or gain falls to its 0.001 floor.
constexpr float kFloorInverse = 999.99994f;

float limitedCurve(const float* c, float x) {
    float knee = std::clamp(c[1], 0.001f, 0.999f);
    if (x <= knee) return c[0] + (c[2] - c[0]) * x / knee;
    return c[2] + (c[3] - c[2]) * (x - knee) / (1.f - knee);
}

float freeCurve(const float* c, float x) {
    float k1 = std::clamp(c[1], 0.001f, 0.998f);
    float k2 = std::min(std::max(c[3], k1 + 0.001f), 0.999f);
    if (x <= k1) return c[0] + (c[2] - c[0]) * x / k1;
    if (x <= k2) return c[2] + (c[4] - c[2]) * (x - k1) / (k2 - k1);
    return c[4] + (c[5] - c[4]) * (x - k2) / (1.f - k2);
}

}  // namespace

void SoftCore::updateCoefs() {
    // A holder keeps the DC blocker's and the shelf's coefficients in lanes.
    releaseLanes();
    const Voicing& p = voicing;
    const int32_t os = p.oversampling;
    activeOversampling_ = (os == 1 || os == 4 || os == 8) ? os : 2;
    tuneRatio_ = std::exp2((limitResonance ? p.tuneCentsLimited : p.tuneCentsFree) * 0.00083333335f);

    float e;
    if (!korg35)
        e = limitResonance ? p.satLevel : p.satLevel * std::max(p.otaFreeLevelScale, 0.001f);
    else if (limitResonance)
        e = p.satLevel * std::max(p.korgLevelScale, 0.001f);
    else
        e = p.satLevel * std::max(p.korgFreeLevelScale, 0.001f) * std::max(p.korgLevelScale, 0.001f);
    satGain_ = e < 0.001f ? kFloorInverse : 1.f / e;
    asym_ = std::clamp(p.satAsym, -1.f, 1.f);
    quartic_ = std::max(p.satQuartic, 0.f);
    if (p.outLevel < 0.001f) {
        outLevel_ = 0.001f;
        outLevelInv_ = kFloorInverse;
    } else {
        outLevel_ = p.outLevel;
        outLevelInv_ = 1.f / p.outLevel;
    }

    float s = limitResonance ? 1.f : std::max(p.korgFreeRangeScale, 0.001f);
    float range = std::max(s * p.korgRange, 0.001f);
    korgThreshold_ = std::clamp(p.korgKneeFraction, 0.f, 0.95f) * range;
    korgSpan_ = range - korgThreshold_;
    korgSpanInv_ = 1.f / korgSpan_;
    korgGain_ = s * p.korgInputGain;
    if (korgGain_ < 0.001f) {
        korgGain_ = 0.001f;
        korgGainInv_ = kFloorInverse;
    } else {
        korgGainInv_ = 1.f / korgGain_;
    }
    korgBias_ = std::clamp(p.korgBias, -0.95f, 0.95f);
    korgBiasSigmoid_ = sigmoid(korgBias_);
    korgSlopeInv_ = 1.f / sigmoidSlope(korgBias_);

    deriveDrive();

    const double rate = sampleRate;
    dcCoefs_.r = static_cast<float>(1.0 - 18.84955592153876 / rate);  // a 3 Hz corner

    // Low shelf, Q = 1/sqrt(2).
    const double a = std::pow(10.0, p.shelfGainDb / 40.0);
    const double sqrtA = std::pow(10.0, p.shelfGainDb / 80.0);
    const double f0 = std::min(static_cast<double>(p.shelfFreq), 0.45 * rate);
    const double w = 2.0 * M_PI * f0 / rate;
    const double cw = std::cos(w);
    const double beta = std::sqrt(2.0) * sqrtA * std::sin(w);
    const double a0 = (a + 1.0) + (a - 1.0) * cw + beta;
    dcCoefs_.b0 = static_cast<float>(a * ((a + 1.0) - (a - 1.0) * cw + beta) / a0);
    dcCoefs_.b1 = static_cast<float>(2.0 * a * ((a - 1.0) - (a + 1.0) * cw) / a0);
    dcCoefs_.b2 = static_cast<float>(a * ((a + 1.0) - (a - 1.0) * cw - beta) / a0);
    dcCoefs_.a1 = static_cast<float>(-2.0 * ((a - 1.0) + (a + 1.0) * cw) / a0);
    dcCoefs_.a2 = static_cast<float>(((a + 1.0) + (a - 1.0) * cw - beta) / a0);
}

void SoftCore::deriveDrive() {
    driveActive_ = drive_ > 1.f;
    if (!driveActive_) return;
    driveGain_ = drive_ > 8.f ? 64.f : drive_ * drive_;
    // The clip level falls from 8 times just above drive 1 to its plain level at 1.5.
    const float m = drive_ > 1.5f ? 1.f : 7.f * (3.f - 2.f * drive_) * (3.f - 2.f * drive_) + 1.f;
    driveClip_ = std::max(voicing.driveClipLevel, 0.0001f) * m;
}

Coefs SoftCore::mapCoefs(float fLp, float fHp, float rLp, float rHp) const {
    const Voicing& p = voicing;
    const float rate = activeOversampling_ * sampleRate;
    float kLp, kHp;
    if (limitResonance) {
        kLp = limitedCurve(p.limitedCurve, std::clamp(rLp * p.resScaleLimited, 0.f, 1.f));
        float falloff = 0.f;
        if (p.resFalloffFreq > 0.f) {
            falloff = std::pow(fLp / p.resFalloffFreq, p.resFalloffPower);
            kLp = p.resFalloffFloor + (kLp - p.resFalloffFloor) / (1.f + falloff);
        }
        if (kLp < 2.f)
            fLp *= std::exp2((2.f - kLp) * (p.shiftCents + p.shiftCentsHigh * falloff / (1.f + falloff)) /
                             1200.f);
        if (p.cutoffCapFreq > 0.f) {
            float n = p.cutoffCapPower < 0.5f ? 0.5f : p.cutoffCapPower;
            fLp *= std::pow(1.f + std::pow(fLp / p.cutoffCapFreq, n), -1.f / n);
        }
        kHp = limitedCurve(p.limitedCurve,
                           std::clamp(p.resScaleLimited * std::min(p.hpResScale * rHp, 1.f), 0.f, 1.f));
    } else {
        const float* curve = korg35 ? p.korgFreeCurve : p.otaFreeCurve;
        kLp = freeCurve(curve, rLp);
        kHp = freeCurve(curve, rHp);
        if (kLp < 2.f) {
            fLp *= std::exp2((2.f - kLp) * p.shiftCents / 1200.f);
        } else {
            float fn = std::min(fLp / rate, 0.2f);
            float shift = korg35 ? p.korgOscShift : p.otaOscShift;
            fLp *= std::exp2((kLp - 2.f) * shift * std::pow(fn, 2.5f) / 1200.f);
        }
    }
    const float top = 0.498f * rate;
    const float pi = static_cast<float>(M_PI);
    Coefs c;
    c.gLp = std::tan(pi * std::clamp(fLp * tuneRatio_, 1.f, top) / rate);
    c.gHp = std::tan(pi * std::clamp(fHp * tuneRatio_, 1.f, top) / rate);
    c.kLp = kLp;
    c.kHp = kHp;
    return c;
}

float SoftCore::driveClipper(float x) {
    const float last = lastInput_;
    lastInput_ = x;
    return driveActive_ ? steps::clip(x, last, driveGain_, driveClip_) : x;
}

float SoftCore::stage(float x, float gHp, float kHp, float gLp, float kLp) {
    releaseLanes();
    kHp = steps::resonanceOf(kHp);
    kLp = steps::resonanceOf(kLp);
    steps::Stages<steps::OneShape, Section> st{
        {*this}, hp_, lp_, gHp, gLp, kHp, kLp, steps::solveOf(gHp, kHp), steps::solveOf(gLp, kLp)};
    const float y = steps::step(st, x, korg35 != 0, clipInside != 0);
    hp_ = st.hp;
    lp_ = st.lp;
    return y;
}

float SoftCore::process(float x, float gHp, float kHp, float gLp, float kLp) {
    std::array<float, 8> xs;
    const int n = upsample(x, xs);
    std::array<float, 8> ys;
    for (int i = 0; i < n; ++i) ys[i] = stage(xs[i], gHp, kHp, gLp, kLp);
    return downsample(ys);
}

float SoftCore::conditionInput(float x) {
    x = driveClipper(x);
    return dither ? steps::dither(x, ditherSign_, true) : x;
}

int SoftCore::upsample(float x, std::array<float, 8>& xs) {
    releaseLanes();
    x = conditionInput(x);
    const int n = activeOversampling_;
    if (n == 1) {
        xs[0] = x;
        return 1;
    }
    // Inner 2x stages nested inside the outer one: none at 2x, one at 4x, two at 8x. Each stage
    // doubles the samples of the one before, in time order.
    outerUp_.process(copperlad::kOuterKernel, kOuterUpCentre, x, xs[0], xs[1]);
    const int innerStages = n == 8 ? 2 : (n == 4 ? 1 : 0);
    int count = 2;
    for (int level = 0; level < innerStages; ++level) {
        std::array<float, 8> next;
        for (int i = 0; i < count; ++i)
            innerUp_[level].process(copperlad::kInnerKernel, kInnerUpCentre, xs[i], next[2 * i],
                                    next[2 * i + 1]);
        count *= 2;
        xs = next;
    }
    return count;
}

float SoftCore::downsample(const std::array<float, 8>& ys) {
    releaseLanes();
    float y;
    const int n = activeOversampling_;
    if (n == 1) {
        y = ys[0];
    } else {
        const int innerStages = n == 8 ? 2 : (n == 4 ? 1 : 0);
        std::array<float, 8> v = ys;
        int count = n;
        for (int level = innerStages - 1; level >= 0; --level) {
            count /= 2;
            for (int i = 0; i < count; ++i)
                v[i] = innerDown_[level].process(copperlad::kInnerKernel, v[2 * i], v[2 * i + 1]);
        }
        y = outerDown_.process(copperlad::kOuterKernel, v[0], v[1]);
    }
    return dcAndShelf(y);
}

float SoftCore::dcAndShelf(float y) {
    return steps::dcAndShelf(y, dc_, dcCoefs_);
}

__m128 SoftCore::conditionHeld(LaneOversampling& held, SoftCore* const* four, const float* x) {
    using namespace lanes;
    const V in = _mm_loadu_ps(x);
    const V last = held.lastInput_;
    held.lastInput_ = in;
    held.finiteKnown_ = false;
    V y = in;
    const bool anyDrive =
        four[0]->driveActive_ | four[1]->driveActive_ | four[2]->driveActive_ | four[3]->driveActive_;
    if (anyDrive) {
        const V gain =
            _mm_setr_ps(four[0]->driveGain_, four[1]->driveGain_, four[2]->driveGain_, four[3]->driveGain_);
        const V c =
            _mm_setr_ps(four[0]->driveClip_, four[1]->driveClip_, four[2]->driveClip_, four[3]->driveClip_);
        const V clipped = steps::clip(in, last, gain, c);
        const bool allDrive =
            four[0]->driveActive_ & four[1]->driveActive_ & four[2]->driveActive_ & four[3]->driveActive_;
        // A lane whose core does not drive passes its input (the lane's clip is of no use there).
        y = allDrive ? clipped
                     : select(_mm_castsi128_ps(_mm_setr_epi32(
                                  -int32_t(four[0]->driveActive_), -int32_t(four[1]->driveActive_),
                                  -int32_t(four[2]->driveActive_), -int32_t(four[3]->driveActive_))),
                              clipped, in);
    }
    if (!held.anyDither_) return y;
    // The dither each core adds after its clipper.
    return steps::dither(y, held.ditherSign_, held.ditherOn_);
}

// The lane steps around the held histories sit beside conditionInput and dcAndShelf, which they
// do for every core.
int SoftCore::upsampleHeld(LaneOversampling& held, const std::array<SoftCore*, 4>& cores,
                           const std::array<float, 4>& x, LaneSamples& xs, int distinct) {
    return upsampleHeldGroups<1>(&held, cores.data(), x.data(), &xs, distinct);
}

void SoftCore::downsampleHeld(LaneOversampling& held, const std::array<SoftCore*, 4>& cores,
                              const LaneSamples& ys, std::array<float, 4>& out, int distinct) {
    downsampleHeldGroups<1>(&held, cores.data(), &ys, out.data(), distinct);
}

template <int G>
int SoftCore::upsampleHeldGroups(LaneOversampling* held, SoftCore* const* cores, const float* x,
                                 LaneSamples* xs, int distinct) {
    (void)distinct;  // a lane repeating a core holds its states and takes its input: the same bits
    std::array<LaneOversampling*, G> holders;
    __m128 in[G];
    for (int g = 0; g < G; ++g) {
        SoftCore* const* four = cores + 4 * g;
        holders[g] = &held[g];
        held[g].hold({four[0], four[1], four[2], four[3]});
        in[g] = conditionHeld(held[g], four, x + 4 * g);
    }
    return LaneOversampling::upsample<G>(holders.data(), cores[0]->activeOversampling_, in, xs);
}

template <int G>
void SoftCore::downsampleHeldGroups(LaneOversampling* held, SoftCore* const* cores, const LaneSamples* ys,
                                    float* out, int distinct) {
    std::array<LaneOversampling*, G> holders;
    for (int g = 0; g < G; ++g) {
        SoftCore* const* four = cores + 4 * g;
        holders[g] = &held[g];
        held[g].hold({four[0], four[1], four[2], four[3]});
    }
    __m128 y[G];
    LaneOversampling::downsample<G>(holders.data(), cores[0]->activeOversampling_, ys, y);
    for (int g = 0; g < G; ++g) {
        const __m128 shelved = held[g].dcAndShelf(y[g]);
        if (distinct == 4) {
            _mm_storeu_ps(out + 4 * g, shelved);
            continue;
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, shelved);
        for (int i = 0; i < distinct; ++i) out[4 * g + i] = lanes[i];
    }
}

template int SoftCore::upsampleHeldGroups<1>(LaneOversampling*, SoftCore* const*, const float*, LaneSamples*,
                                             int);
template int SoftCore::upsampleHeldGroups<2>(LaneOversampling*, SoftCore* const*, const float*, LaneSamples*,
                                             int);
template void SoftCore::downsampleHeldGroups<1>(LaneOversampling*, SoftCore* const*, const LaneSamples*,
                                                float*, int);
template void SoftCore::downsampleHeldGroups<2>(LaneOversampling*, SoftCore* const*, const LaneSamples*,
                                                float*, int);

void SoftCore::clear() {
    releaseLanes();
    hp_ = {};
    lp_ = {};
    dc_ = {0.f, 0.f, 0.f, 0.f};
    lastInput_ = 0.f;
    ditherSign_ = 1.f;
    clearOversampling();
}

void SoftCore::clearOversampling() {
    releaseLanes();
    outerUp_.clear();
    outerDown_.clear();
    for (auto& u : innerUp_) u.clear();
    for (auto& d : innerDown_) d.clear();
}

void SoftCore::flushDenormals() {
    if (heldBy_) return heldBy_->flushDenormals(*this);
    float* states[] = {&hp_.s1, &hp_.s2, &hp_.v,  &lp_.s1, &lp_.s2,
                       &lp_.v,  &dc_.x1, &dc_.y1, &dc_.z1, &dc_.z2};
    flushStates(states, 10, limitResonance != 0);
}

void SoftCore::flushStates(float* const* states, int n, bool limited) {
    const std::span<float* const> all(states, static_cast<size_t>(n));
    if (limited) {
        float largest = 0.f;
        for (float* s : all) largest = std::max(largest, std::fabs(*s));
        if (largest < 0.000000001f) {
            for (float* s : all) *s = 0.f;
            return;
        }
    }
    for (float* s : all)
        if (std::fabs(*s) < 1e-20f) *s = 0.f;
}

bool SoftCore::stateFinite() const {
    if (heldBy_) return heldBy_->finite(heldLane_);
    return steps::allFinite(hp_.s1, hp_.s2, hp_.v, lp_.s1, lp_.s2, lp_.v, lastInput_, dc_.x1, dc_.y1, dc_.z1,
                            dc_.z2);
}

}  // namespace kq31
