#include "filters/DurrakCore.hpp"

#include "filters/DurrakLanes.hpp"

#include <cmath>

namespace durrak {

const std::array<float, 9> kDecim9Taps = {-0.0042816f, -0.0436724f, 0.018251f,   0.2921273f, 0.4751513f,
                                          0.2921273f,  0.018251f,   -0.0436724f, -0.0042816f};
const std::array<float, 13> kDecim13Taps = {0.0078065f,  0.051065f,  -0.0089609f, -0.095292f, 0.0096953f,
                                            0.3019243f,  0.4675237f, 0.3019243f,  0.0096953f, -0.095292f,
                                            -0.0089609f, 0.051065f,  0.0078065f};

namespace {

constexpr float kInvNegativeRail = 1.0752689f;  // 1 / 0.93

float guarded(float p) {
    return p < -0.95f ? 0.05f : 1.f + p;
}

}  // namespace

float saturate(float x) {
    if (x > 3.f) return 1.f + 0.05f * (x - 3.f);
    if (x >= 0.f) return T(x);
    if (x >= -2.79f) return 0.93f * T(kInvNegativeRail * x);
    return -0.93f + 0.05f * (x + 2.79f);
}

float secantGain(float x) {
    if (x > 3.f) return (1.f + 0.05f * (x - 3.f)) / x;
    if (x >= 0.f) return (x * x + 27.f) / (9.f * x * x + 27.f);
    if (x >= -2.79f) {
        const float t = kInvNegativeRail * x;
        return (t * t + 27.f) / (9.f * t * t + 27.f);
    }
    return (-0.93f + 0.05f * (x + 2.79f)) / x;
}

float limitState(float s) {
    const float a = std::fabs(s);
    if (a <= 3.4f) return s;
    const float e = (a - 3.4f) * 1.666667f;
    const float y = 3.4f + 0.5999999f * e / (e + 1.f);
    return s < 0.f ? -y : y;
}

void DurrakFilter::updateStates(float b, float l, float u) {
    float nb = 2.f * b - band;
    float nl = 2.f * l - low;
    if (leak > 0.f) {
        // The states drain as the input grows, fully from 8 V on.
        const float au = std::fabs(u);
        const float f = au <= 8.f ? 1.f - leak * 0.125f * au : 1.f - leak;
        nb *= f;
        nl *= f;
    }
    band = limitState(nb);
    low = limitState(nl);
}

Outputs3 DurrakFilter::processG(float xi, float g, float res) {
    const float z1 = band, z2 = low;
    const float g1 = g * gainBand, g2 = g * gainLow;
    const float u = 1.2f * xi + bias;
    const float a0 = z2 + u;

    const float h = a0 + res * z1;
    const float a = g1 * secantGain(h);
    const float k = res + g2 * secantGain(z1);
    const float y1 = (z1 - a * a0) / guarded(k * a);

    const float h2 = a0 + k * y1;
    const float a2 = g1 * secantGain(h2);
    const float sy = secantGain(y1);
    const float k2 = res + g2 * sy;
    const float b = (z1 - a2 * a0) / guarded(k2 * a2);
    const float l = z2 + g2 * sy * b;
    const float q = l + u + res * b;

    updateStates(b, l, u);
    return {l, b, -saturate(q)};
}

Outputs3 DurrakFilter::processNew(float xi, float g, float res) {
    const float z1 = band, z2 = low;
    const float g1 = g * gainBand, g2 = g * gainLow;
    const float u = 1.2f * xi + bias;
    const float a0 = z2 + u;
    const float sz1 = secantGain(z1);

    const float r1 = res + 8.f * limit;
    const float h = a0 + r1 * z1;
    const float a = g1 * secantGain(h);
    const float k = r1 + g2 * sz1;
    const float y1 = (z1 - a * a0) / guarded(k * a);

    const float ay = std::fabs(y1);
    limit = ay > 0.5f ? 1.f - 0.5f / ay : 0.f;
    const float r2 = res + 8.f * limit;

    const float kc = r2 + g2 * sz1;
    const float h2 = a0 + kc * y1;
    const float s2 = secantGain(h2);
    const float a2 = g1 * s2;
    const float sy = secantGain(y1);
    const float k2 = r2 + g2 * sy;
    const float b = (z1 - a2 * a0) / guarded(k2 * a2);
    const float l = z2 + g2 * sy * b;
    const float q = l + u + r2 * b;

    updateStates(b, l, u);
    return {l, b, -s2 * q};
}

void Side::releaseRings() {
    if (ringsHeldBy) ringsHeldBy->release();
}

void Side::clearState() {
    releaseRings();
    limit = band = low = 0.f;
    lastIn = dcState = 0.f;
    rings13.clear();
    rings9.clear();
    ampLevel = ampTarget;
    ampActive = ampTarget != 1.f;
}

template <bool New>
float processSide(Side& side, int oversample, float in, float g, float res, float drive, float outGain,
                  float finalGain, const TapMix& mix) {
    std::array<float, 4> xs;
    const int n = interpolateSide(side, oversample, in, drive, xs);
    std::array<Outputs3, 4> o;
    for (int i = 0; i < n; ++i) o[i] = New ? side.processNew(xs[i], g, res) : side.processG(xs[i], g, res);
    return finishSide<New>(side, oversample, o, outGain, finalGain, mix);
}

int interpolateSide(Side& side, int oversample, float in, float drive, std::array<float, 4>& xs) {
    const float x = in * drive;
    const bool four = oversample == 4;
    const int n = four ? 4 : 2;
    const float step = (x - side.lastIn) * (four ? 0.25f : 0.5f);
    for (int i = 1; i <= n; ++i) xs[i - 1] = side.lastIn + static_cast<float>(i) * step;
    side.lastIn = x;
    return n;
}

Outputs3 decimateSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, unsigned used) {
    constexpr float Outputs3::*kParts[3] = {&Outputs3::low, &Outputs3::band, &Outputs3::high};
    constexpr unsigned kUsed[3] = {kLowOutput, kBandOutput, kHighOutput};
    auto push = [](auto& rings, const Outputs3& o) { rings.push(o.low, o.band, o.high); };
    side.releaseRings();
    // Each sum takes its newest samples as they were computed, not read back from the rings just
    // written (which would wait for the stores).
    std::array<std::array<float, 2>, 3> fresh13;  // per output, newest first
    if (oversample != 4) {
        push(side.rings13, outputs[0]);
        push(side.rings13, outputs[1]);
        for (int m = 0; m < 3; ++m) fresh13[m] = {outputs[1].*kParts[m], outputs[0].*kParts[m]};
    } else {
        // The 9-tap decimators feed the 13-tap ones every second step.
        std::array<float, 3> first, second;
        push(side.rings9, outputs[0]);
        push(side.rings9, outputs[1]);
        for (int m = 0; m < 3; ++m) {
            const float fresh[2] = {outputs[1].*kParts[m], outputs[0].*kParts[m]};
            first[m] = side.rings9.evaluate(m, kDecim9Taps, fresh, 2);
        }
        push(side.rings9, outputs[2]);
        push(side.rings9, outputs[3]);
        for (int m = 0; m < 3; ++m) {
            const float fresh[4] = {outputs[3].*kParts[m], outputs[2].*kParts[m], outputs[1].*kParts[m],
                                    outputs[0].*kParts[m]};
            second[m] = side.rings9.evaluate(m, kDecim9Taps, fresh, 4);
        }
        side.rings13.push(first[0], first[1], first[2]);
        side.rings13.push(second[0], second[1], second[2]);
        for (int m = 0; m < 3; ++m) fresh13[m] = {second[m], first[m]};
    }
    Outputs3 r{0.f, 0.f, 0.f};
    for (int m = 0; m < 3; ++m)
        if (used & kUsed[m]) r.*kParts[m] = side.rings13.evaluate(m, kDecim13Taps, fresh13[m].data(), 2);
    return r;
}

