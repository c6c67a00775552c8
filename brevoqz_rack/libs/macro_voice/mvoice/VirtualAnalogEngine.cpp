#include "VirtualAnalogEngine.h"

#include <algorithm>
#include <cmath>

#include "BandLimited.h"
#include "Resources.h"
#include "Voice.h"
#include "basic_blocks/dsp/Clamp.h"

namespace mvoice {
namespace {
using vlk::basic_blocks::dsp::clampNanLow;
// Detune points of the Harmonics control, in semitones: unison, fifth, octave, twelfth, two octaves.
const float intervals[5] = {0.f, 7.f, 12.f, 19.f, 24.f};

float DetuneFromHarmonics(float harmonics) {
    const float y = 2.f * harmonics - 1.f;
    if (y <= -1.f) return -intervals[4];
    if (y >= 1.f) return intervals[4];
    const float x = 4.f * std::fabs(y);
    const int i = static_cast<int>(x);
    const float magnitude = intervals[i] + (x - static_cast<float>(i)) * (intervals[i + 1] - intervals[i]);
    return y < 0.f ? -magnitude : magnitude;
}

// The pulse width an oscillator can render cleanly at frequency f.
float PulseWidthTarget(float pw, float f) {
    if (f >= 0.25f) return 0.5f;
    return clampNanLow(pw, 2.f * f, 1.f - 2.f * f);
}
}  // namespace

void SyncShapeOscillator::Init() {
    master_phase_ = slave_phase_ = next_sample_ = 0.f;
    previous_pw_ = 0.5f;
    high_ = false;
    master_frequency_ = 0.f;
    slave_frequency_ = 0.01f;
    pw_ = 0.5f;
    waveshape_ = 0.f;
}

void SyncShapeOscillator::Render(float master_frequency, float frequency, float pw, float waveshape,
                                 float* out, unsigned size) {
    master_frequency = std::min(master_frequency, 0.25f);
    frequency = std::min(frequency, 0.25f);
    pw = PulseWidthTarget(pw, frequency);
    dsputil::StoredRamp fm(master_frequency_, master_frequency, size);
    dsputil::StoredRamp fs(slave_frequency_, frequency, size);
    dsputil::StoredRamp pwm(pw_, pw, size);
    dsputil::StoredRamp shape(waveshape_, waveshape, size);

    float next_sample = next_sample_;
    // The slopes change only while the pulse width moves: divide only then.
    float slopes_pw = -1.f, slope_up = 0.f, slope_down = 0.f;
    for (unsigned i = 0; i < size; ++i) {
        const float f_master = fm.next();
        const float f = fs.next();
        const float p = pwm.next();
        const float w = shape.next();
        float this_sample = next_sample;
        next_sample = 0.f;

        const float square_amount = std::max(w - 0.5f, 0.f) * 2.f;
        const float triangle_amount = std::max(1.f - w * 2.f, 0.f);
        if (p != slopes_pw) {
            slopes_pw = p;
            slope_up = 1.f / p;
            slope_down = 1.f / (1.f - p);
        }
        const float triangle_step = (slope_up + slope_down) * f * triangle_amount;
        auto naive = [&](float phase) {
            float a = phase;
            const float square = phase < p ? 0.f : 1.f;
            const float triangle = phase < p ? phase * slope_up : 1.f - (phase - p) * slope_down;
            a += (square - a) * square_amount;
            a += (triangle - a) * triangle_amount;
            return a;
        };

        bool reset = false;
        bool transition_during_reset = false;
        float reset_time = 0.f;
        master_phase_ += f_master;
        if (master_phase_ >= 1.f) {
            master_phase_ -= 1.f;
            reset_time = master_phase_ / f_master;
            float slave_phase_at_reset = slave_phase_ + (1.f - reset_time) * f;
            reset = true;
            if (slave_phase_at_reset >= 1.f) {
                slave_phase_at_reset -= 1.f;
                transition_during_reset = true;
            }
            if (!high_ && slave_phase_at_reset >= p) transition_during_reset = true;
            const float value = naive(slave_phase_at_reset);
            this_sample -= value * ThisBlepSample(reset_time);
            next_sample -= value * NextBlepSample(reset_time);
        }

        slave_phase_ += f;
        // The slave's own edges; frequencies stay at or below a quarter, so this ends within a cycle.
        while (transition_during_reset || !reset) {
            if (!high_) {
                if (slave_phase_ < p) break;
                const float t = (slave_phase_ - p) / (previous_pw_ - p + f);
                this_sample +=
                    square_amount * ThisBlepSample(t) - triangle_step * ThisIntegratedBlepSample(t);
                next_sample +=
                    square_amount * NextBlepSample(t) - triangle_step * NextIntegratedBlepSample(t);
                high_ = true;
            }
            if (high_) {
                if (slave_phase_ < 1.f) break;
                slave_phase_ -= 1.f;
                const float t = slave_phase_ / f;
                this_sample += -(1.f - triangle_amount) * ThisBlepSample(t) +
                               triangle_step * ThisIntegratedBlepSample(t);
                next_sample += -(1.f - triangle_amount) * NextBlepSample(t) +
                               triangle_step * NextIntegratedBlepSample(t);
                high_ = false;
            }
        }

        if (reset) {
            slave_phase_ = reset_time * f;
            high_ = false;
        }

        next_sample += naive(slave_phase_);
        previous_pw_ = p;
        out[i] = 2.f * this_sample - 1.f;
    }
    next_sample_ = next_sample;
}

void PlateauSawOscillator::Init() {
    phase_ = next_sample_ = 0.f;
    previous_pw_ = 0.5f;
    high_ = false;
    frequency_ = 0.01f;
    pw_ = 0.5f;
    waveshape_ = 0.f;
}

void PlateauSawOscillator::Render(float frequency, float pw, float waveshape, float* out, unsigned size) {
    frequency = std::min(frequency, 0.25f);
    pw = PulseWidthTarget(pw, frequency);
    dsputil::StoredRamp fr(frequency_, frequency, size);
    dsputil::StoredRamp pwm(pw_, pw, size);
    dsputil::StoredRamp shape(waveshape_, waveshape, size);

    // The ramp rises to 1.2 at the plateau's far end, so the output is scaled back by 1 / 1.2.
    constexpr float kPlateau = 1.2f;
    float next_sample = next_sample_;
    float slopes_pw = -1.f, slope_up = 0.f, slope_down = 0.f;
    for (unsigned i = 0; i < size; ++i) {
        const float f = fr.next();
        const float p = pwm.next();
        const float w = shape.next();
        float this_sample = next_sample;
        next_sample = 0.f;

        if (p != slopes_pw) {
            slopes_pw = p;
            slope_up = 1.f / p;
            slope_down = 1.f / (1.f - p);
        }
        const float triangle_step = (slope_up + slope_down) * f * w;
        phase_ += f;

        if (!high_ && phase_ >= p) {
            const float t = (phase_ - p) / (previous_pw_ - p + f);
            const float plateau_step = (kPlateau - p) * (1.f - w);
            this_sample += plateau_step * ThisBlepSample(t) - triangle_step * ThisIntegratedBlepSample(t);
            next_sample += plateau_step * NextBlepSample(t) - triangle_step * NextIntegratedBlepSample(t);
            high_ = true;
        } else if (phase_ >= 1.f) {
            high_ = false;
            phase_ -= 1.f;
            const float t = phase_ / f;
            this_sample +=
                -kPlateau * (1.f - w) * ThisBlepSample(t) + triangle_step * ThisIntegratedBlepSample(t);
            next_sample +=
                -kPlateau * (1.f - w) * NextBlepSample(t) + triangle_step * NextIntegratedBlepSample(t);
        }

        previous_pw_ = p;
        out[i] = (2.f * this_sample - 1.f) / kPlateau;

        const float plateau = phase_ < p ? phase_ : kPlateau;
        const float triangle = phase_ < p ? phase_ * slope_up : 1.f - (phase_ - p) * slope_down;
        next_sample += (1.f - w) * plateau + w * triangle;
    }
    next_sample_ = next_sample;
}

void VirtualAnalogEngine::Init(dsputil::BufferAllocator* allocator) {
    primary_.Init();
    auxiliary_.Init();
    sync_.Init();
    variable_saw_.Init();
    auxiliary_amount_ = 0.f;
    xmod_amount_ = 0.f;
    temp_buffer_ = allocator->Allocate<float>(Voice::kMaxBlockSize);
}

void VirtualAnalogEngine::Render(const EngineParameters& parameters, float* out, float* aux,
                                 unsigned int size, bool*) {
    const float note = parameters.note;
    const float timbre = parameters.timbre;
    const float morph = parameters.morph;

    const float detune = DetuneFromHarmonics(parameters.harmonics);
    const float sync_amount = 48.f * (timbre * timbre);
    const float primary = NoteFrequency(note);
    const float detuned = NoteFrequency(note + detune);
    const float primary_sync = NoteFrequency(note + sync_amount);
    const float detuned_sync = NoteFrequency(note + detune + sync_amount);

    // Auxiliary: the difference of two synced oscillators a detune apart.
    const float shape = clampNanLow(1.5f * morph, 0.f, 1.f);
    const float pw = clampNanLow(0.5f + 1.46f * (morph - 0.66f), 0.5f, 0.995f);
    primary_.Render(primary, primary_sync, pw, shape, out, size);
    auxiliary_.Render(detuned, detuned_sync, pw, shape, aux, size);
    for (unsigned i = 0; i < size; ++i) aux[i] = (aux[i] - out[i]) * 0.5f;

    // Main: a synced square beside the plateau saw.
    const float square_pw = clampNanLow(1.3f * timbre - 0.15f, 0.005f, 0.5f);
    const float square_sync = timbre < 0.5f ? 0.f : 4.f * 48.f * ((timbre - 0.5f) * (timbre - 0.5f));
    const float square_gain = std::min(8.f * timbre, 1.f);
    const float saw_pw =
        clampNanLow(1.1f * (morph < 0.5f ? morph + 0.5f : 1.f - 2.f * (morph - 0.5f)), 0.005f, 1.f);
    const float saw_shape = clampNanLow(10.f - 21.f * morph, 0.f, 1.f);
    const float saw_gain = clampNanLow(8.f * (1.f - morph), 0.02f, 1.f);

    float* square = temp_buffer_;
    sync_.Render(primary, NoteFrequency(note + square_sync), square_pw, 1.f, square, size);
    variable_saw_.Render(detuned, saw_pw, saw_shape, out, size);

    const float norm = 1.f / std::max(square_gain, saw_gain);
    dsputil::StoredRamp saw_level(xmod_amount_, 0.5f * saw_gain * norm, size);
    dsputil::StoredRamp square_level(auxiliary_amount_, 0.3f * square_gain * norm, size);
    for (unsigned i = 0; i < size; ++i) {
        const float s = saw_level.next();
        const float q = square_level.next();
        out[i] = out[i] * s + square[i] * q;
    }
}

}  // namespace mvoice
