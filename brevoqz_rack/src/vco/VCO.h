#pragma once
// The VCO module: one engine oscillator type N played polyphonically. Per channel one oscillator
// built in the module's own buffer, rendered 16 samples at a time at twice the host rate and halved
// by that channel's half-band filter; once per 8 samples the modulation matrix and the knob values
// go into the engine. The Wavetable and Window types also load wavetables on a background task;
// the Korrel type's voices borrow memory of their own: channel 0's comes with the module, and a cable
// patched to V/Oct or Reset has the memory of every channel it may carry made at once, so a channel
// plays from the block its channel count first includes it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <DevaZazivi/AsyncThread.hpp>
#include <jansson.h>
#include <rack.hpp>

#include "BrevoPatch.h"
#include "BrevoQZ.h"
#include "BrevoStorage.h"
#include "ParameterChoiceNames.h"
#include "framework/ChannelMailbox.h"
#include "framework/ModulationAssistant.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "dsp/AliasOscillator.h"
#include "dsp/ClassicOscillator.h"
#include "dsp/KorrelOscillator.h"
#include "dsp/ModernOscillator.h"
#include "dsp/Oscillator.h"
#include "dsp/SampleAndHoldOscillator.h"
#include "dsp/SineOscillator.h"
#include "dsp/WavetableOscillator.h"
#include "dsp/WindowOscillator.h"
#include "basic_blocks/dsp/DcBlocker.h"
#include "filters/HalfRateFilter.h"
#include "rackhelpers/ModuleConnector.h"
#include "vco/HalfbandBank.h"
#include "vco/WavetableLoadRequest.h"

namespace vlk::brevoqz_rack::vco {

template <int N>
struct VCOConfig;

/** The engine slots (p[0] to p[6]) that the module itself reads or writes for a type; noSlot where
 * the type has none. Unison types have a voice count, which caps the knob and restarts a voice when
 * it changes, and a detune, which the "Extend Unison" and "Absolute Unison" switches range. */
struct VCOSlots {
    static constexpr int noSlot = -1;
    int unisonDetune = noSlot;
    int unisonVoices = noSlot;
    int lowPassGate = noSlot;  // its `deactivated` is the gate: a running gate keeps its voice on retrigger
};

/** What sets one oscillator type's module apart; the rest is VCOConfig<N>. */
struct VCOTypeRecord {
    osc_type type;
    const char* slug;
    bool usesWavetables;  // loads wavetables on a background task
    bool takesAudioInput;
    bool borrowsVoiceMemory;  // voices live in memory made off the audio thread; destroying frees nothing
    VCOSlots slots;
    int ownParams;
};

// One row per VCO module (the registry gives the order the host sees).
// type, slug, usesWavetables, takesAudioInput, borrowsVoiceMemory, slots, ownParams
// clang-format off
inline constexpr std::array<VCOTypeRecord, 11> vcoTypeTable{{
    {ot_classic, "BrevoQZOSCClassic", false, false, false, {ClassicOscillator::co_unison_detune, ClassicOscillator::co_unison_voices}, 51},
    {ot_modern, "BrevoQZOSCModern", false, false, false, {ModernOscillator::mo_unison_detune, ModernOscillator::mo_unison_voices}, 51},
    {ot_wavetable, "BrevoQZOSCWavetable", true, false, false, {WavetableOscillator::wt_unison_detune, WavetableOscillator::wt_unison_voices}, 51},
    {ot_window, "BrevoQZOSCWindow", true, false, false, {WindowOscillator::win_unison_detune, WindowOscillator::win_unison_voices}, 51},
    {ot_FM2, "BrevoQZOSCFM2", false, false, false, {}, 51},
    {ot_FM3, "BrevoQZOSCFM3", false, false, false, {}, 51},
    {ot_shnoise, "BrevoQZOSCSHNoise", false, false, false, {SampleAndHoldOscillator::shn_unison_detune, SampleAndHoldOscillator::shn_unison_voices}, 51},
    {ot_alias, "BrevoQZOSCAlias", false, true, false, {AliasOscillator::ao_unison_detune, AliasOscillator::ao_unison_voices}, 67},
    {ot_sine, "BrevoQZOSCSine", false, false, false, {SineOscillator::sine_unison_detune, SineOscillator::sine_unison_voices}, 51},
    {ot_korrel, "BrevoQZOSCKorrel", false, false, true, {VCOSlots::noSlot, VCOSlots::noSlot, KorrelOscillator::kr_lpg_response}, 51},
    {ot_string, "BrevoQZOSCString", false, true, false, {}, 51},
}};
// clang-format on

constexpr VCOTypeRecord vcoRecordOf(int type) {
    for (const VCOTypeRecord& r : vcoTypeTable)
        if (r.type == type) return r;
    return {static_cast<osc_type>(type), "", false, false, false, {}, 51};
}

template <int N>
struct VCOTraits {
    static constexpr VCOTypeRecord record = vcoRecordOf(N);
    static constexpr bool usesWavetables = record.usesWavetables;
    static constexpr VCOSlots slots = record.slots;
    /** The unison knob stops at 9 voices; the unison switches range the detune. */
    static constexpr bool capsUnison = slots.unisonVoices != VCOSlots::noSlot;
    static constexpr bool takesAudioInput = record.takesAudioInput;
    static constexpr bool borrowsVoiceMemory = record.borrowsVoiceMemory;
    static constexpr bool hasLowPassGate = slots.lowPassGate != VCOSlots::noSlot;
    static constexpr int requestSlots = usesWavetables ? 32 : 1;
    static constexpr int ownParams = record.ownParams;
};

/** The ids every VCO type has in the same place; the output level and the count follow the type's
 * own parameters (VCO<N>::OUTPUT_LEVEL, NUM_PARAMS). */
struct VCOIds {
    enum CommonParamIds {
        PITCH = 0,
        OSC_PARAM_0 = 1,
        FIRST_DEPTH = 8,
        OCTAVE_SHIFT = 40,
        ARBITRARY_SWITCH_0 = 41,
        RETRIGGER_STYLE = 45,
        EXTEND_UNISON = 46,
        ABSOLUTE_UNISON = 47,
        CHARACTER = 48,
        DRIFT = 49,
        ADDITIVE_HARMONIC_0 = 50,
    };
    enum InputIds { PITCH_CV = 0, RETRIGGER = 1, MOD_INPUT = 2, AUDIO_INPUT = 6, NUM_INPUTS };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R = 1, NUM_OUTPUTS };