template <bool New>
float finishSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, float outGain,
                 float finalGain, const TapMix& mix) {
    return shapeSide<New>(side, decimateSide(side, oversample, outputs, mixOutputs<New>(mix)), outGain,
                          finalGain, mix);
}

template <bool New>
float shapeSide(Side& side, const Outputs3& decimated, float outGain, float finalGain, const TapMix& mix) {
    const float t = tapMixValue<New>(mix, decimated.low, decimated.band, decimated.high);

    // The filter's low output is inverted; the inverted one-pole highpass restores the polarity.
    const float v = side.dcState + outGain * t;
    side.dcState = side.dcState - side.dcCoef * v;
    float y = -v;

    if (side.ampActive) {
        bool scale = true;
        if (side.ampTarget == 1.f) {
            float delta = (side.ampLevel - 1.f) * side.ampCoef;
            if (delta < 1e-06f) delta = 1e-06f;
            side.ampLevel -= delta;
            if (side.ampLevel <= 1.f) {
                side.ampLevel = 1.f;
                side.ampActive = false;
                scale = false;
            }
        } else {
            side.ampLevel += (side.ampTarget - side.ampLevel) * side.ampCoef;
        }
        if (scale) {
            y *= side.ampLevel;
            float m = (side.ampLevel - 1.f) * side.ampSat;
            m = m < 0.f ? 0.f : (m > 1.f ? 1.f : m);
            const float sat = y < -72.f ? -24.f : (y > 72.f ? 24.f : 24.f * T(y * 0.041666668f));
            y += m * (sat - y);
        }
    }

    if constexpr (New) {
        (void)finalGain;
        if (y < -30.f) return -10.f;
        if (y > 30.f) return 10.f;
        return 10.f * T(y * 0.1f);
    } else {
        y *= finalGain;
        if (y < -27.f) return -9.f;
        if (y > 27.f) return 9.f;
        return 9.f * T(y * 0.11111111f);
    }
}

template float finishSide<true>(Side&, int, const std::array<Outputs3, 4>&, float, float, const TapMix&);
template float shapeSide<true>(Side&, const Outputs3&, float, float, const TapMix&);
template float shapeSide<false>(Side&, const Outputs3&, float, float, const TapMix&);
template float finishSide<false>(Side&, int, const std::array<Outputs3, 4>&, float, float, const TapMix&);
template float processSide<true>(Side&, int, float, float, float, float, float, float, const TapMix&);
template float processSide<false>(Side&, int, float, float, float, float, float, float, const TapMix&);

}  // namespace durrak
