#pragma once
// The effect module: one engine effect of type N on slot 0 of the module's own patch. Twelve engine
// parameters (0..11) with four modulation depths each (12..59), the type's own switches from 60,
// the stereo inputs, sidebands, clock and four modulation inputs, and the type's presets with undo.
// Audio runs in blocks of 8 samples: one effect on the summed channels (monophonic) or one per
// channel (polyphonic). A channel's effect is there from the first sample of a change of channel
// count that uses it: made on the interface side for the channels the patched cables carry, when
// polyphonic processing is turned on and when a cable is patched in it, or else made by process
// itself at that change (a cable that comes to carry more channels), the one allocation process
// makes.
// What differs per type lives in FXConfig<N>, one header per type in fx/types/.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "framework/ClockProcessor.h"
#include "FxUserPreset.h"
#include "framework/ChannelMailbox.h"
#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "dsp/effects/Effect.h"
#include "filters/HalfRateFilter.h"
#include "fx/FXTypes.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::fx {

/** The monophonic path's modulation: one channel, the channel-0 voltage of each input times its
 * depth, no threshold. Audio thread; the panel reads only shownAmount, published with a relaxed
 * store per update. */
template <class Module, int nParams>
struct SingleChannelModulationAssistant {
    float ranges[nParams]{};
    float inverseRanges[nParams]{};
    float depths[nParams][4]{};
    float values[n_fx_params]{};
    float baseValues[n_fx_params]{};
    float modAmounts[n_fx_params]{};
    std::atomic<float> shownAmounts[n_fx_params]{};

    float shownAmount(int p) const { return shownAmounts[p].load(std::memory_order_relaxed); }

    void initialize(Module* m) {
        for (int p = 0; p < nParams; ++p) {
            auto* q = m->paramQuantities[p];
            ranges[p] = q->maxValue - q->minValue;
            inverseRanges[p] = 1.f / ranges[p];
        }
    }

    void update(Module* m) {
        bool moved = readDepths(m);
        float v[4];
        for (int i = 0; i < 4; ++i) {
            const auto& port = m->inputs[Module::MOD_INPUT + i];
            const float connected = port.getChannels() > 0 ? 1.f : 0.f;
            v[i] = modules::scaledModulationVoltage(connected * port.getVoltage(0));
            const uint32_t bits = std::bit_cast<uint32_t>(v[i]);
            moved = moved || bits != voltageBits[i];
            voltageBits[i] = bits;
        }
        // An amount is a function of its depths and the voltages alone: with neither moved, the last
        // update's amounts stand.
        if (moved) {
            // Zero depths times finite voltages give zero products, whose sum from 0 is +0: with
            // every depth zero and the amounts +0 already, there is nothing to write.
            constexpr uint32_t exponent = 0x7f800000u;
            bool finite = true;
            for (int i = 0; i < 4; ++i) finite = finite && (voltageBits[i] & exponent) != exponent;
            const bool allZero = finite && allDepthsZero;
            if (!(allZero && amountsZero))
                for (int p = 0; p < nParams; ++p) {
                    const float mod = finite && depthsZero[p] ? 0.f : modules::modulationSum(depths[p], v);
                    modAmounts[p] = mod;
                    shownAmounts[p].store(mod, std::memory_order_relaxed);
                }
            amountsZero = allZero;
        }
        for (int p = 0; p < nParams; ++p) {
            const float base = m->params[p].getValue();
            baseValues[p] = base;
            values[p] = base + modAmounts[p];
        }
    }

  private:
    // The bits of every depth knob and scaled voltage the amounts were last worked out from; none
    // before the first update.
    modules::DepthKnobBits<nParams> depthKnobs;
    uint32_t voltageBits[4]{};
    // Whether all four depths of a parameter are zero (of either sign), whether those of every
    // parameter are, and whether every amount is +0 for that reason.
    bool depthsZero[nParams]{};
    bool allDepthsZero = false;
    bool amountsZero = false;

