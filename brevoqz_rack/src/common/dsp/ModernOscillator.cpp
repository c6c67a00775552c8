#include "ModernOscillator.h"

#include <algorithm>
#include <cmath>

#include "BrevoPatch.h"

const char mo_multitype_names[3][16] = {"Triangle", "Square", "Sine"};

ModernTriName dpwTriName;

const char* ModernTriName::getName(const Parameter* p) const {
    // Constant texts, one per wave and mode: a caller may keep the pointer, and a stored flag word
    // naming no wave is held to the last one.
    static const char* const plain[3] = {"Triangle", "Square", "Sine"};
    static const char* const sub[3] = {"Triangle Sub", "Square Sub", "Sine Sub"};
    const int flags = p ? p->deform_type : 0;
    const int wave = std::min(flags & 0xF, 2);
    return (flags & ModernOscillator::sub_flag) ? sub[wave] : plain[wave];
}

namespace {
constexpr double kNoteZeroHz = 8.17579891564371;

// Polynomials whose second derivative is the wave, over x in [-1, 1].
inline double sawPoly(double x) {
    return (x * x * x - x) / 6.0;
}
inline double squarePoly(double x) {
    return x * (1.0 - std::fabs(x)) * 0.5;
}
inline double trianglePoly(double x) {
    double y = x + 0.5;
    if (y > 1.0) y -= 2.0;
    return (y * y * (3.0 - 2.0 * std::fabs(y)) + 2.0) / 6.0;
}
inline double sinePoly(double x) {
    const double x3 = x * x * x;
    return (x - 2.0 * x3 + x3 * std::fabs(x)) / 3.0;
}
template <int Shape>
inline double thirdPoly(double x) {
    if constexpr (Shape == ModernOscillator::momt_triangle) return trianglePoly(x);
    if constexpr (Shape == ModernOscillator::momt_square) return squarePoly(x);
    return sinePoly(x);
}

inline double wrapUnit(double x) {
    return x - std::floor(x);
}
}  // namespace

ModernOscillator::ModernOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values), character_filter(storage) {
    for (int v = 0; v < max_unison; ++v) pan_left[v] = pan_right[v] = 1.0;
}

void ModernOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[mo_saw_mix].set_name("Sawtooth");
    p[mo_saw_mix].set_type(ctl_percent_bipolar);
    p[mo_pulse_mix].set_name("Pulse");
    p[mo_pulse_mix].set_type(ctl_percent_bipolar);
    p[mo_tri_mix].set_name("--DYNAMIC-NAME--");
    p[mo_tri_mix].set_type(ctl_percent_bipolar_named);
    p[mo_tri_mix].dynamic_name = &dpwTriName;
    p[mo_pulse_width].set_name("Width");
    p[mo_pulse_width].set_type(ctl_percent);
    p[mo_pulse_width].default_value.f = 0.5f;
    p[mo_sync].set_name("Sync");
    p[mo_sync].set_type(ctl_sync_pitch);
    p[mo_unison_detune].set_name("Unison Detune");
    p[mo_unison_detune].set_type(ctl_unison_detune);
    p[mo_unison_voices].set_name("Unison Voices");
    p[mo_unison_voices].set_type(ctl_unison_voices);
}

void ModernOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[mo_saw_mix].value.f = 0.5f;
    p[mo_pulse_mix].value.f = 0.f;
    p[mo_tri_mix].value.f = 0.f;
    p[mo_tri_mix].deform_type = 0;
    p[mo_pulse_width].value.f = 0.5f;
    p[mo_sync].value.f = 0.f;
    p[mo_unison_detune].value.f = 0.2f;
    p[mo_unison_voices].value.i = 1;
}

double ModernOscillator::frequency(double note) const {
    return kNoteZeroHz * engineStorage->note_to_pitch(static_cast<float>(note));
}

