#include "WavetableOscillator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNoteZeroHz = 8.175798915;
// 3 sqrt(3) / 2: scales the cubic x (x - 1)(2x - 1) to +-1 at its extremes.
constexpr float kSkewScale = 2.598076105f;

/** The vertical skew and the saturation of a sample so large that its square or cube passes the
 * float range, where a zero skew or saturation (0 x infinity) would give no number and stay in the
 * voice for good. The same curve in double precision, which holds them, then held to +-1 as the
 * float one is. */
[[gnu::cold]] float shapedHugeSample(float z0, float vskew, float S) {
    const double z = z0;
    const double z1 = z + 0.5 * static_cast<double>(vskew) * (1.0 - z * z);
    const double s = S;
    return static_cast<float>(std::clamp((1.0 - s) * z1 + s * z1 * z1 * z1, -1.0, 1.0));
}

/** A table sample through the vertical skew and the saturation, held to +-1. */
[[gnu::always_inline]] inline float shapedSample(float z0, float vskew, float S) {
    const float z1 = z0 + 0.5f * vskew * (1.f - z0 * z0);
    const float z2 = std::clamp((1.f - S) * z1 + S * z1 * z1 * z1, -1.f, 1.f);
    if (std::isnan(z2)) [[unlikely]]
        return shapedHugeSample(z0, vskew, S);
    return z2;
}

/** A sample (one-shot table) steps to its next frame where a cycle starts; past its last frame it
 * starts again while plays remain (always from seven voices up). False once it has played out, with
 * the frame left on the last pair. */
[[gnu::always_inline]] inline bool nextSampleFrame(int& frame, int& plays, int frames, int discrete) {
    frame += 1;
    if (frame <= frames + discrete - 3) return true;
    if (plays > 6) {
        frame = 0;
        return true;
    }
    plays -= 1;
    if (plays > 0) {
        frame = 0;
        return true;
    }
    frame = frames + discrete - 2;
    return false;
}

/** The formant's pitch ratio at b (0..1) through the block, from the latched formant to the current
 * one. Without formant the ratio is the block's constant P(0), `unity`; with both ends at 0 the blend
 * is a zero for any b (a finite one here), so it is not worked out. */
[[gnu::always_inline]] inline float formantRatio(BrevoStorage& s, float b, float latched, float now,
                                                 float unity) {
    if (latched == 0.f && now == 0.f) return unity;
    const float formant = -((1.f - b) * latched + b * now);
    return formant != 0.f ? s.note_to_pitch_centred(formant) : unity;
}

/** The horizontal skew of a cycle's ratio F at position x (0..1) in the cycle. Without skew the
 * factor is exactly 1 (a zero times finite terms, plus 1), and 1 * F is F. */
[[gnu::always_inline]] inline float skewedRatio(float F, float skew, float x) {
    if (skew == 0.f) return F;
    return (1.f + kSkewScale * 4.f * skew * x * (x - 1.f) * (2.f * x - 1.f)) * F;
}
}  // namespace

WavetableOscillator::WavetableOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : AbstractBlitOscillator(storage, slot, values) {}

void WavetableOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[wt_morph].set_name("Morph");
    p[wt_morph].set_type(ctl_morph);
    p[wt_morph].set_user_data(slotStorage);
    p[wt_skewv].set_name("Skew Vertical");
    p[wt_skewv].set_type(ctl_percent_bipolar);
    p[wt_saturate].set_name("Saturate");
    p[wt_saturate].set_type(ctl_percent);
    p[wt_formant].set_name("Formant");
    p[wt_formant].set_type(ctl_sync_pitch);
    p[wt_skewh].set_name("Skew Horizontal");
    p[wt_skewh].set_type(ctl_percent_bipolar);
    p[wt_unison_detune].set_name("Unison Detune");
    p[wt_unison_detune].set_type(ctl_unison_detune);
    p[wt_unison_voices].set_name("Unison Voices");
    p[wt_unison_voices].set_type(ctl_unison_voices);
}

void WavetableOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[wt_morph].value.f = 0.f;
    p[wt_morph].set_extend_range(true);
    p[wt_skewv].value.f = 0.f;
    p[wt_saturate].value.f = 0.f;
    p[wt_formant].value.f = 0.f;
    p[wt_skewh].value.f = 0.f;
    p[wt_unison_detune].value.f = 0.1f;
    p[wt_unison_voices].value.i = 1;
}

void WavetableOscillator::handleStreamingMismatches(int streamingRevision, int) {
    if (streamingRevision <= 16) slotStorage->param[wt_morph].set_extend_range(true);
}

int WavetableOscillator::mipLevelFor(float w, int N) {
    struct Row {
        float below;
        int minSamples, level;
    };
    static constexpr Row rows[] = {{0.028125f, 128, 6}, {0.05625f, 64, 5}, {0.1125f, 32, 4},
                                   {0.225f, 16, 3},     {0.45f, 8, 2},     {0.9f, 4, 1}};
    int first = 0;
    while (first < 6 && !(w < rows[first].below)) ++first;
    for (int i = first; i < 6; ++i)
        if (N >= rows[i].minSamples) return rows[i].level;
    return 0;
}

void WavetableOscillator::setTargets() {
    l_vskew.newValue(std::clamp(value(id_skewv), -1.f, 1.f));
    l_hskew.newValue(std::clamp(value(id_skewh), -1.f, 1.f));
    const float s = std::clamp(value(id_saturate), 0.f, 1.f);
    l_clip.newValue(-8.f * s * s * s);
    l_shape.newValue(std::clamp(value(id_morph), 0.f, 1.f));
    formant_now = std::max(0.f, value(id_formant));
}

float WavetableOscillator::leakCoefficient() const {
    const double f =
        kNoteZeroHz * engineStorage->note_to_pitch_centred(pitch) * engineStorage->sampleRateOversampledInv;
    return std::min(leak_ceiling, std::pow(0.99f, 4.f * static_cast<float>(std::min(1.0, f))));
}

void WavetableOscillator::framePosition(float morph, int& index, float& fraction) const {
    const int n = slotStorage->wavetable.n_tables;
    const float pos = static_cast<float>(n - 1 + discrete_frames) * 0.99999f * morph;
    float whole;
    fraction = std::modf(pos, &whole);
    index = std::min(std::max(static_cast<int>(whole), 0), std::max(n - 2 + discrete_frames, 0));
}

float WavetableOscillator::voiceRatio(int v) const {
    BrevoStorage& s = *engineStorage;
    double detune = static_cast<double>(blockDrift) * drift_sources[v].output;
    if (voice_count > 1)
        detune += (detune_start + v * detune_step) *
                  slotStorage->param[wt_unison_detune].get_extended(value(id_detune));
    if (slotStorage->param[wt_unison_detune].absolute)
        return std::max(0.1f, s.note_to_pitch_inv_ignoring_tuning(static_cast<float>(
                                  16.0 * detune * s.note_to_pitch_inv_ignoring_tuning(pitch) / 0.9443)));
    return s.note_to_pitch_inv_centred(static_cast<float>(detune));
}

void WavetableOscillator::init(float pitch0, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    auto& p = slotStorage->param;
    read_pos = 0;
    id_morph = p[wt_morph].id;
    id_skewv = p[wt_skewv].id;
    id_saturate = p[wt_saturate].id;
    id_formant = p[wt_formant].id;
    id_skewh = p[wt_skewh].id;
    id_detune = p[wt_unison_detune].id;
    integrator_out = integrator_out_right = 0.f;
    for (auto* s : {&l_hskew, &l_vskew, &l_clip, &l_shape}) s->setRate(0.05f, 0.95f);

    voice_count = std::clamp(p[wt_unison_voices].value.i, 1, max_unison);
    if (oneShot()) {
        one_shot_plays = voice_count;
        voice_count = 1;
    }
    if (is_display) voice_count = 1;
    prepare_unison(voice_count);
    clearBuffers();
    pitch = boundedPitch(pitch0);

    setTargets();
    leak_ramp.setInstant(leakCoefficient());
    for (auto* s : {&l_hskew, &l_vskew, &l_clip, &l_shape}) s->snap();
    formant_latched = formant_now;
    discrete_frames = p[wt_morph].extend_range ? 0 : 1;

    framePosition(std::clamp(p[wt_morph].value.f, 0.f, 1.f), frame_index, frame_fraction);
    frame_fraction_previous = frame_fraction;
    skew_h_latched = 0.f;
    if (oneShot()) {
        frame_fraction = 0.f;
        frame_index -= 1;  // the first cycle start advances it
    }

    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    for (int v = 0; v < voice_count; ++v) {
        phase_time[v] = fixedStart ? 0.f : engineStorage->random_unit();
        voice_state[v] = 0;
        last_value[v] = 0.f;
        mip_level[v] = 0;
        drift_sources[v].start(random_drift_start);
    }
    startFollowing();
}