    /** Reads the depth knobs; whether any moved since the last read (the depths then follow). */
    bool readDepths(Module* m) {
        if (!depthKnobs.moved([m](int p, int i) { return m->params[Module::depthParamId(p, i)].getValue(); }))
            return false;
        allDepthsZero = true;
        for (int p = 0; p < nParams; ++p) {
            uint32_t magnitudes = 0;
            for (int i = 0; i < 4; ++i) {
                depths[p][i] = ranges[p] * depthKnobs.value(p, i);
                magnitudes |= std::bit_cast<uint32_t>(depths[p][i]) << 1;
            }
            depthsZero[p] = magnitudes == 0;
            allDepthsZero = allDepthsZero && depthsZero[p];
        }
        return true;
    }
};

template <int N>
class FX : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    using Config = FXConfig<N>;
    using Preset = Brevo::Storage::FxUserPreset::Preset;
    static constexpr FXTypeRecord record = Config::record;
    static_assert(record.type == N && Config::Engine::typeFacts.type == N,
                  "a type's record and effect are its own");
    static constexpr int nPar = record.nPar;
    static constexpr bool clocked = record.clocked;
    static constexpr int blockSize = 8;
    static constexpr int maxChannels = 16;
    static constexpr int extraOutputCount = record.outputs - 2;
    // Fogwen: one trigger latch per channel; Spring Reverb: the KNOCK button's, then one per channel.
    static constexpr int latchCount = record.latchCount;

    enum ParamIds { FIRST_DEPTH = 12, FIRST_OWN = 60, NUM_PARAMS = record.ownParams };
    enum InputIds {
        INPUT_L = 0,
        INPUT_R = 1,
        SIDEBAND_L = 2,
        SIDEBAND_R = 3,
        CLOCK_CV = 4,
        MOD_INPUT = 5,
        FIRST_EXTRA_INPUT = 9,
        NUM_INPUTS = record.inputs
    };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R = 1, FIRST_EXTRA_OUTPUT = 2, NUM_OUTPUTS = record.outputs };

    /** The clock processor's switch of tempo sync: every slot that can follow the tempo does. */
    struct TempoSyncSwitch {
        FX* module;
        TempoSyncSwitch& operator=(bool on) {
            module->setTempoSync(on);
            return *this;
        }
    };

    /** The module's whole state from before a preset load; undo puts it back, redo loads again. */
    struct PresetChangeAction : rack::history::ModuleAction {
        json_t* moduleJson = nullptr;
        int presetIndex = -1;
        ~PresetChangeAction() override {
            if (moduleJson) json_decref(moduleJson);
        }
        void undo() override;
        void redo() override;
    };

    SingleChannelModulationAssistant<FX<N>, nPar> monoModulation;
    modules::ModulationAssistant<FX<N>, nPar, 0, 4, MOD_INPUT> modAssist;
    modules::ClockProcessor<FX<N>> clockProc;
    std::array<uint8_t, latchCount> triggerLatch{};
    float paramRange[n_fx_params]{};
    std::atomic<int32_t> loadedPreset{-1};
    std::atomic<int32_t> presetCount{0};
    std::atomic<bool> presetIsDirty{false};
    std::vector<Preset> presets;
    std::atomic<bool> polyphonicMode{false};
    vlk::filters::HalfRate::HalfRateFilter halfband{6, true};
    int32_t bufferPos = 0;
    alignas(16) float inputL[maxChannels][blockSize]{};
    alignas(16) float inputR[maxChannels][blockSize]{};
    alignas(16) float sidebandL[maxChannels][blockSize]{};
    alignas(16) float sidebandR[maxChannels][blockSize]{};
    alignas(16) float outputL[maxChannels][blockSize]{};
    alignas(16) float outputR[maxChannels][blockSize]{};
    alignas(16) float extraOutputs[extraOutputCount > 0 ? extraOutputCount : 1][maxChannels][blockSize]{};
    int32_t lastChannelCount = -1;
    std::unique_ptr<Effect> monoEffect;
    std::array<std::unique_ptr<Effect>, maxChannels> polyEffects;
    FxStorage* fxStorage = nullptr;
    [[no_unique_address]] typename Config::State typeState;
    // Set by the menu's "Re-Initialize Effect"; the audio thread re-initialises at its next block.
    std::atomic<bool> reinitRequested{false};
    TempoSyncSwitch tempoSyncActive{this};
    // Channel effects the interface side made, waiting for the audio thread to take them at a change
    // of channel count.
    modules::ChannelMailbox<Effect, maxChannels> offeredEffects;
    // Audio thread, published with a release store: channels 0..n-1 have their effects. It changes
    // only in polyphonic mode, so the menu reads a count that stands while it turns the mode on.
    std::atomic<int32_t> channelEffectsMade{0};
    // Audio thread, a relaxed store a block: how many channels the cables into Left and Right carry
    // (at least 1; 0 before the first block), which the menu reads when it turns the mode on.
    std::atomic<int32_t> carriedChannels{0};
    // Interface thread's own record of the channels it offered an effect.
    std::array<bool, maxChannels> effectOffered{};

    FX();
    ~FX() override;
    FX(const FX&) = delete;
    FX& operator=(const FX&) = delete;

    // Hooks of the module base
    std::string getName() override { return std::string("FX<") + fx_type_names[N] + ">"; }
    void moduleSpecificSampleRateChange() override;
    /** A cable patched into Left or Right in polyphonic mode: the channels it carries get their
     * effects here, before process needs them. */
    void onPortChange(const PortChangeEvent& e) override;
    bool isBipolar(int paramId) override;
    float modulationDisplayValue(int paramId) override;
    Parameter* brevoDisplayParameterForParamId(int paramId) override;
    Parameter* brevoDisplayParameterForModulatorParamId(int paramId) override;
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryInputs() override;
    rackhelpers::module_connector::PairList getPrimaryOutputs() override;

    // The modulation assistants' view of the module
    int modulationChannelCount() {
        if (!polyphonicMode.load()) return 1;
        return std::max({1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels()});
    }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    void process(const ProcessArgs& args) override;

    /** Interface thread: applies preset `index` (0 <= index < presets) as one undoable step. */
    void loadPreset(int index);
    /** Sets parameters 0..11 and the preset-linked switches from preset `index`, marks it loaded
     * and clean; with makeDefaults the values also become the parameters' defaults. */
    void applyPreset(int index, bool makeDefaults = false);
    /** The preset's values as the 0..1 positions parameters 0..11 take. */
    std::array<float, n_fx_params> presetPositions(int index) const;
    /** Interface thread (the menu, a restored state, construction): the mode. Turning polyphonic
     * processing on first offers an effect, made here, for every channel the patched cables carry
     * (at least one) that has none, so that process allocates nothing when the mode starts. */
    void setPolyphonicMode(bool on);
    /** Interface thread: asks the audio thread to re-initialise every effect at its next block. */
    void requestReinitialise() { reinitRequested = true; }
    /** Tempo sync of every slot that can follow the tempo. */
    void setTempoSync(bool on);

  private:
    void setupBrevo();
    Effect* makeEffect();
    /** Interface thread: offers a new effect for each of channels 0..channels-1 that has none and
     * was offered none. */
    void offerChannelEffects(int channels);
    /** The channels the cables into Left and Right carry, at least 1. */
    int inputChannels();
    float gatherGain(float volts) const;
    float outputShape(float sample) const;
    void stageSwitchStep();
    void writeBaseValues(const float* base);
    void modulateFloatSlots(const float* amounts, int stride);
    void processMonophonic();
    void processPolyphonic();
    void monophonicBlock();
    void polyphonicBlock(int channels);
    void preparePolyphonic(int channels);
    void gatherSideband();
    void handOverSideband();
    void upsampleSideband();
    void publishExtraOutputs(Effect* effect, int channel);
    bool blockWasSound(int channel) const;
    void clearNonFiniteEffects(int channels, bool polyphonic);
    void reinitialiseEffects();
    /** The polyphonic channels' effects and the sideband's up-sampler initialised again, and the
     * blocks cleared: all that reinitialiseEffects does but the monophonic effect's init. */
    void reinitialiseChannelEffects();
    void clearBlocks();
};

}  // namespace vlk::brevoqz_rack::fx

#include "fx/types/All.h"
#include "fx/FXImpl.h"
