#include "SineOscillator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <zazivi/FusedMultiplyAdd.hpp>

#include "BrevoPatch.h"
#include "ControlTypes.h"
#include "SineOscillatorShapes.h"

static_assert(sizeof(SineOscillator) <= oscillator_buffer_size, "the Sine oscillator fits its buffer");

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// 2 pi times the frequency of note 0 (8.17579891564371 Hz).
constexpr double kNoteZeroRadians = 51.370059621227355;
// The highest note whose detune scale the absolute unison detune uses.
constexpr float kHighestDetuneNote = 148.f;
// Half the spread of the absolute unison detune is not quite 1: the original scale is kept.
constexpr double kAbsoluteDetuneDivisor = 0.9443;
// An added voice fades in over 1/1764 s whatever the rate.
constexpr float kFadeInRate = 882.f;

// Shape numbers of patches stored before the shapes were reordered (revision 12 and older).
constexpr int kShapeBeforeReorder[20] = {0, 8, 9, 10, 1,  11, 4,  12, 13, 2,
                                         3, 5, 6, 7,  14, 15, 16, 17, 18, 19};

// The glide rate shared by the smoothed FM depth and feedback, 0.004 per sample.
void setSineGlide(SineOscillator::Smoother& s) {
    s.rate = 0.004;
    s.keep = 0.996;
}
}  // namespace

SineOscillator::SineOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values), character_filter(storage), cut(storage, StepRounding::Fused) {
    // The base leaves the blocks as the buffer held them; the cuts filter the right block even in
    // mono, so it starts from silence rather than from stale bytes.
    std::fill(std::begin(outputLeft), std::end(outputLeft), 0.f);
    std::fill(std::begin(outputRight), std::end(outputRight), 0.f);
    setSineGlide(fm_depth_lag);
    setSineGlide(feedback_lag);
}

void SineOscillator::init_ctrltypes() {
    static constexpr struct {
        const char* name;
        int type;
    } kParams[] = {
        {"Shape", ctl_sine_shape},
        {"Feedback", ctl_sine_feedback},
        {"Behavior", ctl_sine_behavior},
        {"Low Cut", ctl_freq_audible_deactivatable_low},
        {"High Cut", ctl_freq_audible_deactivatable_high},
        {"Unison Detune", ctl_unison_detune},
        {"Unison Voices", ctl_unison_voices},
    };
    for (int i = 0; i < static_cast<int>(std::size(kParams)); ++i) {
        slotStorage->param[i].set_name(kParams[i].name);
        slotStorage->param[i].set_type(kParams[i].type);
    }
}

void SineOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[sine_shape].value.i = 0;
    p[sine_feedback].value.f = 0.f;
    // New patches use the current renderer; only stored ones keep the legacy one.
    p[sine_behavior].value.i = 1;
    p[sine_lowcut].value.f = p[sine_lowcut].min_value.f;
    p[sine_lowcut].deactivated = true;
    p[sine_highcut].value.f = p[sine_highcut].max_value.f;
    p[sine_highcut].deactivated = true;
    p[sine_unison_detune].value.f = 0.1f;
    p[sine_unison_voices].value.i = 1;
}

void SineOscillator::handleStreamingMismatches(int revision, int /*currentRevision*/) {
    auto& p = slotStorage->param;
    if (revision <= 9) p[sine_shape].value.i = p[sine_shape].min_value.i;
    if (revision <= 10) {
        p[sine_feedback].value.f = 0.f;
        p[sine_behavior].value.i = 0;
    }
    if (revision <= 12) {
        p[sine_lowcut].value.f = p[sine_lowcut].min_value.f;
        p[sine_lowcut].deactivated = true;
        p[sine_highcut].value.f = p[sine_highcut].max_value.f;
        p[sine_highcut].deactivated = true;
        p[sine_feedback].set_type(ctl_fm_feedback);
        const int old = p[sine_shape].value.i;
        p[sine_shape].value.i = (old >= 0 && old < 20) ? kShapeBeforeReorder[old] : p[sine_shape].min_value.i;
    }
    if (revision <= 15) slotStorage->retrigger.value.b = true;
}

void SineOscillator::prepare_unison(int voices) {
    unison_attenuation = static_cast<float>(1.0 / std::sqrt(static_cast<double>(voices)));
    if (voices <= 1) {
        detune_step = 1.f;
        detune_start = 0.f;
        pan_left[0] = pan_right[0] = 1.f;
    } else {
        detune_start = -1.f;
        detune_step = static_cast<float>(2.0 / (voices - 1));
        const float centre = 0.5f * static_cast<float>(voices) - 0.5f;
        const bool odd = voices % 2 == 1;
        for (int i = 0; i < voices; ++i) {
            const float d = std::fabs(static_cast<float>(i) - centre) / centre;
            // Past the middle of an odd count the alternation restarts, so the outer voices of
            // each side still sit opposite each other.
            const int parity = (odd && i >= (voices - 1) / 2) ? (i + 1) % 2 : i % 2;
            pan_left[i] = parity == 0 ? 1.f - d : 1.f + d;
            pan_right[i] = parity == 0 ? 1.f + d : 1.f - d;
        }
    }
    std::fill(std::begin(voice_gain), std::end(voice_gain), 0.f);
    voice_gain[0] = 1.f;
    voice_gain_step = kFadeInRate / engineStorage->sampleRate;
}

