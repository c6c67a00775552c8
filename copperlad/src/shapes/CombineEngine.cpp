#include "shapes/CombineEngine.hpp"

#include "common/Finite.hpp"
#include "common/TableIndex.hpp"
#include "shapes/Recipes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shapes {

using copperlad::clampFinite;
using copperlad::finiteOr;
using copperlad::finiteOr0;

const char* const kWaveNames[kWaveCount] = {
    "Sine",     "Triangle",       "Ramp up",       "Ramp down",           "Square",
    "Envelope", "Stepped random", "Smooth random", "Stepped random loop", "Smooth random loop",
    "Flat",     "Input"};

namespace {

constexpr double kRatioValues[kRatioCount] = {0.125, 0.25, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32};
constexpr const char* kRatioLabels[kRatioCount] = {"1/8", "1/4", "1/2", "x1",  "x2",  "x3",  "x4", "x5",
                                                   "x6",  "x7",  "x8",  "x12", "x16", "x24", "x32"};
constexpr const char* kParamNames[kWaveCount] = {"SKEW",  "SYMMETRY", "CURVE", "CURVE",   "WIDTH", "ATTACK",
                                                 "STEPS", "DENSITY",  "STEPS", "DENSITY", "",      "SLEW"};
constexpr const char* kAlgorithmNames[kAlgorithmCount] = {"MIX", "SCALE", "SCALE 2", "RING", "BEND", "MAX",
                                                          "MIN", "XFADE", "FOLD",    "S&H",  "GATE"};
constexpr const char* kAlgorithmFormulas[kAlgorithmCount] = {"A+B+C",
                                                             "(A scaled by B) + C",
                                                             "A scaled by B and C",
                                                             "(A*B)+C",
                                                             "(A bent by B) + C",
                                                             "max(A,B)+C",
                                                             "min(A,B)+C",
                                                             "(A,B) xfaded by C",
                                                             "fold(A+B)+C",
                                                             "(A sampled by B) + C",
                                                             "(A gated by B) + C"};

constexpr uint32_t kSteppedSalt = 1817727426u;
constexpr uint32_t kSmoothSalt = 4267734004u;
constexpr double kTwoTo32 = 4294967296.0;

/** A double reduced to 32 bits with wrap-around; a non-finite value counts as 0. */
uint32_t wrap32(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::fmod(std::trunc(v), kTwoTo32);
    if (v < 0.0) v += kTwoTo32;
    return v >= kTwoTo32 ? 0u : static_cast<uint32_t>(v);
}

uint32_t hash(uint32_t seed, double step, uint32_t salt) {
    return mixBits((wrap32(step) * 374761393u + 16068562u) ^ (seed * 668265261u) ^ salt);
}

double smoothStep(double f) {
    return f * f * (3.0 - 2.0 * f);
}

int steppedCount(double p) {
    if (p < 0.0) return 4;
    if (p > 1.0) return 16;
    return static_cast<int>(std::round(12.0 * p)) + 4;
}

int smoothLoopCount(double p) {
    if (p < 0.0) return 6;
    if (p > 1.0) return 16;
    return static_cast<int>(std::round(10.0 * p)) + 6;
}

double mirror(double x, bool reverse) {
    if (!std::isfinite(x)) return 0.0;
    if (!reverse) return x;
    const double fl = std::floor(x);
    return x != fl ? 2.0 * fl + 1.0 - x : x;
}

/** The modulation factor of a modulator value. */
double factor(double v, Wave wave) {
    if (wave == WAVE_ENVELOPE) return v;
    double s = 0.5 + 0.5 * v;
    return wave == WAVE_INPUT ? std::clamp(s, 0.0, 1.0) : s;
}

int64_t saturatedFloor(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::floor(std::clamp(v, -9e18, 9e18)));
}

int clampRatio(int32_t r) {
    return std::clamp<int32_t>(r, 0, kRatioCount - 1);
}

