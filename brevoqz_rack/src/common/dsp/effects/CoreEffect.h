#pragma once
// The engine's side of the effect cores (libs/dsp/effects): SlotHost answers a core's questions about
// its slot's extended ranges and the conversion tables, and CoreEffect is the engine effect that
// holds a core, feeds it the slot's values and gives the slots the core's parameter records.

#include "basic_blocks/params/ParamMetaData.h"
#include "dsp/effects/Effect.h"
#include "effects/CoreControls.h"

/** A core's host bound to one effect slot of the patch and to the module's storage. */
class SlotHost final : public vlk::effects::core::Host {
  public:
    SlotHost(BrevoStorage* storage, FxStorage* slot) : storage(storage), slot(slot) {}

    bool extended(int param) const override;
    float extendedValue(int param, float x) const override;

    float dbToLinear(float db) const override;
    float noteToPitchIgnoringTuning(float note) const override;
    float noteToPitchInv(float note) const override;
    float envelopeRateLinear(float x) const override;
    float rand01() const override;

  private:
    BrevoStorage* storage;
    FxStorage* slot;
};

/** An engine effect whose sound is a core's: the core reads the slot, the rate and the tempo
 * through `controls`, which point into the slot and the storage. */
class CoreEffect : public Effect {
  public:
    using ParamRecord = vlk::basic_blocks::params::ParamMetaData (*)(int);

    CoreEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    SlotHost host;
    vlk::effects::core::Controls controls;  // what the core reads the slot through

  protected:
    /** Copies the slot's stored values into the cells the core reads; false without cells. */
    bool loadSlotValues();
    /** After the slots' types: each slot takes its record's name, record and float default, and a
     * record that disagrees with the slot's control type is reported on standard output. */
    void applyRecords(ParamRecord record, int count);
    /** Stores each record's default as the slot's value: floats as they are, integers rounded. */
    void storeRecordDefaults(ParamRecord record, int count);
};

/** The engine effect that holds one core of type C: it starts the core from the slot's values,
 * runs it on the slot's controls and starts it again where the engine asks for a clean state. */
template <class C>
class HeldCoreEffect : public CoreEffect {
  public:
    using Core = C;
    using Param = typename Core::Param;
    static constexpr int numParams = Core::numParams;

    using CoreEffect::CoreEffect;

    const char* get_effectname() override { return Core::effectName; }
    void init() override {
        if (loadSlotValues()) startCore();
    }
    void init_default_values() override { storeRecordDefaults(Core::paramAt, numParams); }
    int get_ringout_decay() override {
        if constexpr (requires { Core::ringoutBlocks(controls); })
            return Core::ringoutBlocks(controls);
        else
            return core.ringoutBlocks();
    }
    void process(float* dataL, float* dataR) override { core.process(controls, dataL, dataR); }
    void suspend() override { startCore(); }
    void sampleRateReset() override { startCore(); }

    Core core;

  private:
    // Some cores read what they start from in the slot's controls, others keep their own.
    void startCore() {
        if constexpr (requires { core.init(controls); })
            core.init(controls);
        else
            core.init();
    }
};
