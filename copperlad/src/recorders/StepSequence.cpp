#include "recorders/StepSequence.hpp"

#include "common/Finite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace recorders {

using copperlad::clampVolts;

const std::array<Scale, 16> kScales = {{
    {"Off", 0x000},
    {"Chromatic", 0xFFF},
    {"Major", 0xAB5},
    {"Natural minor", 0x5AD},
    {"Dorian", 0x6AD},
    {"Phrygian", 0x5AB},
    {"Lydian", 0xAD5},
    {"Mixolydian", 0x6B5},
    {"Locrian", 0x56B},
    {"Harmonic minor", 0x9AD},
    {"Melodic minor", 0xAAD},
    {"Major pentatonic", 0x295},
    {"Minor pentatonic", 0x4A9},
    {"Dominant pentatonic", 0x495},
    {"Blues", 0x4E9},
    {"Whole tone", 0x555},
}};

const std::array<const char*, 12> kRootNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                "F#", "G",  "G#", "A",  "A#", "B"};

namespace {

int32_t clampedLength(const StepSequence& seq) {
    return std::clamp(seq.length, 0, kMaxSteps);
}

}  // namespace

StepSequence defaultSequence() {
    StepSequence seq;
    seq.length = 8;
    for (int i = 0; i < 8; ++i) {
        seq.values[i] = 0.f;
        seq.durations[i] = 0.125f;
        addToSet(seq, seq.values[i]);
    }
    return seq;
}

void addToSet(StepSequence& seq, float x) {
    const int32_t size = std::clamp(seq.setSize, 0, kMaxSetEntries);
    if (size >= kMaxSetEntries) return;
    int32_t i = 0;
    while (i < size && seq.set[i] < x) ++i;
    if (i > 0 && x - seq.set[i - 1] < kSetTolerance) return;
    if (i < size && seq.set[i] - x < kSetTolerance) return;
    for (int32_t k = size; k > i; --k) seq.set[k] = seq.set[k - 1];
    seq.set[i] = x;
    seq.setSize = size + 1;
}

void resetMatchingSet(StepSequence& seq) {
    seq.setSize = 0;
    const int32_t n = clampedLength(seq);
    for (int32_t i = 0; i < n && seq.setSize < kMaxSetEntries; ++i) addToSet(seq, seq.values[i]);
}

void setStep(StepSequence& seq, int index, float x, int mode) {
    if (index < 0 || index >= clampedLength(seq)) return;
    const float v = clampVolts(x);
    seq.values[index] = v;
    if (mode != EDIT_MATCHING) addToSet(seq, v);
}

float valueForKnob(const StepSequence& seq, double knob, int mode, double lo, double hi) {
    knob = std::clamp(knob, 0.0, 1.0);
    switch (mode) {
        case EDIT_CONTINUOUS:
            return clampVolts(static_cast<float>(lo + knob * (hi - lo)));
        case EDIT_CHROMATIC: {
            double v = lo + knob * (hi - lo);
            if (v < -10.0) {
                v = -10.0;
            } else if (v > 10.0) {
                v = 10.0;
            } else {
                v = static_cast<float>(std::round(static_cast<double>(static_cast<float>(v)) * 12.0) / 12.0);
            }
            return clampVolts(static_cast<float>(std::clamp(v, lo, hi)));
        }
        case EDIT_MATCHING: {
            const int32_t size = std::clamp(seq.setSize, 0, kMaxSetEntries);
            if (size == 0) return 0.f;
            long index = std::lround(knob * (size - 1));
            index = std::clamp<long>(index, 0, size - 1);
            return clampVolts(seq.set[static_cast<size_t>(index)]);
        }
        default:
            return 0.f;
    }
}

double knobForValue(const StepSequence& seq, float x, int mode, double lo, double hi) {
    if (mode == EDIT_MATCHING) {
        const int32_t size = std::clamp(seq.setSize, 0, kMaxSetEntries);
        if (size <= 1) return 0.5;
        int32_t best = 0;
        float bestDistance = std::fabs(seq.set[0] - x);
        for (int32_t i = 1; i < size; ++i) {
            float d = std::fabs(seq.set[i] - x);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return static_cast<double>(best) / (size - 1);
    }
    if (lo >= hi) return 0.5;
    return std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
}

void rotate(StepSequence& seq, int direction, int count) {
    const int32_t n = clampedLength(seq);
    if (count < 1 || count > n) count = n;
    if (count < 2) return;
    auto turn = [&](auto& a) {
        if (direction < 0)
            std::rotate(a.begin(), a.begin() + 1, a.begin() + count);
        else
            std::rotate(a.begin(), a.begin() + count - 1, a.begin() + count);
    };
    turn(seq.values);
    turn(seq.durations);
    turn(seq.trigOff);
}

void toggleTrig(StepSequence& seq, int index) {
    if (index < 0 || index >= clampedLength(seq)) return;
    seq.trigOff[index] = seq.trigOff[index] ? 0 : 1;
    seq.trigRow = true;
}

bool doubleSteps(StepSequence& seq, int count) {
    const int32_t n = clampedLength(seq);
    if (n == 0) return false;
    if (!(count > 0 && count < n)) count = n;
    if (2 * count > kMaxSteps) return false;
    for (int i = 0; i < count; ++i) {
        seq.values[count + i] = seq.values[i];
        seq.durations[count + i] = seq.durations[i];
        seq.trigOff[count + i] = seq.trigOff[i];
    }
    std::fill(seq.trigOff.begin() + 2 * count, seq.trigOff.end(), uint8_t{0});
    seq.length = 2 * count;
    return true;
}

void noteName(float volts, char* buffer, unsigned size) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (!buffer || size == 0) return;
    const long cents = std::lround(static_cast<double>(volts) * 1200.0);
    const long semis = std::lround(cents * 0.01);
    const long octave = static_cast<long>(std::floor(semis / 12.0));
    const long deviation = cents - semis * 100;
    std::snprintf(buffer, size, "%s%ld %c%ldc", kNames[semis - 12 * octave], octave + 4,
                  deviation < 0 ? '-' : '+', std::labs(deviation));
}

float quantizeToScale(float v, int scale, int root) {
    const bool off = scale < 1 || scale > 15;
    if (!std::isfinite(v)) {
        if (off) return 0.f;
        v = 0.f;
    }
    v = clampVolts(v);
    if (off) return v;
    const uint16_t mask = kScales[static_cast<size_t>(scale)].mask;
    const double s = static_cast<double>(v) * 12.0;
    const long n = std::lround(s);
    long best = 0;
    double bestDistance = 1e9;
    for (long c = n - 6; c <= n + 7; ++c) {
        long pitchClass = ((c - root) % 12 + 12) % 12;
        if (!(mask & (1u << pitchClass))) continue;
        double d = std::fabs(static_cast<double>(c) - s);
        if (d < bestDistance - 0.0001 || (std::fabs(d - bestDistance) <= 0.0001 && c > best)) {
            best = c;
            bestDistance = d;
        }
    }
    return clampVolts(static_cast<float>(best / 12.0));
}

}  // namespace recorders