/** Every cycle has the same shape: no operator is slower than the main cycle or a free random. */
bool cyclesAlike(const CombineControls& c) {
    for (const OperatorControls& op : c.ops)
        if (ratioValue(op.ratio) < 1.0 || op.wave == WAVE_STEPPED_RANDOM || op.wave == WAVE_SMOOTH_RANDOM)
            return false;
    return true;
}

struct Combination {
    double a, b, c, rawC, bent, held;
};

double combine(const CombineControls& ctl, const Combination& v) {
    const double lvA = ctl.ops[0].level, lvC = ctl.ops[2].level;
    const Wave wB = ctl.ops[1].wave, wC = ctl.ops[2].wave;
    switch (ctl.algorithm) {
        case ALGO_MIX:
            return v.a + v.b + v.c;
        case ALGO_SCALE:
            return v.a * factor(v.b, wB) + v.c;
        case ALGO_SCALE2:
            return v.a * factor(v.b, wB) * factor(v.c, wC);
        case ALGO_RING:
            return v.a * v.b + v.c;
        case ALGO_BEND:
            return lvA * v.bent + v.c;
        case ALGO_MAX:
            return std::max(v.a, v.b) + v.c;
        case ALGO_MIN:
            return std::min(v.a, v.b) + v.c;
        case ALGO_XFADE: {
            double t = wC == WAVE_ENVELOPE ? v.c : lvC * (0.5 + 0.5 * v.rawC);
            if (wC == WAVE_INPUT) t = std::clamp(t, std::min(0.0, lvC), std::max(0.0, lvC));
            const double mix = t + 0.5 * (1.0 - lvC);
            return v.a + (v.b - v.a) * mix;
        }
        case ALGO_FOLD: {
            const double t = 0.25 + 0.25 * (v.a + v.b);
            const double f = t - std::floor(t);
            return (f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f) + v.c;
        }
        case ALGO_SAMPLE_HOLD:
            return lvA * v.held + v.c;
        case ALGO_GATE:
            return v.b >= 0.5 ? v.a + v.c : v.c;
    }
    return 0.0;
}

}  // namespace

double ratioValue(int index) {
    return kRatioValues[clampRatio(index)];
}
const char* ratioLabel(int index) {
    return kRatioLabels[clampRatio(index)];
}
const char* waveName(Wave wave) {
    return wave < kWaveCount ? kWaveNames[wave] : "";
}
const char* paramName(Wave wave) {
    return wave < kWaveCount ? kParamNames[wave] : "";
}
const char* algorithmName(Algorithm algorithm) {
    return algorithm < kAlgorithmCount ? kAlgorithmNames[algorithm] : "";
}
const char* algorithmFormula(Algorithm algorithm) {
    return algorithm < kAlgorithmCount ? kAlgorithmFormulas[algorithm] : "";
}

double randomSegments(Wave wave, double p) {
    p = clampFinite(p, 0.0, 1.0, 0.0);
    switch (wave) {
        case WAVE_STEPPED_RANDOM:
        case WAVE_STEPPED_LOOP:
            return std::round(12.0 * p) + 4.0;
        case WAVE_SMOOTH_RANDOM:
            return 6.0 + 10.0 * p;
        case WAVE_SMOOTH_LOOP:
            return std::round(10.0 * p) + 6.0;
        default:
            return 0.0;
    }
}

double paramForSegments(Wave wave, double n) {
    switch (wave) {
        case WAVE_STEPPED_RANDOM:
        case WAVE_STEPPED_LOOP:
            return std::clamp((n - 4.0) / 12.0, 0.0, 1.0);
        case WAVE_SMOOTH_RANDOM:
        case WAVE_SMOOTH_LOOP:
            return std::clamp((n - 6.0) / 10.0, 0.0, 1.0);
        default:
            return -1.0;
    }
}

