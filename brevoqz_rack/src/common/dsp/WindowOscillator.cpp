#include "WindowOscillator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
// 8.175799 Hz (note 0) x 32768: the 16.16 phase advance per oscillator-rate sample at pitch ratio 1,
// in window-table samples per host-rate unit.
constexpr float kPhaseScale = 267904.6f;
constexpr double kThirtyTwoPi = 100.53096491487338;

int log2Of(int n) {
    int l = 0;
    while ((1 << (l + 1)) <= n) ++l;
    return l;
}
}  // namespace

WindowOscillator::WindowOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values), cut(storage) {}

void WindowOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[win_morph].set_name("Morph");
    p[win_morph].set_type(ctl_morph);
    p[win_morph].set_user_data(slotStorage);
    p[win_formant].set_name("Formant");
    p[win_formant].set_type(ctl_pitch_semitones_wide);
    p[win_window].set_name("Window");
    p[win_window].set_type(ctl_window_shape);
    p[win_lowcut].set_name("Low Cut");
    p[win_lowcut].set_type(ctl_freq_audible_deactivatable_low);
    p[win_highcut].set_name("High Cut");
    p[win_highcut].set_type(ctl_freq_audible_deactivatable_high);
    p[win_unison_detune].set_name("Unison Detune");
    p[win_unison_detune].set_type(ctl_unison_detune);
    p[win_unison_voices].set_name("Unison Voices");
    p[win_unison_voices].set_type(ctl_unison_voices);
}

void WindowOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[win_morph].value.f = 0.f;
    p[win_formant].value.f = 0.f;
    p[win_window].value.i = 0;
    p[win_lowcut].value.f = p[win_lowcut].min_value.f;
    p[win_lowcut].deactivated = true;
    p[win_highcut].value.f = p[win_highcut].max_value.f;
    p[win_highcut].deactivated = true;
    p[win_unison_detune].value.f = 0.1f;
    p[win_unison_voices].value.i = 1;
}

void WindowOscillator::handleStreamingMismatches(int r, int) {
    auto& p = slotStorage->param;
    if (r <= 12) {
        p[win_lowcut].value.f = p[win_lowcut].min_value.f;
        p[win_lowcut].deactivated = true;
        p[win_highcut].value.f = p[win_highcut].max_value.f;
        p[win_highcut].deactivated = true;
    }
    if (r <= 15 && p[win_unison_voices].value.i == 1) slotStorage->retrigger.value.b = true;
}

