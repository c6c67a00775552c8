#pragma once
// The engine's effect interface: an effect is bound to one effect slot of the patch (its twelve
// parameters), to the module's storage, and to the value array the module refreshes every block.

#include <cstdint>

#include "Parameter.h"
#include "dsp/effects/EffectChoiceNames.h"

class BrevoStorage;
struct FxStorage;

// What names an effect type, kept by each effect class as its typeFacts: the number patches and
// presets store, the display name (the FX modules' titles and module names) and the short name
// (effect-preset folders, the type selector's display).
struct EffectTypeFacts {
    fx_type type;
    const char* name;
    const char* shortName;
};

// Allocated and freed at 16-byte alignment: effects keep four-lane vectors as members.
class alignas(16) Effect {
  public:
    static constexpr int n_params = 12;
    static constexpr int block_size = 8;
    // Counter value of an effect that has never seen input: far past any ring-out time.
    static constexpr int32_t ringout_never_fed = 10000000;

    Effect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual const char* get_effectname() { return nullptr; }
    virtual void init() {}
    // The restart after a block that took or gave a non-finite sample. An effect whose init keeps
    // its lines and filters (so that a tail resumes after a suspend or a channel-count change)
    // clears them here as well, as the non-finite sample lives on in them.
    virtual void restartAfterNonFinite() { init(); }
    // Sizes the buffers init() fills for the current rate, reading no parameter, so that a new
    // effect made away from the audio thread arrives with its memory: init() then only clears it.
    virtual void prepareBuffers() {}
    // What the constructor copies of the storage's sample rate, copied again from the rate now in
    // force: an effect made ahead of its use takes the rate of the moment a channel takes it, as one
    // made then would. Called on the audio thread; allocates nothing.
    virtual void takeSampleRate() {}
    virtual void init_ctrltypes();
    virtual void init_default_values() {}
    virtual void updateAfterReload() {}
    virtual int vu_type(int /*id*/) { return 0; }
    virtual int vu_ypos(int id) { return id; }
    virtual const char* group_label(int /*id*/) { return nullptr; }
    virtual int group_label_ypos(int /*id*/) { return 0; }
    // Blocks without input after which processing stops; negative: never stop.
    virtual int get_ringout_decay() { return -1; }
    // One block of 8 samples per channel, in place.
    virtual void process(float* /*dataL*/, float* /*dataR*/) {}
    virtual void process_only_control() {}
    // Runs process unless the input has been absent for the ring-out time; false when it did not.
    virtual bool process_ringout(float* dataL, float* dataR, bool indata_present = true);
    virtual void suspend() {}
    virtual void sampleRateReset() {}
    virtual void handleStreamingMismatches(int /*streamingRevision*/, int /*currentRevision*/) {}

    float vu_levels[24];
    // Float and integer views of the value cells of the slot's 12 parameters; unset without values.
    float* param_float[n_params];
    int* param_int[n_params];
    BrevoStorage* storage;
    FxStorage* fx_storage;
    pdata* param_values;
    int32_t ringout_counter;
    bool controls_changed;
};

// A new effect of the type (1..29), which the caller owns and deletes through the virtual destructor;
// null for 0 and any other number. Nothing beyond construction runs: the caller calls init,
// init_ctrltypes and init_default_values.
Effect* spawn_effect(int id, BrevoStorage* storage, FxStorage* fxdata, pdata* values);
