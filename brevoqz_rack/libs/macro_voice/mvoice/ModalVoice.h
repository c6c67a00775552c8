#pragma once
// A struck or bowed object: an impulse or sparse dust, low-passed, excites a bank of up to 24 tuned
// band-pass modes whose spacing stretches with the structure (stiffness) and whose decay follows
// damping and brightness.
#include <array>

#include "dsputil/DspUtil.h"

namespace mvoice {

// Stiffness of the modal bank, indexed by structure x 64: negative (compressed partials) up to
// entry 16, zero to 19, then rising to 2.
extern const std::array<float, 65> lut_stiffness;

class Resonator {
  public:
    static constexpr int kMaxModes = 24;

    // position: where the object is struck (0..1), setting the modes' amplitudes.
    void Init(float position, int resolution);
    // Adds size samples to out; modes run in groups of four, a last partial group is skipped.
    void Process(float f0, float structure, float brightness, float damping, const float* in, float* out,
                 unsigned size);

  private:
    static constexpr int kGroupSize = 4;

    int resolution_;
    float mode_amplitude_[kMaxModes];
    // Integrator states of the modes' band-pass filters, four modes side by side.
    struct Group {
        float state_1[kGroupSize], state_2[kGroupSize];
    };
    Group groups_[kMaxModes / kGroupSize];
};

class ModalVoice {
  public:
    void Init();
    // sustain bows the object with dust; trigger strikes it. temp: scratch of at least size floats.
    // Adds the modes to out and the excitation to aux.
    void Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness,
                float damping, float* temp, float* out, float* aux, unsigned size);

  private:
    dsputil::StateVariableFilter excitation_filter_;  // coefficients set on every call
    Resonator resonator_;
};

}  // namespace mvoice
