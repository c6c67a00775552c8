#pragma once
// Oscillator type 10: the macro-oscillator voice made to behave like any other oscillator. The voice
// runs at a fixed 48 kHz in small blocks; its frames pass through a Lanczos resampler to the
// oscillator rate (twice the host rate), and an FM input is brought to the voice rate with
// libsamplerate. "Aux Mix" mixes or spreads the voice's two outputs over the channels.
#include <memory>

#include <samplerate.h>

#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "ParameterHooks.h"
#include "PatchStorageTypes.h"
#include "basic_blocks/dsp/LanczosResampler.h"
#include "mvoice/Voice.h"

class KorrelOscillator : public Oscillator {
  public:
    static constexpr int type = ot_korrel;
    enum Params {
        kr_engine = 0,
        kr_harmonics,
        kr_timbre,
        kr_morph,
        kr_aux_mix,
        kr_lpg_response,
        kr_lpg_decay
    };
    static constexpr int kWorkBufferSize = 16384;
    static constexpr int kFmRingSize = 32;

    using Resampler = vlk::basic_blocks::dsp::LanczosResampler<8>;

    /** Everything a voice needs beyond the oscillator object: made where allocating is allowed,
     * lent to one oscillator at a time, and set back to its freshly made state by each (at the
     * oscillator rate it was made for, a fresh one needs nothing set back). */
    struct Memory {
        explicit Memory(double oscillatorRate = 96000.0);
        ~Memory();
        Memory(const Memory&) = delete;
        Memory& operator=(const Memory&) = delete;

        mvoice::Voice voice;
        mvoice::Patch patch{};
        mvoice::Modulations modulations{};
        dsputil::BufferAllocator allocator;
        unsigned char workBuffer[kWorkBufferSize]{};
        Resampler resampler;
        SRC_STATE* fmConverter{nullptr};
        bool lent{false};  // an oscillator has played on it since it was made
    };

    /** Makes its own memory (allocates). */
    KorrelOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);
    /** Borrows `memory` for its lifetime and allocates nothing. */
    KorrelOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values, Memory& memory);
    ~KorrelOscillator() override;
    KorrelOscillator(const KorrelOscillator&) = delete;
    KorrelOscillator& operator=(const KorrelOscillator&) = delete;

    void init(float pitch, bool display = false, bool randomInitialDrift = true) override;
    void init_ctrltypes(int scene, int oscnum) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;

    // The pitch the voice plays: retuned through the patch's tuning when it applies at the
    // oscillators, never below -24.
    float tuningAwarePitch(float pitch) const;

    // Set by the VCO module on every Korrel oscillator it builds: with the gate in use the voice
    // then renders in 12-sample blocks rather than sample by sample.
    bool useFullLpgBlocks{false};

    // Read-only views for tests and benchmarks.
    const mvoice::Patch& voicePatch() const { return *patch; }
    const mvoice::Modulations& voiceModulations() const { return *modulations; }
    int voiceBlockSize(bool fm) const;
    int fmReadIndex() const { return fmRead; }
    int fmWriteIndex() const { return fmWrite; }
    bool hasFmConverter() const { return fmConverter != nullptr; }

    const Resampler& lanczos() const { return *resampler; }

  private:
    using Lag = OnePoleSmoother<float>;

    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
    double oscillatorRate() const;
    void setLagTargets();
    void hookUpGate();
    // Renders voice blocks until the resampler can give n output samples.
    void renderVoice(size_t n, int blockSize, bool fm, float fmAmount);
    void renderVoiceBlock(int blockSize, bool fm, float fmAmount);
    // A start's voice samples, n output samples of the note in, at the cost of a few blocks.
    void preRoll(size_t n, float note, int blockSize);
    void convertFm();
    // The block's two outputs from the voice's main and aux signals while the Aux Mix glide moves.
    void mixAndGlide(const float* mainOut, const float* auxOut, bool spread);

    // Sets the lent memory back to its freshly made state at the current oscillator rate.
    void takeMemory(Memory& memory);

    std::unique_ptr<Memory> ownMemory;
    mvoice::Voice* voice{nullptr};
    mvoice::Patch* patch{nullptr};
    mvoice::Modulations* modulations{nullptr};
    dsputil::BufferAllocator* allocator{nullptr};
    SRC_STATE* fmConverter{nullptr};
    float fmRing[kFmRingSize]{};
    int fmWrite{0}, fmRead{0};
    Resampler* resampler{nullptr};
    Lag harmonics, timbre, morph, lpgResponse, lpgDecay, auxMix;
    Brevo::Oscillator::DriftLFO<> driftSource;
    Brevo::Oscillator::CharacterFilter<float> character;
};

// The hooks that make a Korrel oscillator's controls follow its engine; one object each, shared by
// every oscillator of every module. They find the oscillator through the parameter's storage.
struct EngineDynamicName : public ParameterDynamicNameFunction {
    // Texts built once and never changed, so callers on any thread may keep them.
    const char* getName(const Parameter* p) const override;
};
struct EngineDynamicBipolar : public ParameterDynamicBoolFunction {
    bool getValue(const Parameter* p) const override;
};
// "LPG Decay" is shown deactivated together with "LPG Response".
struct EngineDynamicDeact : public ParameterDynamicDeactivationFunction {
    bool getValue(const Parameter* p) const override;
    Parameter* getPrimaryDeactivationDriver(const Parameter* p) const override;
};
// Shows the chord that "Harmonics" selects while the Chords engine plays.
struct EngineDisplayFormatter : public ParameterExternalFormatter {
    bool formatValue(const Parameter*, float, char*, int) const override { return false; }
    bool formatAltValue(const Parameter* p, float value, char* txt, int txtlen) const override;
    bool stringToValue(const Parameter*, const char*, float&) const override { return false; }
};

extern EngineDynamicName etDynamicName;
extern EngineDynamicBipolar etDynamicBipolar;
extern EngineDynamicDeact etDynamicDeact;
extern EngineDisplayFormatter etDynamicFormatter;
