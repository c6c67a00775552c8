#pragma once
// Oscillator type 11: every sample comes from the top 8 bits of a 32-bit phase and an 8-bit wave
// source (a fixed sine, ramp, pulse, noise, raw bytes of live engine objects, the audio input, seven
// shaped sines or a 16-harmonic additive table). The byte path can be masked, wrapped, folded at a
// threshold and bit-crushed; up to 16 unison voices spread in pitch and across the stereo field.
//
// Blocks are 16 samples at twice the host rate. Every combination of FM, crush and wave is its own
// compiled variant, chosen once per block.
#include <array>
#include <cstdint>

#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "ParameterHooks.h"

// A counted set of 255 steps: the Alias threshold's. One instance serves every parameter using it.
struct Always255CountedSet : CountedSetUserData {
    int getCountedSetSize() const override { return 255; }
};
inline Always255CountedSet ALWAYS255COUNTEDSET;

class AliasOscillator : public Oscillator {
  public:
    enum ao_params {
        ao_wave = 0,
        ao_wrap,
        ao_mask,
        ao_threshold,
        ao_bit_depth,
        ao_unison_detune,
        ao_unison_voices,
    };
    // The Shape value; stored in patches.
    enum ao_waves {
        aow_sine = 0,
        aow_ramp,
        aow_pulse,
        aow_noise,
        aow_mem_alias,
        aow_mem_oscdata,
        aow_mem_scenedata,
        aow_mem_dawextra,
        aow_mem_stepseqdata,
        aow_audiobuffer,
        aow_steps_tx2,
        aow_steps_tx3,
        aow_steps_tx4,
        aow_steps_tx5,
        aow_steps_tx6,
        aow_steps_tx7,
        aow_steps_tx8,
        aow_additive,
        ao_n_waves
    };
    static constexpr int max_unison = 16;
    static constexpr int block_size = 16;

    using ShapedTables = std::array<std::array<uint8_t, 256>, 7>;
    using Variant = void (AliasOscillator::*)(float, float, bool, float, float);

    AliasOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void init_extra_config() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float fmdepth = 0.f) override;

    template <bool FM, bool Crush, int Wave>
    void process_block_internal(float pitch, float drift, bool stereo, float fmdepth, float crushBits);

    // The fixed 8-bit sine: floor(127.5 + 127.5 sin(2 pi i / 256)).
    static const uint8_t alias_sinetable[256];
    // The Sine oscillator's shapes 1 to 7 as bytes, built once per process on first use.
    static const ShapedTables& shaped_sinetable();
    // The grouped menu order of the waves, built once per process on first use.
    static ParameterDiscreteIndexRemapper& waveRemapper();
    // Builds the additive table from the slot's 16 harmonic amplitudes (wave 17 does so every 21st
    // block).
    void rebuildAdditiveTable();

    // The five bytes of one voice's noise generator: x, y, z, w (the current byte) and the counter
    // that chases the phase byte.
    struct NoiseState {
        uint8_t x{21}, y{229}, z{181}, w{0}, counter{0};
    };

    OnePoleSmoother<float> fmDepth;
    Brevo::Oscillator::CharacterFilter<float> characterFilter;
    int voiceCount{1};
    uint32_t phase[max_unison]{};
    float unisonOffset[max_unison]{};
    float gainLeft[max_unison], gainRight[max_unison];
    // The audio-input table (wave 9) or the additive table (wave 17); silence until either is built.
    uint8_t dynamicTable[256];
    int additiveCountdown{0};
    // The amplitudes the dynamic table was last built from, while it holds that build.
    float additiveAmplitudes[16]{};
    bool additiveTableBuilt{false};
    NoiseState noise[max_unison];
    Brevo::Oscillator::DriftLFO<> driftSource[max_unison];

  private:
    float value(int param) const;
    void maintainAdditiveTable();
    void refreshAudioInputTable();
    // Copies up to 256 bytes of the object a memory wave reads into snapshot, zero-padded.
    void memorySnapshot(int wave, uint8_t* snapshot) const;
};