int32_t WindowOscillator::roundToInt32(float x) {
    if (!(x >= -2147483648.f && x < 2147483648.f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(x));
}

int WindowOscillator::mipLevelOf(int64_t x, int maxLevel) {
    if (x <= 0) return 0;
    int l = 0;
    while ((x >> (l + 1)) != 0) ++l;
    return std::clamp(l - 16, 0, std::max(maxLevel, 0));
}

bool WindowOscillator::renderable() const {
    if (!canRender()) return false;
    const Wavetable& window = engineStorage->windowWavetable;
    const Wavetable& wave = slotStorage->wavetable;
    // Without frames (a failed load leaves none) or without windows there is nothing to read.
    return window.n_samples >= 2 && window.n_tables >= 1 && wave.n_samples >= 2 && wave.n_tables >= 1;
}

void WindowOscillator::init(float, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    std::fill(std::begin(window_pos), std::end(window_pos), 0u);
    std::fill(std::begin(window_ratio), std::end(window_ratio), 0);
    std::fill(std::begin(frame_a), std::end(frame_a), 0);
    std::fill(std::begin(frame_b), std::end(frame_b), 0);
    std::fill(std::begin(formant_mul), std::end(formant_mul), 0);
    for (auto& g : pan_gain) g[0] = g[1] = 0;
    for (auto& d : drift_sources) d = {};
    for (auto& row : fm_ratio) std::fill(std::begin(row), std::end(row), 0);

    auto& p = slotStorage->param;
    morph.setRate(0.05f, 0.95f);
    morph.value = morph.target = std::clamp(value(win_morph), 0.f, 1.f);
    morph.first = false;

    const uint32_t W = static_cast<uint32_t>(engineStorage->windowWavetable.n_samples);
    auto randomDrift = [](Brevo::Oscillator::DriftLFO<>& d) {
        d.integrator = static_cast<float>(static_cast<double>(Brevo::Oscillator::randUnit()) * 0.0005);
    };
    const bool retrigger = slotStorage->retrigger.value.b;
    const int voices = p[win_unison_voices].value.i;
    if (is_display) {
        voice_count = 1;
        out_attenuation = 1.f / 16777216.f;
        detune_step = 1.f;
        detune_start = 0.f;
        pan_gain[0][0] = pan_gain[0][1] = 128;
        window_pos[0] = 2 * W * 65536u;
        if (random_drift_start) randomDrift(drift_sources[0]);
    } else {
        voice_count = std::clamp(voices, 1, rendered_unison);
        out_attenuation = 1.f / (std::sqrt(static_cast<float>(voice_count)) * 16777216.f);
        const uint32_t mask = W ? W - 1 : 0;
        if (voices <= 1) {
            detune_step = 1.f;
            detune_start = 0.f;
            pan_gain[0][0] = pan_gain[0][1] = 128;
            window_pos[0] = retrigger
                                ? 2 * W * 65536u
                                : (W + (static_cast<uint32_t>(engineStorage->random_int()) & mask)) * 65536u;
            if (random_drift_start) randomDrift(drift_sources[0]);
        } else {
            const int N = voice_count;
            detune_step = 2.f / static_cast<float>(N - 1);
            detune_start = -1.f;
            const float mid = static_cast<float>(N * 0.5 - 0.5);
            for (int i = 0; i < N; ++i) {
                float d = std::fabs(static_cast<float>(i) - mid) / mid;
                if ((N & 1) && i >= N / 2) d = -d;
                if (i & 1) d = -d;
                if (d > 2.f) {
                    pan_gain[i][0] = 0;
                    pan_gain[i][1] = 192;
                } else {
                    d = std::max(d, -2.f);
                    auto gain = [](float g) {
                        return static_cast<uint8_t>(std::clamp(static_cast<int>(g * 128.f), 0, 255));
                    };
                    pan_gain[i][0] = gain(1.f - 0.75f * d - 0.25f * d * d);
                    pan_gain[i][1] = gain(1.f + 0.75f * d - 0.25f * d * d);
                }
                window_pos[i] =
                    retrigger ? (W + static_cast<uint32_t>(i) * W / static_cast<uint32_t>(N)) * 65536u
                              : (W + (static_cast<uint32_t>(engineStorage->random_int()) & mask)) * 65536u;
                randomDrift(drift_sources[i]);
            }
        }
    }
    cut.start(p[win_lowcut], p[win_highcut]);
}

void WindowOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float FMdepth) {
    if (!renderable()) return renderSilence();
    std::fill(std::begin(sum_left), std::end(sum_left), 0);
    if (stereo) std::fill(std::begin(sum_right), std::end(sum_right), 0);
    blockDrift = drift;

    const float target = std::clamp(value(win_morph), 0.f, 1.f);
    morph.target = target;
    if (morph.first) {
        morph.value = target;
        morph.first = false;
    } else {
        morph.value = 0.05f * target + 0.95f * morph.value;
    }

    const Parameter& detune = slotStorage->param[win_unison_detune];
    float a = detune.get_extended(value(win_unison_detune));
    if (detune.absolute) {
        a = a * engineStorage->note_to_pitch_inv_ignoring_tuning(std::min(pitch, 148.f)) * 16.f;
        a = static_cast<float>(a / 0.9443);
    }

    const float W = static_cast<float>(engineStorage->windowWavetable.n_samples);
    const float rateInv = engineStorage->sampleRateInv;
    const bool pm = FM && fmSource;
    for (int i = 0; i < voice_count; ++i) {
        drift_sources[i].next();
        const float f = engineStorage->note_to_pitch(pitch + drift * drift_sources[i].output +
                                                     (detune_start + i * detune_step) * a);
        window_ratio[i] = roundToInt32(f * kPhaseScale * W * rateInv);
        if (pm) {
            fm_depth[i].newValue(static_cast<float>(kThirtyTwoPi * FMdepth * FMdepth * FMdepth));
            for (int k = 0; k < 16; ++k) {
                const float factor = static_cast<float>(1.0 + fm_depth[i].value * fmSource[k]);
                fm_ratio[i][k] = roundToInt32(f * kPhaseScale * factor * W * rateInv);
                fm_depth[i].process();
            }
        }
    }

    const bool full = slotStorage->wavetable.flags & wtf_int16_is_16;
    if (pm)
        full ? ProcessWindowOscs<true, true>(stereo) : ProcessWindowOscs<true, false>(stereo);
    else
        full ? ProcessWindowOscs<false, true>(stereo) : ProcessWindowOscs<false, false>(stereo);

    for (int k = 0; k < 16; ++k) outputLeft[k] = static_cast<float>(sum_left[k]) * out_attenuation;
    if (stereo)
        for (int k = 0; k < 16; ++k) outputRight[k] = static_cast<float>(sum_right[k]) * out_attenuation;
    applyFilter();
}

