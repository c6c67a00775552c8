#pragma once

// The parameter-group records of the patch. Each holds its parameters by value; the patch owns them
// all. Field names are the parameters' stream names without scene or slot prefix.

#include <cstdint>
#include <string>

#include "Parameter.h"
#include "Wavetable.h"

constexpr int n_oscs = 3;
constexpr int n_osc_params = 7;
constexpr int n_fx_params = 12;
constexpr int n_fx_slots = 16;
constexpr int n_filterunits_per_scene = 2;
constexpr int n_egs = 2;
constexpr int n_lfos_voice = 6;
constexpr int n_lfos_scene = 6;
constexpr int n_lfos = n_lfos_voice + n_lfos_scene;
constexpr int n_scenes = 2;
constexpr int n_send_slots = 4;
constexpr int n_stepseqsteps = 16;
constexpr int max_extra_config = 64;

// One oscillator slot of a scene. As a counted set it answers the frame count of its wavetable, for
// the parameters of wavetable-playing oscillators that step through frames.
class OscillatorStorage : public CountedSetUserData {
  public:
    Parameter type, pitch, octave;
    Parameter param[n_osc_params];
    Parameter keytrack, retrigger;
    Wavetable wavetable;
    std::string wavetable_display_name;
    // Oscillator type to switch to once a queued wavetable load completes; -1 for none.
    int pending_type{-1};
    int extra_config_count{0};
    float extra_config_data[max_extra_config]{};

    int getCountedSetSize() const override { return wavetable.n_tables; }
};

enum fxslot_positions : uint8_t {
    fxslot_ains1,
    fxslot_ains2,
    fxslot_bins1,
    fxslot_bins2,
    fxslot_send1,
    fxslot_send2,
    fxslot_global1,
    fxslot_global2,
    fxslot_ains3,
    fxslot_ains4,
    fxslot_bins3,
    fxslot_bins4,
    fxslot_send3,
    fxslot_send4,
    fxslot_global3,
    fxslot_global4,
};

struct FxStorage {
    explicit FxStorage(fxslot_positions slot = fxslot_ains1) : fxslot(slot) {}

    Parameter type;
    // Registered only for the four send slots; the other slots leave it unregistered.
    Parameter return_level;
    Parameter p[n_fx_params];
    fxslot_positions fxslot;
};

struct FilterStorage {
    Parameter type, subtype, cutoff, resonance, envmod, keytrack;
};

struct ADSRStorage {
    Parameter attack, decay, sustain, release, attack_shape, decay_shape, release_shape, mode;
};

struct LFOStorage {
    Parameter rate, shape, start_phase, magnitude, deform, trigmode, unipolar, delay, hold, attack, decay,
        sustain, release;
    // Selects the LFO's scaling of its extra outputs.
    uint8_t lfoExtraAmplitude{0};
};

struct StepSequencerStorage {
    float steps[n_stepseqsteps]{};
    int loop_start{0};
    int loop_end{15};
    float shuffle{0.f};
    // Bit i: step i raises both triggers; bit 16 + i: the first only; bit 32 + i: the second only.
    uint64_t trigmask{0};
};

// What a host application would keep with the patch about its own session. The module host keeps
// nothing there, so the record stays zeroed; the Alias oscillator's "DAW Chunk" wave reads its bytes.
struct DAWExtraStateStorage {
    bool isPopulated{false};
};

struct BrevoSceneStorage {
    OscillatorStorage oscillators[n_oscs];
    Parameter pitch, octave, fm_depth, fm_switch, drift, noisecol, ktrkroot;
    Parameter level_o1, level_o2, level_o3, level_noise, level_ring12, level_ring23, level_pfg;
    Parameter mute_o1, mute_o2, mute_o3, mute_noise, mute_ring12, mute_ring23;
    Parameter solo_o1, solo_o2, solo_o3, solo_noise, solo_ring12, solo_ring23;
    Parameter route_o1, route_o2, route_o3, route_noise, route_ring12, route_ring23;
    Parameter vca_level, pbrange_dn, pbrange_up, vca_velsense, polymode, portamento, volume, pan, pan2;
    Parameter send_fx[n_send_slots];  // send_fx_1 .. send_fx_4
    FilterStorage filters[n_filterunits_per_scene];
    Parameter f2_cf_is_offset, f2_link_resonance, ws_type, ws_drive;
    // [0] the amplitude envelope, [1] the filter envelope.
    ADSRStorage envelopes[n_egs];
    // [0..5] the voice LFOs, [6..11] the scene LFOs.
    LFOStorage lfos[n_lfos];
    Parameter feedback, fb_config, f_balance, lowcut;
    // One-byte flags at the end of the record; cleared by the storage, read by nothing here.
    uint8_t scene_flags[41]{};
};
