#include "FM2Oscillator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// 2 pi x 8.17579891564371 Hz (note 0): radians per second of a pitch ratio of 1.
constexpr double kNoteZeroOmega = 51.370059621227355;
}  // namespace

FM2Oscillator::FM2Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values) {}

void FM2Oscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[fm2_m1amount].set_name("M1 Amount");
    p[fm2_m1amount].set_type(ctl_percent);
    p[fm2_m1ratio].set_name("M1 Ratio");
    p[fm2_m1ratio].set_type(ctl_fm_ratio_int);
    p[fm2_m2amount].set_name("M2 Amount");
    p[fm2_m2amount].set_type(ctl_percent);
    p[fm2_m2ratio].set_name("M2 Ratio");
    p[fm2_m2ratio].set_type(ctl_fm_ratio_int);
    p[fm2_m12offset].set_name("M1/2 Offset");
    p[fm2_m12offset].set_type(ctl_freq_offset);
    p[fm2_m12phase].set_name("M1/2 Phase");
    p[fm2_m12phase].set_type(ctl_percent);
    p[fm2_feedback].set_name("Feedback");
    p[fm2_feedback].set_type(ctl_sine_feedback);
}

void FM2Oscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[fm2_m1amount].value.f = 0.f;
    p[fm2_m1ratio].value.i = 1;
    p[fm2_m2amount].value.f = 0.f;
    p[fm2_m2ratio].value.i = 1;
    p[fm2_m12offset].value.f = 0.f;
    p[fm2_m12phase].value.f = 0.f;
    p[fm2_feedback].value.f = 0.f;
}

void FM2Oscillator::handleStreamingMismatches(int r, int) {
    auto& p = slotStorage->param;
    if (r <= 12) p[fm2_feedback].set_type(ctl_fm_feedback);
    if (r <= 15) slotStorage->retrigger.value.b = true;
    if (r <= 21) p[fm2_feedback].deform_type = 0;
    if (r <= 23) p[fm2_m12offset].extend_range = false;
}

void FM2Oscillator::init(float, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    const double phi0 = fixedStart ? 0.0 : engineStorage->random_unit() * 2.0 * kPi - kPi;
    drift_source.start(random_drift_start);
    feedback_history[0] = feedback_history[1] = 0.0;
    feedback_value = 0.f;
    feedback_mode = 0;

    const double a = 2.0 * kPi * (value(fm2_m12phase) + phi0);
    for (auto* m : {&modulator_1, &modulator_2}) {
        m->r = std::sin(static_cast<float>(a));
        m->i = -std::cos(static_cast<float>(a));
    }
    const double m1 = value(fm2_m1amount), m2 = value(fm2_m2amount);
    carrier_phase = -a - std::sin(a) * (8.0 * kPi * m1 * m1 * m1 + 8.0 * kPi * m2 * m2 * m2);
}

void FM2Oscillator::process_block(float pitch, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    auto& p = slotStorage->param;
    BrevoStorage& s = *engineStorage;
    feedback_mode = p[fm2_feedback].deform_type;
    const float note = pitch + drift * drift_source.next();
    blockDrift = drift;

    const double step = s.note_to_pitch(note) * kNoteZeroOmega * s.sampleRateOversampledInv;
    const double o = p[fm2_m12offset].get_extended(value(fm2_m12offset));
    feedback_value = p[fm2_feedback].get_extended(value(fm2_feedback));
    modulator_1.setRate(
        static_cast<float>(std::min(kPi, step * p[fm2_m1ratio].value.i + o * s.sampleRateDoubleInv)));
    modulator_2.setRate(
        static_cast<float>(std::min(kPi, step * p[fm2_m2ratio].value.i - o * s.sampleRateDoubleInv)));
    modulator_1.renormalise();
    modulator_2.renormalise();
    carrierStep = std::min(kPi, step);

    const double m1 = value(fm2_m1amount), m2 = value(fm2_m2amount);
    depth_1.newValue(8.0 * kPi * m1 * m1 * m1);
    depth_2.newValue(8.0 * kPi * m2 * m2 * m2);
    feedback_depth.newValue(std::fabs(feedback_value));
    phase_offset.newValue(2.0 * kPi * value(fm2_m12phase));

    const bool pm = FM && fmSource;
    if (pm) fm_amount.newValue(32.0 * kPi * FMdepth * FMdepth * FMdepth);
    const bool averaged = feedback_mode != 0, squared = feedback_value < 0.f;
    if (pm) {
        if (averaged)
            squared ? render<true, true, true>(fmSource) : render<true, true, false>(fmSource);
        else
            squared ? render<true, false, true>(fmSource) : render<true, false, false>(fmSource);
    } else {
        if (averaged)
            squared ? render<false, true, true>(nullptr) : render<false, true, false>(nullptr);
        else
            squared ? render<false, false, true>(nullptr) : render<false, false, false>(nullptr);
    }
    if (stereo) std::copy(std::begin(outputLeft), std::end(outputLeft), outputRight);
}

template <bool FM, bool Averaged, bool Squared>
void FM2Oscillator::render(const float* fm) {
    // The loop works on local copies, which the compiler can keep in registers: stores to the
    // output block cannot then be taken to change them.
    QuadratureOscillator m1 = modulator_1, m2 = modulator_2;
    Smoother d1 = depth_1, d2 = depth_2, fb = feedback_depth, po = phase_offset, amount = fm_amount;
    double phase = carrier_phase, y1 = feedback_history[0], y2 = feedback_history[1];
    const double step = carrierStep;
    float out[16];
    for (int k = 0; k < 16; ++k) {
        m1.process();
        m2.process();
        double source = y1;
        if constexpr (Averaged) source = (y1 + y2) / 2.0;
        if constexpr (Squared) source = source * source;
        double argument = phase + m1.r * d1.value + m2.r * d2.value + source * fb.value + po.value;
        if constexpr (FM) argument = static_cast<float>(argument) + fm[k] * amount.value;
        const float y = std::sin(static_cast<float>(argument));
        out[k] = y;
        phase += step;
        if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
        d1.process();
        d2.process();
        fb.process();
        po.process();
        if constexpr (FM) amount.process();
        y2 = y1;
        y1 = y;
    }
    std::copy(out, out + 16, outputLeft);
    modulator_1 = m1;
    modulator_2 = m2;
    depth_1 = d1;
    depth_2 = d2;
    feedback_depth = fb;
    phase_offset = po;
    fm_amount = amount;
    carrier_phase = phase;
    feedback_history[0] = y1;
    feedback_history[1] = y2;
}