void ModernOscillator::init(float pitch, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    pulse_width.setRate(0.001f, 0.999f);
    sync_amount.setRate(0.016f, 0.984f);

    voice_count = is_display ? 1 : std::clamp(slotStorage->param[mo_unison_voices].value.i, 1, max_unison);
    const int n = voice_count;
    if (n == 1) {
        detune_offset[0] = 0.0;
        pan_left[0] = pan_right[0] = 1.0;
    } else {
        const float g = 1.f / std::sqrt(static_cast<float>(n));
        const float mid = 0.5f * n - 0.5f;
        for (int v = 0; v < n; ++v) {
            detune_offset[v] = -1.0 + v * 2.0 / (n - 1);
            float d = std::fabs(static_cast<float>(v) - mid) / mid;
            if ((n & 1) && v >= n / 2) d = -d;
            if (v & 1) d = -d;
            pan_left[v] = (1.f - d) * g;
            pan_right[v] = (1.f + d) * g;
        }
    }

    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    // One sample's increment, as a phase: a note above the oscillator rate would otherwise start
    // the voices turns past the wrap, where the wave's polynomials grow without limit and the phase
    // takes one sample per turn to come back.
    const double oneSample = wrapUnit(frequency(pitch) * engineStorage->sampleRateOversampledInv);
    for (int v = 0; v < n; ++v) {
        const double start = fixedStart ? oneSample : engineStorage->random_unit();
        master_phase[v] = slave_phase[v] = start;
        last_output[v] = sync_blend[v] = sync_hold[v] = 0.0;
        sync_toggle[v] = false;
        drift_sources[v].start(random_drift_start);
    }
    sub_master_phase = sub_slave_phase = 0.0;
    const BrevoPatch* patch = engineStorage->hasPatch() ? &engineStorage->getPatch() : nullptr;
    character_filter.init(patch ? patch->characterValue() : 1);
}

void ModernOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    const int flags = slotStorage->param[mo_tri_mix].deform_type;
    if (flags != cached_flags) {
        cached_flags = flags;
        cached_shape = static_cast<uint8_t>(flags & 0xF);
    }
    const bool sub = flags & sub_flag;
    const bool pm = FM && fmSource;
    blockDrift = drift;

    // A stored flag word can name no wave: that plays silence rather than the previous block again.
    if (cached_shape > momt_sine) return renderSilence();
    dispatch<momt_triangle>(cached_shape, sub, pm, pitch, drift, stereo, FMdepth);
}

template <bool Sub>
ModernOscillator::BlockSwitches ModernOscillator::setBlockTargets(float pitch, float drift, float FMdepth) {
    const Parameter& detuneParam = slotStorage->param[mo_unison_detune];
    const double a = detuneParam.get_extended(value(mo_unison_detune));
    const double absoluteHz = detuneParam.absolute ? 16.0 * a : 0.0;
    const double spread = detuneParam.absolute ? 0.0 : a;
    const double Tos = engineStorage->sampleRateOversampledInv;

    sync_amount.newValue(std::max(0.f, value(mo_sync)));
    const double s = sync_amount.value;
    for (int v = 0; v < voice_count; ++v) {
        const double e = drift * drift_sources[v].next();
        const double off = detune_offset[v];
        voice_increment[v].newValue(
            std::min(0.5, std::max(1.0, frequency(pitch + e + spread * off) + absoluteHz * off) * Tos));
        voice_sync_increment[v].newValue(
            std::min(0.5, std::max(1.0, frequency(pitch + e + s + spread * off) + absoluteHz * off) * Tos));
    }
    const double h = Sub ? 0.5 : 1.0;
    const double e0 = drift * drift_sources[0].output;
    sub_increment.newValue(std::min(0.5, frequency(pitch + e0) * Tos * h));
    sub_sync_increment.newValue(std::min(0.5, frequency(pitch + e0 + s) * Tos * h));

    sync_amount.process();
    BlockSwitches on;
    on.synced = sync_amount.value > 0.0001;

    saw_level.newValue(0.5 * std::clamp(value(mo_saw_mix), -2.f, 2.f));
    pulse_level.newValue(0.5 * std::clamp(value(mo_pulse_mix), -2.f, 2.f));
    third_level.newValue(0.5 * std::clamp(value(mo_tri_mix), -2.f, 2.f));
    pulse_width.newValue(2.0 * (1.f - std::clamp(value(mo_pulse_width), 0.01f, 0.99f)));
    phase_mod_depth.newValue(16.0 * FMdepth * FMdepth * FMdepth);
    on.subIgnoresSync = cached_flags & sub_skips_sync_flag;
    // A level at 0 that stays there for the block adds exactly nothing: its wave is not evaluated.
    on.pulse = pulse_level.value != 0.0 || pulse_level.target != 0.0;
    on.third = !Sub && (third_level.value != 0.0 || third_level.target != 0.0);
    return on;
}

