#include "GrainEngine.h"

#include <algorithm>
#include <cmath>

#include "BandLimited.h"
#include "Resources.h"

namespace mvoice {
namespace {
// A sine formant at phase f windowed by a sine carrier at phase c whose phase is warped by shape: a
// short burst (shape near 0) through a skewed cycle to a slow half cycle (shape near 1).
float Grainlet(float c, float f, float shape, float bleed) {
    const float x = 3.f * shape;
    const int region = static_cast<int>(x);
    const float s = 1.f - (x - static_cast<float>(region));
    float p;
    if (region == 0) {
        p = std::min((1.f + 15.f * s * s * s) * c, 1.f) + 0.75f;
    } else if (region == 1) {
        const float a = 0.001f + 0.499f * s * s * s;
        p = c < a ? 0.5f * c / a : 0.5f + 0.5f * (c - a) / (1.f - a);
        p += 0.75f;
    } else {
        const float r = 1.f - s;
        p = std::min((0.5f + 14.5f * r * r * r) * c + 0.25f, 0.75f);
    }
    return (SineOfCycles(f) + bleed) * (SineOfCycles(p) + 1.f) * 0.25f / (bleed + 1.f);
}

// A formant sine under a raised-cosine ramp restarting at every discontinuity phase wrap, shaped by a
// window (yf) and a carrier contour (yc).
float Z(float c, float d, float f, float yc, float yf) {
    float ramp = 0.5f * (1.f + SineOfCycles(0.5f * d + 0.25f));
    float offset, shift;
    if (yf < 0.333f) {
        offset = 1.f;
        shift = 0.25f + 1.5f * yf;
    } else if (yf < 0.666f) {
        shift = 0.7495f - 0.75f * (yf - 0.33f);
        offset = -SineOfCycles(shift);
    } else {
        shift = 0.7495f - 0.75f * (yf - 0.33f);
        offset = 0.001f;
    }
    const float formant = SineOfCycles(f + shift);
    float contour;
    if (yc < 0.5f) {
        if (c >= 0.5f) ramp *= 2.f * yc;
        contour = 1.f + (SineOfCycles(c + 0.25f) - 1.f) * 2.f * yc;
    } else {
        contour = SineOfCycles(c + 0.5f * yc);
    }
    return (ramp * (formant + offset) - offset) * contour;
}
}  // namespace

void GrainletOscillator::Init() {
    carrier_phase_ = formant_phase_ = next_sample_ = 0.f;
    carrier_frequency_ = formant_frequency_ = carrier_shape_ = carrier_bleed_ = 0.f;
}

void GrainletOscillator::Render(float carrier_frequency, float formant_frequency, float carrier_shape,
                                float carrier_bleed, float* out, unsigned size) {
    dsputil::StoredRamp fc(carrier_frequency_, std::min(carrier_frequency, 0.125f), size);
    dsputil::StoredRamp ff(formant_frequency_, std::min(formant_frequency, 0.25f), size);
    dsputil::StoredRamp shape(carrier_shape_, carrier_shape, size);
    dsputil::StoredRamp bleed(carrier_bleed_, carrier_bleed, size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float f0 = fc.next();
        const float f1 = ff.next();
        const float s0 = carrier_shape_, b0 = carrier_bleed_;
        const float s = shape.next();
        const float b = bleed.next();
        float this_sample = next_sample;
        next_sample = 0.f;
        carrier_phase_ += f0;
        if (carrier_phase_ >= 1.f) {
            carrier_phase_ -= 1.f;
            const float t = carrier_phase_ / f0;
            // The window restarts between two samples: shape and bleed as they were at that instant.
            const float before = Grainlet(1.f, formant_phase_ + (1.f - t) * f1, s0 + (1.f - t) * shape.step,
                                          b0 + (1.f - t) * bleed.step);
            const float after = Grainlet(0.f, 0.f, s, b);
            const float d = after - before;
            this_sample += d * ThisBlepSample(t);
            next_sample += d * NextBlepSample(t);
            formant_phase_ = t * f1;
        } else {
            formant_phase_ += f1;
            if (formant_phase_ >= 1.f) formant_phase_ -= 1.f;
        }
        next_sample += Grainlet(carrier_phase_, formant_phase_, s, b);
        out[i] = this_sample;
    }
    next_sample_ = next_sample;
}

void ZOscillator::Init() {
    carrier_phase_ = discontinuity_phase_ = formant_phase_ = next_sample_ = 0.f;
    carrier_frequency_ = formant_frequency_ = carrier_shape_ = window_shape_ = 0.f;
}

void ZOscillator::Render(float carrier_frequency, float formant_frequency, float carrier_shape,
                         float window_shape, float* out, unsigned size) {
    dsputil::StoredRamp fc(carrier_frequency_, std::min(carrier_frequency, 0.125f), size);
    dsputil::StoredRamp ff(formant_frequency_, std::min(formant_frequency, 0.25f), size);
    dsputil::StoredRamp shape(carrier_shape_, carrier_shape, size);
    dsputil::StoredRamp window(window_shape_, window_shape, size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float f0 = fc.next();
        const float f1 = ff.next();
        const float yc0 = carrier_shape_, yf0 = window_shape_;
        const float yc = shape.next();
        const float yf = window.next();
        float this_sample = next_sample;
        next_sample = 0.f;
        carrier_phase_ += f0;
        discontinuity_phase_ += 2.f * f0;
        if (discontinuity_phase_ >= 1.f) {
            discontinuity_phase_ -= 1.f;
            const float t = discontinuity_phase_ / (2.f * f0);
            const bool carrier_wrapped = carrier_phase_ >= 1.f;
            const float before = Z(carrier_wrapped ? 1.f : 0.5f, 1.f, formant_phase_ + (1.f - t) * f1,
                                   yc0 + (1.f - t) * shape.step, yf0 + (1.f - t) * window.step);
            const float after = Z(carrier_wrapped ? 0.f : 0.5f, 0.f, 0.f, yc, yf);
            const float d = after - before;
            this_sample += d * ThisBlepSample(t);
            next_sample += d * NextBlepSample(t);
            formant_phase_ = t * f1;
            if (carrier_phase_ > 1.f) carrier_phase_ = discontinuity_phase_ * 0.5f;
        } else {
            formant_phase_ += f1;
            if (formant_phase_ >= 1.f) formant_phase_ -= 1.f;
        }
        if (carrier_phase_ >= 1.f) carrier_phase_ -= 1.f;
        next_sample += Z(carrier_phase_, discontinuity_phase_, formant_phase_, yc, yf);
        out[i] = this_sample;
    }
    next_sample_ = next_sample;
}

void GrainEngine::Init(dsputil::BufferAllocator*) {
    for (auto& g : grainlet_) g.Init();
    z_oscillator_.Init();
    for (auto& f : dc_blocker_) f.Init();
}

void GrainEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float formant = NoteFrequency(24.f + 84.f * parameters.timbre);
    const float h = parameters.harmonics;
    const float ratio = dsputil::PitchRatioFromSemitones(48.f * h - 24.f);
    const float bleed = h < 0.5f ? (1.f - 2.f * h) * (1.f + 2.f * h) : 0.f;
    // Above 2 kHz the window keeps its middle shape, whose spectrum stays narrow.
    const float carrier_shape = 0.33f + (parameters.morph - 0.33f) * std::max(0.f, 1.f - 24.f * f0);

    grainlet_[0].Render(f0, formant, carrier_shape, bleed, out, size);
    grainlet_[1].Render(f0, formant * ratio, carrier_shape, bleed, aux, size);
    for (auto& f : dc_blocker_) f.SetCutoff(0.3f * f0);
    for (unsigned i = 0; i < size; ++i) out[i] = dc_blocker_[0].Process(out[i] + aux[i]).hp;

    z_oscillator_.Render(f0, NoteFrequency(parameters.note + 96.f * parameters.timbre), parameters.morph, h,
                         aux, size);
    for (unsigned i = 0; i < size; ++i) aux[i] = dc_blocker_[1].Process(aux[i]).hp;
}

}  // namespace mvoice