double evalOperator(const OperatorControls& op, double position, int index) {
    const double X = finiteOr0(position);
    const double u = X - std::floor(X);
    const double p = op.param;
    const uint32_t ownSeed = static_cast<uint32_t>(65 + index);
    switch (op.wave) {
        case WAVE_SINE: {
            const double s = 0.05 + 0.9 * p;
            const double angle = u < s ? 0.5 * u / s : 0.5 + 0.5 * (u - s) / (1.0 - s);
            return std::sin(2.0 * std::numbers::pi * angle);
        }
        case WAVE_TRIANGLE: {
            const double s = 0.02 + 0.96 * p;
            return u < s ? 2.0 * u / s - 1.0 : 1.0 - 2.0 * (u - s) / (1.0 - s);
        }
        case WAVE_RAMP_UP:
        case WAVE_RAMP_DOWN: {
            const double k = std::exp((p - 0.5) * 2.772588722239781);
            const double r = std::pow(u, k);
            return op.wave == WAVE_RAMP_UP ? 2.0 * r - 1.0 : 1.0 - 2.0 * r;
        }
        case WAVE_SQUARE:
            return u < 0.02 + 0.96 * p ? 1.0 : -1.0;
        case WAVE_ENVELOPE: {
            const double s = 0.01 + 0.9 * p;
            if (u < s) {
                const double m = 1.0 - u / s;
                return 1.0 - m * m;
            }
            const double d = 1.0 - (u - s) / (1.0 - s);
            return d * d * d;
        }
        case WAVE_STEPPED_RANDOM: {
            const int n = steppedCount(p);
            return hash(ownSeed, std::floor(X * n), kSteppedSalt) * 0x1p-31 - 1.0;
        }
        case WAVE_SMOOTH_RANDOM: {
            const double d = p < 0.0 ? 6.0 : p > 1.0 ? 16.0 : 6.0 + 10.0 * p;
            const double m = X * d;
            const double i = std::floor(m);
            const double w = smoothStep(m - i);
            const double a = hash(ownSeed, i, kSmoothSalt) / kTwoTo32;
            const double b = hash(ownSeed, i + 1.0, kSmoothSalt) / kTwoTo32;
            return 2.0 * (a + (b - a) * w) - 1.0;
        }
        case WAVE_STEPPED_LOOP: {
            const int n = steppedCount(p);
            return hash(op.seed, std::floor(u * n), kSteppedSalt) * 0x1p-31 - 1.0;
        }
        case WAVE_SMOOTH_LOOP: {
            const int l = smoothLoopCount(p);
            const double r = std::isfinite(u) ? l * u : 0.0;
            const int i = copperlad::tableIndex(r, l - 1);
            const int j = (i + 1) % l;
            const double w = smoothStep(r - i);
            const double a = hash(op.seed, i, kSmoothSalt) / kTwoTo32;
            const double b = hash(op.seed, j, kSmoothSalt) / kTwoTo32;
            return 2.0 * (a + (b - a) * w) - 1.0;
        }
        case WAVE_FLAT:
            return 1.0;
        case WAVE_INPUT:
            return op.input * op.inputGain * 0.2;
    }
    return 0.0;
}

void CombineEngine::setSampleRate(double rate) {
    sampleRate = std::max(rate, 1.0);
    for (double& p : inputSlewParam) p = -1.0;
}

double CombineEngine::operatorPosition(const CombineControls& c, int k, double x) const {
    const OperatorControls& op = c.ops[k];
    return x * ratioValue(op.ratio) + op.phase + phaseShift[k];
}

double CombineEngine::formulaRaw(const CombineControls& c, double x) const {
    double raw[3];
    for (int k = 0; k < 3; ++k) raw[k] = finiteOr0(evalOperator(c.ops[k], operatorPosition(c, k, x), k));
    const OperatorControls &A = c.ops[0], &B = c.ops[1];
    Combination v{raw[0] * A.level, raw[1] * B.level, raw[2] * c.ops[2].level, raw[2], raw[0], 0.0};
    if (c.algorithm == ALGO_BEND && A.wave != WAVE_INPUT)
        v.bent = finiteOr0(evalOperator(A, operatorPosition(c, 0, x) + 0.5 * B.level * raw[1], 0));
    if (c.algorithm == ALGO_SAMPLE_HOLD) {
        if (A.wave == WAVE_INPUT) {
            v.held = raw[0];
        } else {
            const double start =
                (std::floor(operatorPosition(c, 1, x)) - (B.phase + phaseShift[1])) / ratioValue(B.ratio);
            v.held = finiteOr0(evalOperator(A, operatorPosition(c, 0, start), 0));
        }
    }
    return combine(c, v);
}