template <int Shape, bool FM>
double ModernOscillator::renderVoice(int v, int k, const BlockSwitches& on) {
    const double w = pulse_width.value;
    const double d = voice_sync_increment[v].value;
    const double t = voice_increment[v].value;
    double p = slave_phase[v];
    if constexpr (FM) p = wrapUnit(p + fmSource[k] * phase_mod_depth.value);
    const double p1 = d > p ? p - d + 1.0 : p - d;
    const double p2 = 2.0 * d > p ? p - 2.0 * d + 1.0 : p - 2.0 * d;
    const double x0 = 2.0 * p - 1.0, x1 = 2.0 * p1 - 1.0, x2 = 2.0 * p2 - 1.0;
    auto shifted = [w](double x) { return x + w > 1.0 ? x + w - 2.0 : x + w; };
    const double dSaw = sawPoly(x0) - 2.0 * sawPoly(x1) + sawPoly(x2);
    double sum = dSaw * saw_level.value;
    if (on.pulse) {
        const double dSawShifted = sawPoly(shifted(x0)) - 2.0 * sawPoly(shifted(x1)) + sawPoly(shifted(x2));
        sum = dSaw * saw_level.value + (dSawShifted - dSaw) * pulse_level.value;
    }
    if (on.third)
        sum += (thirdPoly<Shape>(x0) - 2.0 * thirdPoly<Shape>(x1) + thirdPoly<Shape>(x2)) * third_level.value;
    const double raw = sum / (4.0 * d * d);
    const double out = sync_blend[v] * sync_hold[v] + (1.0 - sync_blend[v]) * raw;

    master_phase[v] += t;
    slave_phase[v] += d;
    sync_blend[v] = 0.0;
    if (master_phase[v] > 1.0) {
        master_phase[v] -= 1.0;
        // The slave restarts at every second master wrap.
        if (sync_toggle[v]) {
            slave_phase[v] = wrapUnit(master_phase[v] * d / t);
            sync_blend[v] = on.synced ? 0.5 : 0.0;
            sync_hold[v] = out + (last_output[v] - out) * d;
        }
        sync_toggle[v] = !sync_toggle[v];
    }
    last_output[v] = out;
    if (slave_phase[v] > 1.0) slave_phase[v] -= 1.0;
    voice_increment[v].process();
    voice_sync_increment[v].process();
    return out;
}

template <int Shape, bool FM>
double ModernOscillator::renderSub(int k, bool subIgnoresSync) {
    const double i = subIgnoresSync ? sub_increment.value : sub_sync_increment.value;
    double p = sub_slave_phase;
    if constexpr (FM) p += fmSource[k] * phase_mod_depth.value;
    const double x0 = 2.0 * wrapUnit(p) - 1.0;
    const double x1 = 2.0 * wrapUnit(p - i) - 1.0;
    const double x2 = 2.0 * wrapUnit(p - 2.0 * i) - 1.0;
    const double sub =
        (thirdPoly<Shape>(x0) - 2.0 * thirdPoly<Shape>(x1) + thirdPoly<Shape>(x2)) / (4.0 * i * i);
    sub_master_phase += sub_increment.value;
    if (sub_master_phase > 1.0) {
        sub_master_phase = wrapUnit(sub_master_phase);
        sub_slave_phase = sub_master_phase * i / sub_increment.value;
    } else {
        sub_slave_phase += i;
    }
    if (sub_slave_phase > 1.0) sub_slave_phase = wrapUnit(sub_slave_phase);
    return sub;
}

template <int Shape, bool Sub, bool FM>
void ModernOscillator::process_sblk(float pitch, float drift, bool stereo, float FMdepth) {
    const BlockSwitches on = setBlockTargets<Sub>(pitch, drift, FMdepth);
    for (int k = 0; k < 16; ++k) {
        double left = 0, right = 0;
        for (int v = 0; v < voice_count; ++v) {
            const double out = renderVoice<Shape, FM>(v, k, on);
            left += pan_left[v] * out;
            right += pan_right[v] * out;
        }
        if constexpr (Sub) {
            const double sub = renderSub<Shape, FM>(k, on.subIgnoresSync);
            left += sub * third_level.value;
            right += sub * third_level.value;
        }
        outputLeft[k] = static_cast<float>(left);
        outputRight[k] = static_cast<float>(right);
        for (auto* sm : {&saw_level, &third_level, &pulse_level, &pulse_width, &phase_mod_depth,
                         &sub_increment, &sub_sync_increment})
            sm->process();
    }

    if (!stereo)
        for (int k = 0; k < 16; ++k) outputLeft[k] = (outputLeft[k] + outputRight[k]) * 0.5f;
    if (character_filter.active) {
        if (stereo)
            character_filter.process_block_stereo(outputLeft, outputRight, 16);
        else
            character_filter.process_block(outputLeft, 16);
    }
}