    /** The knob of engine slot p[slot]; the seven slot knobs follow the pitch knob. */
    static constexpr int slotKnob(int slot) { return OSC_PARAM_0 + slot; }
    static constexpr bool isSlotKnob(int paramId) {
        return paramId >= OSC_PARAM_0 && paramId < OSC_PARAM_0 + n_osc_params;
    }
    /** The type's own switch k (0 to 3). */
    static constexpr int typeSwitch(int k) { return ARBITRARY_SWITCH_0 + k; }
    static constexpr int typeSwitchCount = RETRIGGER_STYLE - ARBITRARY_SWITCH_0;
    /** Alias: the n-th additive harmonic (n from 1 to 16). */
    static constexpr int additiveHarmonic(int n) { return ADDITIVE_HARMONIC_0 + n - 1; }
    /** The modulated values, by parameter id: the pitch and then the seven slot knobs. */
    static constexpr int modulatedCount = 1 + n_osc_params;
};

template <int N>
class VCO : public modules::QZModule,
            public rackhelpers::module_connector::NeighborConnectable_V1,
            public VCOIds {
  public:
    using Traits = VCOTraits<N>;
    static constexpr int maxChannels = 16;
    static constexpr int blockSize = 8;
    static constexpr int oscBlockSize = 16;
    static constexpr int drainInterval = 512;

    enum ParamIds { OUTPUT_LEVEL = Traits::ownParams - 1, NUM_PARAMS = Traits::ownParams };
    enum TriggerState : uint8_t { LOW = 0, HIGH = 1, UNSET = 2 };

    // The output's DC blocker pole: a corner of about 4 Hz at 48 kHz.
    static constexpr float dcBlockerPole = 0.9995f;

    std::array<std::string, n_osc_params> paramNames;
    modules::ModulationAssistant<VCO<N>, modulatedCount, 0, 4, MOD_INPUT> modAssist;
    int32_t wavetableCount = 0;
    int32_t oscType = N;
    // Read by every sample, side by side.
    int32_t blockPosition = 9;
    int32_t lastNChannels = -1;
    bool forceRespawn = false;
    int32_t lastResetConnected = 0;
    int32_t lastLPGDeactivated = 0;
    WavetableRequestRing<Traits::requestSlots> loadRequests;
    std::atomic<int32_t> currentWavetableIndex{-1};
    std::atomic<int32_t> wavetableLoadCount{0};
    std::atomic<bool> wavetableJsonDirty{true};
    std::string wavetableJsonData;
    int32_t lastSeenLoadCount = 0;
    std::atomic<bool> draw3D{Traits::usesWavetables};
    std::atomic<bool> displayFollowsModulation{true};
    std::atomic<bool> doDCBlock{true};
    bool lastDCBlock = true;
    int32_t lastUnisonVoices[maxChannels];
    int32_t drainCounter = drainInterval;
    std::atomic<bool> wavetableLoadInProgress{false};
    /** Set by the panel's "Rescan Wavetables"; the panel's next step rescans. */
    std::atomic<bool> rescanRequested{false};
    /** Who uses the storage's wavetable list: a load of this module or a rescan from its panel;
     * each side enters only from IDLE, by compare-and-swap, so the two never overlap. */
    enum WavetableListUser : uint8_t { LIST_IDLE, LIST_LOADING, LIST_RESCANNING };
    std::atomic<uint8_t> wavetableListUser{LIST_IDLE};
    /** Expires with the module: callbacks that outlive a menu hold it weakly. */
    std::shared_ptr<const bool> liveHandle = std::make_shared<const bool>(true);
    WavetableLoadRequest pendingLoadRequest;
    std::unique_ptr<DevaZazivi::AsyncThread> asyncThread;
    Oscillator* oscillators[maxChannels]{};
    alignas(16) unsigned char oscillatorBuffers[maxChannels][oscillator_buffer_size];
    OscillatorStorage* oscStorage = nullptr;
    // The panel's own slot (plot, knob texts): only the interface thread writes it, through
    // refreshDisplaySlot, and loads of wavetables under the wavetable lock.
    OscillatorStorage* oscStorageDisplay = nullptr;
    float shownPositions[n_osc_params];  // interface thread: knob positions last copied there
    alignas(16) float blockL[maxChannels][oscBlockSize]{};
    alignas(16) float blockR[maxChannels][oscBlockSize]{};
    // blockL and blockR of the first four channels, a vector of four channels per sample, lanes at
    // and above the channel count at 0 V: what each sample hands out in a few vector operations.
    alignas(16) float outputBlockL[blockSize][4]{};
    alignas(16) float outputBlockR[blockSize][4]{};
    using DcBlocker = vlk::basic_blocks::dsp::DcBlocker<>;
    std::array<DcBlocker, 2 * maxChannels> dcBlockers = [] {
        std::array<DcBlocker, 2 * maxChannels> blockers;
        for (auto& d : blockers) d.init(dcBlockerPole);
        return blockers;
    }();
    int32_t halfbandM = 6;
    bool halfbandSteep = true;
    std::atomic<int32_t> displayPolyChannel{0};
    HalfbandBank<maxChannels> halfbandFilters;
    vlk::filters::HalfRate::HalfRateFilter audioInputFilter{6, true};
    alignas(16) float audioInputBlock[oscBlockSize]{};
    uint8_t reTriggers[maxChannels];
    // The oscillators read their values by engine parameter id, while the patch's scene array is
    // counted from the scene's first id: the oscillators get this copy, addressed by id.
    pdata oscillatorValues[n_value_block]{};
    // What the last block loaded into the slot's knobs: each position's bits and the value it gave.
    // A knob's range, value type and control type stay as the oscillator set them up, but for the
    // range switches, which call slotRangeMoved when they flip one of the audio slot's knobs.
    struct LoadedKnob {
        uint32_t position = 0, value = 0;
        bool operator==(const LoadedKnob&) const = default;
    };
    bool slotValueKnown = false;
    LoadedKnob loadedKnobs[n_osc_params]{};
    // The slot's values stand in the scene copy and the oscillators' copy as they are in the slot:
    // the audio thread's writes to the slot clear it, and copySlotValues then copies again.
    bool slotValuesCopied = false;
    // Korrel: each channel's voice memory (audio thread), and the memory made ahead for the channels
    // a newly patched cable may carry, waiting for the audio thread to take it at a change of
    // channel count.
    std::array<std::unique_ptr<KorrelOscillator::Memory>, maxChannels> voiceMemory;
    modules::ChannelMailbox<KorrelOscillator::Memory, maxChannels> offeredVoiceMemory;
    // Audio thread, published with a release store: channels 0..n-1 have their memory. A channel
    // that gets it between this load and an offer has the offer left in its slot until the module
    // goes, which costs memory but nothing else.
    std::atomic<int32_t> voiceMemoryHeld{0};
    // Interface thread's own record of the channels it offered memory.
    std::array<bool, maxChannels> voiceMemoryOffered{};

    VCO();
    ~VCO() override;

    // Hooks of the module base
    std::string getName() override { return std::string("VCO<") + osc_type_names[N] + ">"; }
    void moduleSpecificSampleRateChange() override { forceRespawn = true; }
    /** Korrel: a cable patched to V/Oct or Reset has the memory of every channel it may carry made
     * here, so that process allocates nothing when they start. */
    void onPortChange(const PortChangeEvent& e) override;
    bool isBipolar(int paramId) override;
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < modulatedCount ? modAssist.shownValue(paramId) : 0.f;
    }
    Parameter* brevoDisplayParameterForParamId(int paramId) override {
        return isSlotKnob(paramId) ? &oscStorageDisplay->param[paramId - OSC_PARAM_0] : nullptr;
    }
    Parameter* brevoDisplayParameterForModulatorParamId(int paramId) override {
        if (paramId < FIRST_DEPTH || paramId >= OCTAVE_SHIFT) return nullptr;
        const int knob = (paramId - FIRST_DEPTH) / 4;  // PITCH or a slot knob
        return isSlotKnob(knob) ? &oscStorageDisplay->param[knob - OSC_PARAM_0] : nullptr;
    }
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    // The modulation assistant's view of the module
    int modulationChannelCount() {
        return std::max({1, inputs[PITCH_CV].getChannels(), inputs[RETRIGGER].getChannels()});
    }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }
    /** A knob of the audio slot changed range: the next load gives every knob its value again. */
    void slotRangeMoved() { slotValueKnown = false; }

    void process(const ProcessArgs& args) override;

    /** Interface thread: the "Halfband Filter" choice (order 1 to 6). New filters are built here and
     * handed to the audio thread at its next block; nothing changes when both values are the same. */
    void setHalfband(int order, bool steep);
    /** Interface thread: posts a load of list position `position` (Wavetable and Window). */
    void postLoadByPosition(int position) { loadRequests.post(WavetableLoadRequest::byPosition(position)); }
    /** Interface thread: posts a load of a file, with the frame-size hint for untagged WAV files. */
    void postLoadByPath(const char* path, int frameSizeHint) {
        loadRequests.post(WavetableLoadRequest::byPath(path, frameSizeHint));
    }
    /** The background job: loads pendingLoadRequest into both oscillator slots. */
    void loadWavetable();
    /** Interface thread: the display slot follows the knobs and switches. */
    void refreshDisplaySlot();

  private:
    // The constructor's steps.
    void bindSlots();
    void loadFirstWavetable();
    Oscillator* spawnSetupOscillator(OscillatorStorage* slot, unsigned char* buffer, bool forDisplay);
    void configSlotKnobs();
    void configModulationDepths();
    void configModuleSwitches();
    void configPorts();
    void startVoiceMemory();

    // A new block (and first any channel change); kept out of process, whose every sample
    // otherwise pays for the registers these need.
    [[gnu::noinline]] void startBlock(int count);
    void spawnOrInitChannels(int count);
    void computeBlock(int count);
    // The block's steps.
    bool wavetableLoaded();
    void publishAudioInput();
    bool lowPassGateSwitched();
    bool characterChanged();
    bool channelGate(int c, int resetChannels);
    /** Channel c's samples at the output level, through its DC blockers when they are on, into
     * blockL and blockR and, for the first four channels (shown), into the output vectors. */
    template <bool shown>
    void finishChannel(int c, float level);
    /** finishChannel of the first four channels at once. */
    void finishFourChannels(float level);
    // Inlined into computeBlock, as its once-a-block call otherwise costs every type with unison
    // about two instructions a sample at one channel.
    [[gnu::always_inline]] inline bool loadChannelValues(int c);
    bool slotValuesMayMove(int c) const;
    static LoadedKnob loadedKnob(const Parameter& p, float x);
    float channelPitch(int c);
    bool drainRequests();
    bool runTrigger(int c, float v);
    Oscillator* spawnOscillator(OscillatorStorage* slot, unsigned char* buffer);
    /** Channel c's oscillator in its buffer; a Korrel channel without memory first takes the
     * memory offered for it or, when none was, has it made here. */
    Oscillator* spawnChannelOscillator(int c);
    void writeWavetableJson(json_t* result);
    void readWavetableJson(json_t* wt);
    void readPlainJson(json_t* modJ);
    /** The scene copy of the slot's values, then the same values where the oscillators read them;
     * nothing to do while no write to the slot came since the last copy. */
    void copySlotValues();
};

}  // namespace vlk::brevoqz_rack::vco

#include "vco/VCOConfig.h"
#include "vco/VCOImpl.h"