template <bool FM>
void WavetableOscillator::convolute(int v, bool stereo, float until) {
    const Wavetable& wt = slotStorage->wavetable;
    const int N = wt.n_samples;
    const int n = wt.n_tables;
    BrevoStorage& s = *engineStorage;
    // The stores into the rings may alias any float of this object, so what the edges read is held
    // in locals for the run and written back at its end.
    const float* const kernels = s.sincTable12Narrow;
    const int base = FM ? read_pos + fm_sample : read_pos;
    const float spc = samples_per_cycle;
    const float rateInverse = fm_rate_inverse;
    const float r = voice_ratio[v];
    const float gain = voice_gain;
    const float panL = pan_left[v], panR = pan_right[v];
    const float vskew = l_vskew.value, S = l_clip.value, hskew = l_hskew.value;
    const float formantNow = formant_now, unity = unity_formant;
    const float fraction = frame_fraction, fractionPrevious = frame_fraction_previous;
    const int discrete = discrete_frames;
    const float pairWeight = static_cast<float>(1 - discrete);
    const bool shot = oneShot();
    float phase = phase_time[v];
    int state = voice_state[v];
    float last = last_value[v];
    int level = mip_level[v];
    float formantLatched = formant_latched, skewLatched = skew_h_latched;
    int frame = frame_index, plays = one_shot_plays;

    // What follows from the mip level and the frame pair: it changes only where a cycle starts.
    int M = 0;
    float step = 0.f;
    const float *table0 = nullptr, *table1 = nullptr;
    const auto readFrom = [&] {
        // A table replaced by a shorter one between blocks must not be read at a level it lacks.
        const int mip = std::min(level, std::max(wt.n_samples_log2 - 1, 0));
        step = static_cast<float>(1 << mip) / static_cast<float>(N);
        M = (N >> mip) - 1;
        // Frames read: the pair at frame_index, never past the table's last frame.
        const int first = std::clamp(frame, 0, n - 1);
        const int second = std::min(first + 1 - discrete, n - 1);
        table0 = wt.float_tables[mip][first];
        table1 = wt.float_tables[mip][second];
    };
    readFrom();

    while (phase < until) {
        const float tau = FM ? phase * spc * rateInverse : phase * spc;
        const ImpulsePosition at = impulseAt(base, tau, !FM);

        if (state == 0) {
            formantLatched = formantNow;
            skewLatched = hskew;
            if (shot && !nextSampleFrame(frame, plays, n, discrete)) {
                phase = 1e11f;  // played out: this voice never steps again
                continue;
            }
            level = mipLevelFor(spc / static_cast<float>(N), N);
            readFrom();
        }

        const float b = phase * spc / 16.f;
        const float F = formantRatio(s, b, formantLatched, formantNow, unity);
        const float kF = skewedRatio(F, skewLatched, (static_cast<float>(state) + 0.5f) * step);

        const int index = state & M;
        float length = kF * step;
        if (state >= M) length += 1.f - F;  // the compressed cycle is padded with the last level

        const float phi = (b * fraction + (1.f - b) * fractionPrevious) * pairWeight;
        const float z0 = (1.f - phi) * table0[index] + phi * table1[index];
        const float z2 = shapedSample(z0, vskew, S);

        const float height = (z2 - last) * gain;
        if (stereo)
            addKernelPair(kernels, at, height * panL, height * panR);
        else
            addKernel(kernels, impulse_buffer, at, height);
        last = z2;

        phase = std::max(0.f, phase + length * r);
        state = (index + 1) & M;
    }

    phase_time[v] = phase;
    voice_state[v] = state;
    last_value[v] = last;
    mip_level[v] = level;
    formant_latched = formantLatched;
    skew_h_latched = skewLatched;
    frame_index = frame;
    one_shot_plays = plays;
}