double CombineEngine::resultAt(const CombineControls& c, double position, bool reverse) const {
    return finiteOr0(formulaRaw(c, mirror(position, reverse)));
}

double CombineEngine::operatorAt(const CombineControls& c, int index, double position, bool reverse) const {
    const int k = std::clamp(index, 0, 2);
    return finiteOr0(evalOperator(c.ops[k], operatorPosition(c, k, mirror(position, reverse)), k));
}

double CombineEngine::inputValue(const CombineControls& c, int k) {
    const OperatorControls& op = c.ops[k];
    double target = op.input * 0.2 * finiteOr(op.inputGain, 1.0);
    target = finiteOr0(target);
    const double e = clampFinite(op.param, 0.0, 1.0, 0.0);
    if (inputSlewParam[k] < 0.0 || --inputSlewCountdown[k] <= 0) {
        inputSlewCountdown[k] = 32;
        if (e != inputSlewParam[k]) {
            if (e > 0.0) {
                const double tau = std::pow(1000.0, e);
                inputSlew[k].coefficient = copperlad::slewCoefficient(tau, sampleRate);
            } else {
                inputSlew[k].coefficient = 1.0;
            }
            inputSlewParam[k] = e;
        }
    }
    InputSlew& s = inputSlew[k];
    if (!inputStarted[k]) {
        s.value = target;
        inputStarted[k] = true;
    } else {
        s.step(target);
    }
    return s.value;
}

void CombineEngine::updateHold(const CombineControls& c, double x, const double raw[3]) {
    if (c.algorithm != ALGO_SAMPLE_HOLD) {
        holdActive = false;
        return;
    }
    const OperatorControls &A = c.ops[0], &B = c.ops[1];
    const bool fromGate = B.wave == WAVE_INPUT;
    auto sampleAt = [&](double at) {
        heldValue = A.wave == WAVE_INPUT ? raw[0] : finiteOr0(evalOperator(A, operatorPosition(c, 0, at), 0));
        holdActive = true;
        holdFromGate = fromGate;
    };
    if (fromGate) {
        const double gate = raw[1];
        if (!gateSeen) {
            gateSeen = true;
            gateHigh = gate > 0.0;
            if (!(holdActive && holdFromGate)) sampleAt(x);
        } else if (!gateHigh && gate > 0.05) {
            gateHigh = true;
            sampleAt(x);
        } else if (gateHigh && gate < -0.05) {
            gateHigh = false;
        }
        return;
    }
    gateSeen = false;
    if (holdActive && holdFromGate) holdActive = false;
    const double shift = B.phase + phaseShift[1];
    const int64_t cycle = saturatedFloor(x * ratioValue(B.ratio) + shift);
    if (!holdActive || cycle != holdCycle) {
        sampleAt((static_cast<double>(cycle) - shift) / ratioValue(B.ratio));
        holdCycle = cycle;
    }
}

bool CombineEngine::scanCurrent(const CombineControls& c, int64_t cycle) const {
    if (!scanValid && !scanning) return false;
    if (scanControls.algorithm != c.algorithm) return false;
    for (int k = 0; k < 3; ++k) {
        const OperatorControls &s = scanControls.ops[k], &o = c.ops[k];
        if (s.wave != o.wave || s.ratio != o.ratio || s.seed != o.seed) return false;
        if (!(std::abs(s.param - o.param) <= 0.02) || !(std::abs(s.phase - o.phase) <= 0.02) ||
            !(std::abs(s.level - o.level) <= 0.04))
            return false;
        if (scanShift[k] != phaseShift[k]) return false;
    }
    return cycle == scanCycle || cyclesAlike(c);
}

double CombineEngine::scanPoint(const CombineControls& c, int64_t cycle, int i) const {
    return std::abs(finiteOr0(formulaRaw(c, static_cast<double>(cycle) + i / 256.0)));
}