template <bool FM, bool Full>
void WindowOscillator::ProcessWindowOscs(bool stereo) {
    const Wavetable& wave = slotStorage->wavetable;
    const Wavetable& window = engineStorage->windowWavetable;
    const int F = wave.n_tables;
    const bool continuous = slotStorage->param[win_morph].extend_range;

    const float x = static_cast<float>(F) * morph.value;
    const int T = std::clamp(static_cast<int>(x), 0, F - 1);
    const int T1 = std::clamp(T + 1, 0, F - 1);
    const float frac = continuous ? std::clamp(x - static_cast<float>(T), 0.f, 1.f) : 0.f;

    const int logS = log2Of(wave.n_samples), logW = log2Of(window.n_samples);
    int64_t M = static_cast<int64_t>(engineStorage->note_to_pitch_centred(value(win_formant)) * 65536.f);
    M = logS > logW ? M << (logS - logW) : M >> (logW - logS);
    const int32_t formant = static_cast<int32_t>(std::clamp<int64_t>(M, 1, INT32_MAX));

    const int shape =
        std::clamp(paramValues[slotStorage->param[win_window].id].i, 0, std::min(8, window.n_tables - 1));
    const uint32_t waveMask = static_cast<uint32_t>(wave.n_samples) * 65536u - 1u;
    const uint32_t windowMask = static_cast<uint32_t>(window.n_samples) * 65536u - 1u;
    const int16_t* taps = engineStorage->sincTable8I16;
    constexpr int shift = Full ? 14 : 13;

    for (int i = 0; i < voice_count; ++i) {
        if (frame_a[i] >= F || continuous) frame_a[i] = T;
        if (frame_b[i] >= F || continuous) frame_b[i] = T1;
        const int32_t r = FM ? fm_ratio[i][0] : window_ratio[i];
        const int level = mipLevelOf(((static_cast<int64_t>(formant) * 3 * r) >> 16) >> 1, logS - 1);
        const int levelW = mipLevelOf((static_cast<int64_t>(r) * 3) >> 1, logW - 1);
        const int16_t* win = window.int16_tables[levelW][shape];
        uint32_t p = window_pos[i];
        for (int k = 0; k < 16; ++k) {
            p += static_cast<uint32_t>(FM ? fm_ratio[i][k] : r);
            if (p & ~windowMask) {
                // A new grain: latch the frames and the formant it reads.
                p &= windowMask;
                formant_mul[i] = formant;
                frame_a[i] = T;
                frame_b[i] = T1;
            }
            const uint32_t q = static_cast<uint32_t>(
                                   (static_cast<uint64_t>(p) * static_cast<uint64_t>(formant_mul[i])) >> 16) &
                               waveMask;
            const int16_t* fa = wave.int16_tables[level][frame_a[i]];
            const int16_t* fb = wave.int16_tables[level][frame_b[i]];
            const int16_t* rowTaps = taps + ((q >> (level + 8)) & 255) * 8;
            const uint32_t index = q >> (level + 16);
            // Sums wrap as 32-bit words, as the fixed-point design assumes; never a signed overflow.
            uint32_t A = 0, B = 0;
            for (int j = 0; j < 8; ++j) {
                A += static_cast<uint32_t>(rowTaps[j] * fa[index + j]);
                B += static_cast<uint32_t>(rowTaps[j] * fb[index + j]);
            }
            const int16_t* windowTaps = taps + ((p >> (levelW + 8)) & 255) * 8;
            const uint32_t windowIndex = p >> (levelW + 16);
            uint32_t Wn = 0;
            for (int j = 0; j < 8; ++j) Wn += static_cast<uint32_t>(windowTaps[j] * win[windowIndex + j]);

            const int32_t mix =
                static_cast<int32_t>(frac * static_cast<float>(static_cast<int32_t>(B) >> shift) +
                                     (1.f - frac) * static_cast<float>(static_cast<int32_t>(A) >> shift));
            const int32_t out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(Wn) >> 13) *
                                                     static_cast<uint32_t>(mix));
            if (stereo) {
                const int32_t o = out >> 7;
                sum_left[k] = static_cast<int32_t>(
                    static_cast<uint32_t>(sum_left[k]) +
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(o) * pan_gain[i][0]) >>
                                          6));
                sum_right[k] = static_cast<int32_t>(
                    static_cast<uint32_t>(sum_right[k]) +
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(o) * pan_gain[i][1]) >>
                                          6));
            } else {
                sum_left[k] = static_cast<int32_t>(static_cast<uint32_t>(sum_left[k]) +
                                                   static_cast<uint32_t>(out >> 6));
            }
        }
        window_pos[i] = p;
    }
}

void WindowOscillator::applyFilter() {
    auto& p = slotStorage->param;
    cut.apply(p[win_lowcut], value(win_lowcut), p[win_highcut], value(win_highcut), outputLeft, outputRight);
}