void WavetableOscillator::process_block(float pitch0, float drift, bool stereo, bool FM, float FMdepth) {
    const Wavetable* wt = canRender() ? &slotStorage->wavetable : nullptr;
    // Without frames (a failed load leaves none) there is nothing to read.
    if (!wt || wt->n_tables < 1 || wt->n_samples < 2) return renderSilence();
    const int n = wt->n_tables;
    const bool right = rightWorkedOut(stereo);

    pitch = boundedPitch(pitch0);
    samples_per_cycle = static_cast<float>(std::max(
        1.0, engineStorage->note_to_pitch_inv(pitch) * engineStorage->sampleRateOversampled / kNoteZeroHz));
    cycles_per_sample = 1.f / samples_per_cycle;
    blockDrift = drift;
    discrete_frames = slotStorage->param[wt_morph].extend_range ? 0 : 1;

    setTargets();
    leak_ramp.setTarget(leakCoefficient());
    for (auto* s : {&l_hskew, &l_vskew, &l_clip, &l_shape}) s->process();

    if (n == 1 || frame_index > n - 2 + discrete_frames) {
        frame_index = 0;
        frame_fraction = frame_fraction_previous = 0.f;
    } else if (oneShot()) {
        frame_fraction = frame_fraction_previous = 0.f;
    } else {
        const int i0 = frame_index;
        const float phi0 = frame_fraction;
        frame_fraction_previous = phi0;
        framePosition(l_shape.value, frame_index, frame_fraction);
        const int i1 = frame_index;
        // The pair changes only at a block boundary, once the old pair has glided to its far frame.
        if (i0 < i1) {
            if (phi0 != 1.f) {
                frame_index = i0;
                frame_fraction = 1.f;
            } else {
                frame_fraction_previous = 0.f;
            }
        } else if (i0 > i1) {
            if (phi0 != 0.f) {
                frame_index = i0;
                frame_fraction = 0.f;
            } else {
                frame_fraction_previous = 1.f;
            }
        }
    }

    // A voice's period ratio holds for the whole block: drift and detune change once per block.
    unity_formant = engineStorage->note_to_pitch_centred(0.f);
    if (FM && fmSource) {
        for (int v = 0; v < voice_count; ++v) {
            drift_sources[v].next();
            voice_ratio[v] = voiceRatio(v);
        }
        for (int k = 0; k < block_size; ++k) {
            const float factor = fmFactor(FMdepth, fmSource[k]);
            const float inc = cycles_per_sample * factor;
            fm_rate_inverse = reciprocalRefined(factor);
            fm_sample = k;
            for (int v = 0; v < voice_count; ++v) {
                if (phase_time[v] < inc) convolute<true>(v, right, inc);
                phase_time[v] -= inc;
            }
        }
    } else {
        const float B = block_size * cycles_per_sample;
        for (int v = 0; v < voice_count; ++v) {
            drift_sources[v].next();
            voice_ratio[v] = voiceRatio(v);
            convolute<false>(v, right, B);
            phase_time[v] -= B;
        }
    }

    for (int k = 0; k < block_size; ++k) {
        const float c = leak_ramp.ramp[k];
        integrator_out = integrator_out * c + impulse_buffer[read_pos + k];
        outputLeft[k] = integrator_out;
        if (right) {
            integrator_out_right = integrator_out_right * c + impulse_buffer_right[read_pos + k];
            outputRight[k] = integrator_out_right;
        }
    }
    if (stereo && !right) std::copy(std::begin(outputLeft), std::end(outputLeft), std::begin(outputRight));
    finishBlock(true, right, false);
}
