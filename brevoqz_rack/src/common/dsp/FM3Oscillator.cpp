#include "FM3Oscillator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kThirtyTwoPi = 100.53096491487338;
constexpr double kNoteZeroOmega = 51.370059621227355;
}  // namespace

FM3Oscillator::FM3Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values) {}

void FM3Oscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[fm3_m1amount].set_name("M1 Amount");
    p[fm3_m1amount].set_type(ctl_percent);
    p[fm3_m1ratio].set_name(p[fm3_m1ratio].absolute ? "M1 Frequency" : "M1 Ratio");
    p[fm3_m1ratio].set_type(ctl_fm_ratio);
    p[fm3_m2amount].set_name("M2 Amount");
    p[fm3_m2amount].set_type(ctl_percent);
    p[fm3_m2ratio].set_name(p[fm3_m2ratio].absolute ? "M2 Frequency" : "M2 Ratio");
    p[fm3_m2ratio].set_type(ctl_fm_ratio);
    p[fm3_m3amount].set_name("M3 Amount");
    p[fm3_m3amount].set_type(ctl_percent);
    p[fm3_m3freq].set_name("M3 Frequency");
    p[fm3_m3freq].set_type(ctl_freq_middle_c);
    p[fm3_feedback].set_name("Feedback");
    p[fm3_feedback].set_type(ctl_sine_feedback);
}

void FM3Oscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[fm3_m1amount].value.f = 0.f;
    p[fm3_m2amount].value.f = 0.f;
    p[fm3_m3amount].value.f = 0.f;
    p[fm3_m3freq].value.f = 0.f;
    p[fm3_feedback].value.f = 0.f;
    // With an absolute or extended ratio, 16 is the centre: ratio 1, or 440 Hz when absolute.
    const bool centred = p[fm3_m1ratio].absolute || p[fm3_m1ratio].extend_range;
    p[fm3_m1ratio].value.f = centred ? 16.f : 1.f;
    p[fm3_m2ratio].value.f = centred ? 16.f : 1.f;
}

void FM3Oscillator::handleStreamingMismatches(int r, int) {
    auto& p = slotStorage->param;
    if (r <= 12) p[fm3_feedback].set_type(ctl_fm_feedback);
    if (r <= 13) p[fm3_m1ratio].absolute = p[fm3_m2ratio].absolute = false;
    if (r <= 15) slotStorage->retrigger.value.b = true;
    if (r <= 21) {
        p[fm3_m3freq].extend_range = false;
        p[fm3_feedback].deform_type = 0;
    }
}

double FM3Oscillator::omega(float note) const {
    return engineStorage->note_to_pitch(note) * kNoteZeroOmega * engineStorage->sampleRateOversampledInv;
}

void FM3Oscillator::init(float, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    phase = fixedStart ? 0.0 : kTwoPi * engineStorage->random_unit() - kPi;
    last_out = prev_out = 0.0;
    drift_source.start(random_drift_start);
    feedback_value = 0.f;
    feedback_mode = 0;
    const float s = std::sin(static_cast<float>(phase)), c = std::cos(static_cast<float>(phase));
    for (auto* m : {&mod1, &mod2, &mod3}) {
        m->r = s;
        m->i = -c;
    }
}

void FM3Oscillator::setRatioModulator(QuadratureOscillator& m, int param, double carrier) {
    const Parameter& p = slotStorage->param[param];
    const float v = value(param);
    double w;
    if (p.absolute) {
        const float octaves = static_cast<float>((v - 16.0) / 16.0);
        w = omega(69.f + 69.f * octaves);
    } else {
        float ratio = p.get_extended(v);
        if (ratio < 0.f) ratio = -1.f / ratio;  // extended ratios below 1 count down: -2 is 1/2
        w = carrier * ratio;
    }
    m.setRate(static_cast<float>(std::min(w, kPi)));
    m.renormalise();
}

void FM3Oscillator::process_block(float pitch, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    feedback_mode = slotStorage->param[fm3_feedback].deform_type;
    const bool pm = FM && fmSource;
    const bool mode1 = feedback_mode != 0;
    if (mode1) {
        if (stereo)
            pm ? process_block_internal<1, true, true>(pitch, drift, FMdepth)
               : process_block_internal<1, true, false>(pitch, drift, FMdepth);
        else
            pm ? process_block_internal<1, false, true>(pitch, drift, FMdepth)
               : process_block_internal<1, false, false>(pitch, drift, FMdepth);
    } else {
        if (stereo)
            pm ? process_block_internal<0, true, true>(pitch, drift, FMdepth)
               : process_block_internal<0, true, false>(pitch, drift, FMdepth);
        else
            pm ? process_block_internal<0, false, true>(pitch, drift, FMdepth)
               : process_block_internal<0, false, false>(pitch, drift, FMdepth);
    }
}

template <int Mode, bool Stereo, bool FM>
void FM3Oscillator::process_block_internal(float pitch, float drift, float FMdepth) {
    auto& p = slotStorage->param;
    blockDrift = drift;
    const float note = pitch + drift * drift_source.next();
    const double carrier = omega(note);
    const double step = std::min(carrier, kPi);

    feedback_value = p[fm3_feedback].get_extended(value(fm3_feedback));
    setRatioModulator(mod1, fm3_m1ratio, carrier);
    setRatioModulator(mod2, fm3_m2ratio, carrier);
    mod3.setRate(static_cast<float>(std::min(omega(60.f + value(fm3_m3freq)), kPi)));
    mod3.renormalise();

    auto cube = [](double x) { return x * x * x; };
    mod1_depth.newValue(kThirtyTwoPi * cube(value(fm3_m1amount)));
    mod2_depth.newValue(kThirtyTwoPi * cube(value(fm3_m2amount)));
    mod3_depth.newValue(kThirtyTwoPi * cube(value(fm3_m3amount)));
    feedback_depth.newValue(std::fabs(feedback_value));
    if constexpr (FM) fm_depth.newValue(kThirtyTwoPi * cube(FMdepth));
    const bool squared = feedback_value < 0.f;

    for (int k = 0; k < 16; ++k) {
        mod1.process();
        mod2.process();
        mod3.process();
        const double source = Mode == 0 ? last_out : (last_out + prev_out) * 0.5;
        const double feedback =
            squared ? source * source * feedback_depth.value : source * feedback_depth.value;
        float a = static_cast<float>(phase + mod1.r * mod1_depth.value + mod2.r * mod2_depth.value +
                                     mod3.r * mod3_depth.value + feedback);
        if constexpr (FM) a = static_cast<float>(static_cast<double>(a) + fm_depth.value * fmSource[k]);
        const float y = std::sin(a);
        outputLeft[k] = y;
        prev_out = last_out;
        last_out = y;
        phase += step;
        if (phase > kTwoPi) phase -= kTwoPi;
        for (auto* sm : {&mod1_depth, &mod2_depth, &mod3_depth, &feedback_depth}) sm->process();
        if constexpr (FM) fm_depth.process();
    }
    if constexpr (Stereo) std::copy(std::begin(outputLeft), std::end(outputLeft), outputRight);
}
