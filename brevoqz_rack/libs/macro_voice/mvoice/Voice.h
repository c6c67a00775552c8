#pragma once
// The macro-oscillator voice: sixteen synthesis engines behind one interface, one picked per block
// from the engine setting and its control voltage, with a trigger-started decay that can modulate
// pitch, timbre and morph, and a low-pass gate on both outputs. It always runs at 48 kHz and writes
// signed 16-bit sample pairs, inverted relative to the engine's signal.
#include <cstdint>

#include "AdditiveEngine.h"
#include "BassDrumEngine.h"
#include "ChordEngine.h"
#include "Engine.h"
#include "FMEngine.h"
#include "GrainEngine.h"
#include "HiHatEngine.h"
#include "ModalEngine.h"
#include "NoiseEngine.h"
#include "ParticleEngine.h"
#include "SnareDrumEngine.h"
#include "SpeechEngine.h"
#include "StringEngine.h"
#include "SwarmEngine.h"
#include "VirtualAnalogEngine.h"
#include "WaveshapingEngine.h"
#include "WavetableEngine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

class Voice {
  public:
    static constexpr unsigned kMaxBlockSize = 24;
    static constexpr int kNumEngines = 16;

    struct Frame {
        int16_t out;
        int16_t aux;
    };

    Voice();

    // Sets up every engine (each from the start of the shared scratch buffer) and restarts the voice.
    // May be called again at any time; engine objects are not rebuilt.
    void Init(dsputil::BufferAllocator* allocator);
    // 1 <= size <= kMaxBlockSize.
    void Render(const Patch& patch, const Modulations& modulations, Frame* frames, unsigned int size);

    // Puts an engine at an engine number (Init registers the voice's own). The caller has given it
    // its settings and its Init.
    void RegisterEngine(int index, Engine* engine) { engines_[index] = engine; }

    int active_engine() const { return previous_engine_index_; }
    // The engine at an engine number, as Init registered it (for measuring engines one by one).
    Engine* engine(int index) const { return engines_[index]; }

  private:
    struct ChannelOutput {
        float limiter_peak;
        float gate_gain;  // the gain the gate's ramp ended the last block on
        dsputil::StateVariableFilter gate_filter;
        void Init();
    };
    struct GateEnvelope {
        float value, gain, frequency, bleed;
        bool ramp_up;
    };

    int SelectEngine(float v);
    int FollowTrigger(const Modulations& modulations);
    void ModulateParameters(const Patch& patch, const Modulations& modulations, int engine_index,
                            float note_modulation, EngineParameters& p);
    float PrepareSpeech(const Patch& patch, const Modulations& modulations, float harmonics);
    void UpdateGate(const Patch& patch, bool level_connected, float level, float note, float short_decay);
    void Output(ChannelOutput& channel, float gain, float* buffer, Frame* frames, bool aux, unsigned size,
                bool bypass);

    // The engines, in engine-number order.
    VirtualAnalogEngine virtual_analog_engine_;
    WaveshapingEngine waveshaping_engine_;
    FMEngine fm_engine_;
    GrainEngine grain_engine_;
    AdditiveEngine additive_engine_;
    WavetableEngine wavetable_engine_;
    ChordEngine chord_engine_;
    SpeechEngine speech_engine_;
    SwarmEngine swarm_engine_;
    NoiseEngine noise_engine_;
    ParticleEngine particle_engine_;
    StringEngine string_engine_;
    ModalEngine modal_engine_;
    BassDrumEngine bass_drum_engine_;
    SnareDrumEngine snare_drum_engine_;
    HiHatEngine hi_hat_engine_;

    Engine* engines_[kNumEngines];
    int num_engines_{0};

    int last_quantised_{0};
    int previous_engine_index_{-1};
    float engine_cv_{0.f};
    float previous_note_modulation_{0.f};
    bool trigger_state_{false};
    float decay_{0.f};
    GateEnvelope gate_{};
    ChannelOutput out_channel_{};
    ChannelOutput aux_channel_{};

    float out_buffer_[kMaxBlockSize];
    float aux_buffer_[kMaxBlockSize];
};

}  // namespace mvoice
