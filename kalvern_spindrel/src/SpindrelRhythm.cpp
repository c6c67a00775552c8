#include "SpindrelRhythm.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "NearEvenRhythmTables.hpp"

// ---------------------------------------------------------------------------------------------
// Beat lookup

unsigned spindrelNearEvenRhythmCount(unsigned length, unsigned hits) {
    return near_even_counts[nearEvenRowIndex(length, hits)];
}

bool spindrelNearEvenBeat(unsigned length, unsigned hits, unsigned variation, unsigned shift, unsigned step) {
    const uint32_t word = near_even_rhythms[near_even_offsets[nearEvenRowIndex(length, hits)] + variation];
    const unsigned k = step < shift ? step + length - shift : step - shift;
    return (word >> (k & 31u)) & 1u;
}

bool spindrelEuclideanBeat(unsigned length, unsigned hits, unsigned shift, unsigned step, bool invert) {
    return spindrelNearEvenBeat(length, hits, 0, shift, step) != invert;
}

// ---------------------------------------------------------------------------------------------
// Knob mapping

namespace {

constexpr unsigned kMaxLength = 32;
constexpr unsigned kMaxShift = 31;

}  // namespace

unsigned clampRounded(float x, unsigned lo, unsigned hi) {
    const float r = std::round(x);
    // Written so that NaN fails the first test and lands on the lower bound.
    if (!(r > static_cast<float>(lo))) return lo;
    if (r >= static_cast<float>(hi)) return hi;
    return static_cast<unsigned>(r);
}

unsigned spindrelLength(float x) {
    return clampRounded(x, 1, kMaxLength);
}

unsigned spindrelHitCount(float x, unsigned length) {
    return clampRounded(static_cast<float>(length) * x, 0, length);
}

unsigned spindrelShift(float x, unsigned length) {
    if (length == 0) return 0;
    return clampRounded(x, 0, kMaxShift) % length;
}

unsigned spindrelVariation(float x, unsigned count) {
    if (count == 0) return 0;
    const unsigned last = count - 1;
    return clampRounded(static_cast<float>(last) * x, 0, last);
}

// ---------------------------------------------------------------------------------------------
// Cycle cursor

SpindrelStep spindrelAdvance(unsigned& position, unsigned length, bool reverse) {
    const unsigned L = length;
    SpindrelStep s;
    if (position >= L) {
        s.step = reverse ? L - 1 : 0;
        s.first = true;
        s.last = L == 1;
        position = reverse ? L - 1 : (L == 1 ? 0 : 1);
    } else if (!reverse) {
        s.step = position;
        s.first = position == 0;
        s.last = position == L - 1;
        position = s.last ? 0 : position + 1;
    } else if (position == 0) {
        s.step = L - 1;
        s.first = true;
        s.last = L == 1;
        position = s.step;
    } else {
        s.step = position - 1;
        s.first = false;
        s.last = s.step == 0;
        position = s.step;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Beat and end-of-cycle outputs

bool beatModePulse(bool pulse, bool) {
    return pulse;
}
bool beatModeGate(bool pulse, bool beat) {
    return beat && !pulse;
}
bool beatModeHold(bool, bool beat) {
    return beat;
}

bool eocModeOnRepeat(bool first, bool, bool previousLast) {
    return first && previousLast;
}
bool eocModeFirst(bool first, bool, bool) {
    return first;
}
bool eocModeLast(bool, bool last, bool) {
    return last;
}

void BeatGenerator::update(bool beat) {
    beat_ = beat;
    if (beat && timer_ < kPulseSeconds) timer_ = kPulseSeconds;
}

bool BeatGenerator::process(const BeatMode& mode, float sampleTime) {
    const bool pulse = timer_ > 0.f;
    if (pulse) timer_ -= sampleTime;
    return mode.option().decide(pulse, beat_);
}

bool EOCGenerator::update(const EOCMode& mode, bool first, bool last) {
    const bool fired = mode.option().decide(first, last, previousLast_);
    if (fired && timer_ < kPulseSeconds) timer_ = kPulseSeconds;
    previousLast_ = last;
    return fired;
}

bool EOCGenerator::process(float sampleTime) {
    if (timer_ > 0.f) {
        timer_ -= sampleTime;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Randomize mask

void SpindrelRandomizeMask::save(json_t* moduleObject) const {
    json_object_set_new(moduleObject, "randomization_mask", json_integer(bits()));
}

void SpindrelRandomizeMask::load(json_t* moduleObject) {
    unsigned bits = default_;
    json_load_unsigned_int(moduleObject, "randomization_mask", &bits);
    set(bits);
}

// ---------------------------------------------------------------------------------------------
// JSON readers

void json_load_real(json_t* object, const char* key, float* out) {
    json_t* member = json_object_get(object, key);
    if (!json_is_number(member)) return;
    constexpr double kMax = std::numeric_limits<float>::max();
    double v = json_number_value(member);
    if (v > kMax) v = kMax;
    if (v < -kMax) v = -kMax;
    *out = static_cast<float>(v);
}

void json_load_bool(json_t* object, const char* key, bool* out) {
    json_t* member = json_object_get(object, key);
    if (!member) return;
    *out = json_is_true(member);
}

void json_load_unsigned_int(json_t* object, const char* key, unsigned* out) {
    json_t* member = json_object_get(object, key);
    if (!member) return;
    *out = static_cast<unsigned>(static_cast<uint32_t>(json_integer_value(member)));
}

// ---------------------------------------------------------------------------------------------
// Played-value quantities

std::string SpindrelPlayedQuantity::getDisplayValueString() {
    if (!knobInputs) return ParamQuantity::getDisplayValueString();
    return formatPlayed(readPlayed(getValue()));
}

void SpindrelPlayedQuantity::setDisplayValueString(std::string text) {
    const size_t percent = text.find('%');
    if (percent != std::string::npos) {
        // A percentage is a knob position in display units, not a played value.
        ParamQuantity::setDisplayValueString(text.substr(0, percent));
        return;
    }
    if (!knobInputs) {
        ParamQuantity::setDisplayValueString(text);
        return;
    }
    const char* start = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start || !std::isfinite(number)) return;
    double n = std::round(number);
    if (n < 0.0) n = 0.0;
    if (n > 1000.0) n = 1000.0;
    setImmediateValue(readKnobValue(static_cast<unsigned>(n)));
}

std::string SpindrelPlayedQuantity::formatPlayed(unsigned played) {
    return std::to_string(played);
}

unsigned SpindrelLengthQuantity::readPlayed(float knobValue) {
    return spindrelLength(knobValue + knobInputs->readLengthCV());
}

float SpindrelLengthQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) - knobInputs->readLengthCV();
}

unsigned SpindrelHitsQuantity::readPlayed(float knobValue) {
    return spindrelHitCount(knobValue + knobInputs->readHitsCV(), knobInputs->readLength());
}

float SpindrelHitsQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) / static_cast<float>(knobInputs->readLength()) -
           knobInputs->readHitsCV();
}

std::string SpindrelHitsQuantity::formatPlayed(unsigned played) {
    return std::to_string(played) + " / " + std::to_string(knobInputs->readLength());
}

unsigned SpindrelShiftQuantity::readPlayed(float knobValue) {
    const unsigned length = knobInputs->readLength();
    return spindrelShift(knobValue + knobInputs->readShiftCV(), length);
}

float SpindrelShiftQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) - knobInputs->readShiftCV();
}