void SineOscillator::init(float /*pitch*/, bool is_display, bool nonzero_drift) {
    if (!canRender()) return renderSilence();
    auto& p = slotStorage->param;
    unison_count = is_display ? 1 : std::clamp(p[sine_unison_voices].value.i, 1, max_unison);
    prepare_unison(unison_count);

    const bool zero_start = is_display || slotStorage->retrigger.value.b;
    for (int i = 0; i < unison_count; ++i) {
        phase[i] =
            zero_start ? 0.0 : std::fma(static_cast<double>(engineStorage->random_unit()), kTwoPi, -kPi);
        prev_value_2[i] = prev_value_1[i] = 0.f;
        drift_lfo[i] = {};
        if (nonzero_drift)
            drift_lfo[i].integrator =
                static_cast<float>(static_cast<double>(Brevo::Oscillator::randUnit()) * 0.0005);
        const float a = static_cast<float>(phase[i]);
        quadrature[i].sine = std::sin(a);
        quadrature[i].neg_cosine = -std::cos(a);
    }

    feedback_amount = 0.f;
    shape_slot = p[sine_shape].id;
    feedback_slot = p[sine_feedback].id;
    behavior_slot = p[sine_behavior].id;
    detune_slot = p[sine_unison_detune].id;
    unison_fade_pending = zero_start;

    cut.start(p[sine_lowcut], p[sine_highcut]);

    character_filter.init(engineStorage->getPatch().characterValue());
}

void SineOscillator::applyFilter() {
    const Parameter& lc = slotStorage->param[sine_lowcut];
    const Parameter& hc = slotStorage->param[sine_highcut];
    cut.apply(lc, paramValues[lc.id].f, hc, paramValues[hc.id].f, outputLeft, outputRight);
}

SineOscillator::DetuneSettings SineOscillator::detuneSettings(bool allowAbsolute) const {
    const Parameter& p = slotStorage->param[sine_unison_detune];
    return {p.get_extended(paramValues[detune_slot].f), allowAbsolute && p.absolute};
}

double SineOscillator::nextPhaseStep(int v, float pitch, float drift, const DetuneSettings& detune) {
    double offset = static_cast<double>(drift * drift_lfo[v].next());
    if (unison_count > 1) {
        const float f = zazivi::fusedMultiplyAdd(detune_step, static_cast<float>(v), detune_start);
        if (detune.absolute) {
            const float top = pitch <= kHighestDetuneNote ? pitch : kHighestDetuneNote;  // NaN too
            const float a = detune.amount * engineStorage->note_to_pitch_inv_ignoring_tuning(top) * 16.f;
            offset =
                std::fma(static_cast<double>(a) / kAbsoluteDetuneDivisor, static_cast<double>(f), offset);
        } else {
            offset += static_cast<double>(f * detune.amount);
        }
    }
    const float note = static_cast<float>(static_cast<double>(pitch) + offset);
    const double omega = static_cast<double>(engineStorage->note_to_pitch(note)) * kNoteZeroRadians *
                         engineStorage->sampleRateOversampledInv;
    // Above half the oversampled rate (or NaN) a voice steps by exactly pi.
    return omega <= kPi ? omega : kPi;
}

void SineOscillator::writeSilence(bool stereo) {
    std::fill(std::begin(outputLeft), std::end(outputLeft), 0.f);
    if (stereo) std::fill(std::begin(outputRight), std::end(outputRight), 0.f);
}

void SineOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float fmdepth) {
    if (!canRender()) return renderSilence();
    blockDrift = drift;
    // FM reads 16 samples through fmSource: without one, the block plays unmodulated.
    FM = FM && fmSource;
    const int shape = paramValues[shape_slot].i;
    // Shapes outside 0..27 render silence: keeping the previous block would repeat it as a buzz.
    const bool known = static_cast<unsigned>(shape) < static_cast<unsigned>(Brevo::SineShapes::count);
    if (paramValues[behavior_slot].i == 0) {
        if (known)
            (this->*sine_legacy_renderers[shape])(pitch, drift, stereo, FM, fmdepth);
        else
            writeSilence(stereo);
        applyFilter();
    } else {
        feedback_amount = slotStorage->param[sine_feedback].get_extended(paramValues[feedback_slot].f);
        if (known) {
            const auto& row =
                shape < 14 ? sine_current_renderers_low[shape] : sine_current_renderers_high[shape - 14];
            (this->*row.byStereoAndFM[(stereo ? 2 : 0) + (FM ? 1 : 0)])(pitch, drift, fmdepth);
        } else {
            writeSilence(stereo);
        }
    }
    if (character_filter.active) {
        if (stereo)
            character_filter.process_block_stereo(outputLeft, outputRight, block_size);
        else
            character_filter.process_block(outputLeft, block_size);
    }
}

float SineOscillator::valueFromSinAndCos(float s, float c, int shape) {
    static constexpr auto kShapes = Brevo::SineShapes::table();
    if (static_cast<unsigned>(shape) >= kShapes.size()) return 0.f;
    return kShapes[shape](s, c);
}