CombineOutput CombineEngine::process(const CombineControls& c, double position, bool reverse) {
    const double x = mirror(position, reverse);
    const double d = pendingPhaseSet ? mirror(pendingPhase, reverse) : x;
    pendingPhaseSet = false;

    for (int k = 0; k < 3; ++k) {
        const double r = ratioValue(c.ops[k].ratio);
        if (ratioKnown[k] && r != lastRatio[k]) phaseShift[k] += d * (lastRatio[k] - r);
        lastRatio[k] = r;
        ratioKnown[k] = true;
    }

    CombineOutput out;
    bool anyInput = false;
    for (int k = 0; k < 3; ++k) {
        const OperatorControls& op = c.ops[k];
        double v;
        if (op.wave == WAVE_INPUT) {
            v = inputValue(c, k);
            anyInput = true;
        } else {
            v = evalOperator(op, operatorPosition(c, k, x), k);
            inputStarted[k] = false;
        }
        out.raw[k] = finiteOr0(v);
        out.scaled[k] = finiteOr0(out.raw[k] * op.level);
    }

    const OperatorControls& A = c.ops[0];
    double bent = out.raw[0];
    if (c.algorithm == ALGO_BEND && A.wave != WAVE_INPUT)
        bent = finiteOr0(evalOperator(A, operatorPosition(c, 0, x) + out.raw[1] * c.ops[1].level * 0.5, 0));
    updateHold(c, x, out.raw);
    out.value = finiteOr0(
        combine(c, Combination{out.scaled[0], out.scaled[1], out.scaled[2], out.raw[2], bent, heldValue}));

    cyclePeak = std::max(cyclePeak, std::abs(out.value));
    if (anyInput) {
        scanValid = scanning = false;
        peak = std::max(cyclePeak, lastCyclePeak);
        return out;
    }

    const int64_t n = saturatedFloor(x);
    auto snapshot = [&] {
        scanControls = c;
        for (int k = 0; k < 3; ++k) scanShift[k] = phaseShift[k];
        scanCycle = n;
    };
    double scanned;
    if (scanStepsPerCall <= 0) {
        if (scanCurrent(c, n) || (scanValid && scanCycle == n && scanAge <= 63)) {
            scanAge = std::min(scanAge + 1, 64);
        } else {
            double most = 0.0;
            for (int i = 0; i < 256; ++i) most = std::max(most, scanPoint(c, n, i));
            snapshot();
            scanPeak = most;
            scanValid = true;
            scanAge = 0;
        }
        scanned = scanPeak;
    } else {
        if (!scanning && !scanCurrent(c, n)) {
            scanning = true;
            scanPos = 0;
            scanMax = 0.0;
            snapshot();
        } else if (scanning && scanCycle != n && !cyclesAlike(c)) {
            scanPos = 0;
            scanMax = 0.0;
            snapshot();
        }
        if (scanning) {
            for (int i = 0; i < scanStepsPerCall && scanPos < 256; ++i)
                scanMax = std::max(scanMax, scanPoint(scanControls, scanCycle, scanPos++));
            if (scanPos >= 256) {
                scanPeak = scanMax;
                scanValid = true;
                scanning = false;
                scanAge = 0;
            }
        }
        scanned = scanning ? std::max(scanValid ? scanPeak : 0.0, scanMax) : (scanValid ? scanPeak : 0.0);
    }
    peak = std::max(scanned, std::abs(out.value));
    return out;
}

void CombineEngine::cycleWrapped() {
    lastCyclePeak = cyclePeak;
    cyclePeak = 0.0;
}

void CombineEngine::realign() {
    for (int k = 0; k < 3; ++k) {
        ratioKnown[k] = false;
        phaseShift[k] = 0.0;
    }
    holdActive = false;
}

void CombineEngine::reset() {
    realign();
    peak = 1.0;
    gateSeen = scanValid = scanning = false;
    scanAge = 0;
    cyclePeak = lastCyclePeak = 0.0;
}

}  // namespace shapes
