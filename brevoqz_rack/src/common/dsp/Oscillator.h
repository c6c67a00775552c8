#pragma once

#include <cstddef>

#include "Parameter.h"

class BrevoStorage;
class OscillatorStorage;

// Every oscillator is built in place in a caller-owned buffer of this size (16-byte aligned).
constexpr size_t oscillator_buffer_size = 16384;

enum osc_type {
    ot_classic = 0,
    ot_sine,
    ot_wavetable,
    ot_shnoise,
    ot_audioinput,
    ot_FM3,
    ot_FM2,
    ot_window,
    ot_modern,
    ot_string,
    ot_korrel,
    ot_alias,
    n_osc_types,
};

extern const char osc_type_names[n_osc_types][24];

// Base of the engine oscillators. A VCO runs one per channel, block by block; the patch builds one
// briefly per oscillator slot so that the type can declare its parameters.
class alignas(16) Oscillator {
  public:
    Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);
    virtual ~Oscillator() = default;

    // pitch is a note number in semitones. A display oscillator starts deterministically.
    virtual void init(float /*pitch*/, bool /*display*/ = false, bool /*randomInitialDrift*/ = true) {}
    virtual void init_ctrltypes(int /*scene*/, int /*oscnum*/) { init_ctrltypes(); }
    virtual void init_ctrltypes() {}
    virtual void init_default_values() {}
    virtual void init_extra_config();
    // Renders one block of 8 host samples at twice the host rate into outputLeft (and outputRight).
    virtual void process_block(float /*pitch*/, float /*drift*/ = 0.f, bool /*stereo*/ = false,
                               bool /*FM*/ = false, float /*FMdepth*/ = 0.f) {}
    virtual void assign_fm(float* master) { fmSource = master; }
    virtual bool allow_display() { return true; }
    virtual void setGate(bool gate) { gateOn = gate; }
    virtual void handleStreamingMismatches(int /*streamingRevision*/, int /*currentRevision*/) {}

    alignas(16) float outputLeft[16];
    alignas(16) float outputRight[16];
    BrevoStorage* engineStorage;
    OscillatorStorage* slotStorage;
    pdata* paramValues;
    float* fmSource;
    // Drift of the current block, kept by derived types for their inner routines.
    float blockDrift{0};
    bool gateOn;

  protected:
    // The patch builds scratch oscillators without values (and maybe without a storage): they name
    // and type parameters but have nothing to render from, so they play silence.
    bool canRender() const { return engineStorage && slotStorage && paramValues; }
    void renderSilence();
};

// Builds the oscillator of a type number in buffer (oscillator_buffer_size bytes, 16-byte aligned) and
// returns it. Never fails: unknown types, and Window while the storage's window table is missing,
// give the Sine oscillator. The caller destroys it in place.
Oscillator* spawn_osc(int type, BrevoStorage* storage, OscillatorStorage* slot, pdata* values,
                      unsigned char* buffer);
