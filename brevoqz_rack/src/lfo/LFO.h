#pragma once
// The LFO module: the engine's LFO with its delay-attack-hold-decay-sustain-release envelope, one per
// channel (up to 16), with a 16-step pattern for the step-sequencer shape. Gates start and release
// the envelope, a clock sets the engine tempo, a phase input can set the waveform position, and
// three trigger outputs report cycle ends, envelope stages and step triggers. Engine work runs once
// per 8-sample block; the signal outputs are interpolated between the last two blocks.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/ClockProcessor.h"
#include "FormulaModulatorStorage.h"
#include "LFOModulationSource.h"
#include "MSEGStorage.h"
#include "framework/ModulationAssistant.h"
#include "framework/ParamQuantities.h"
#include "PatchStorageTypes.h"
#include "framework/QZModule.h"
#include "framework/ThreeStateTrigger.h"

namespace vlk::brevoqz_rack::lfo {

class LFO : public modules::QZModule {
  public:
    static constexpr int maxChannels = 16;
    static constexpr int blockSize = 8;
    static constexpr int nEngineParams = 12;
    static constexpr int nModulated = 10;

    enum ParamIds {
        RATE = 0,
        PHASE,
        DEFORM,
        AMPLITUDE,
        E_DELAY,
        E_ATTACK,
        E_HOLD,
        E_DECAY,
        E_SUSTAIN,
        E_RELEASE,
        SHAPE,
        UNIPOLAR,
        FIRST_DEPTH = 12,
        UNUSED_DEPRECATED = 52,
        DEFORM_TYPE,
        WHICH_TEMPOSYNC,
        RANDOM_PHASE,
        TRIGGER_A_TYPE,
        TRIGGER_B_TYPE,
        STEP_0 = 58,
        STEP_TRIGGER_0 = 74,
        FIRST_LOOP_POINT = 90,
        LAST_LOOP_POINT,
        SCALE_RAW_OUTPUTS,
        POLYPHONY,
        TRIGGER_BROADCAST,
        ENVELOPE_WITHOUT_GATE,
        RANDOMIZE_SHAPE,
        TYPE_SWITCH,
        ROTATE_LEFT,
        ROTATE_RIGHT,
        NUM_PARAMS = 100
    };
    enum InputIds { GATE_FULL = 0, GATE_ENV, CLOCK, PHASE_INPUT, MOD_INPUT_0, NUM_INPUTS = 8 };
    enum OutputIds {
        OUTPUT_MIX = 0,
        OUTPUT_WAVE,
        OUTPUT_ENV,
        OUTPUT_EOC,
        OUTPUT_TRIG_A,
        OUTPUT_TRIG_B,
        NUM_OUTPUTS
    };
    enum TrigTypes : uint8_t {
        TRIG_DEFAULT = 0,
        TRIG_END_ENVELOPE = 1,
        TRIG_END_STAGE = 2,
        TRIG_STEP_A = 3,
        TRIG_STEP_B = 4
    };

    /** The clock's tempo-sync flag: turning it on or off sets the engine parameters' flags. */
    struct TempoSyncFlag {
        LFO* owner = nullptr;
        bool active = false;
        TempoSyncFlag& operator=(bool on) {
            active = on;
            if (on)
                owner->activateTempoSync();
            else
                owner->deactivateTempoSync();
            return *this;
        }
        operator bool() const { return active; }
    };

    LFO();
    ~LFO() override;

    std::string getName() override { return "LFO"; }
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int paramId) override { return paramId == DEFORM; }
    float modulationDisplayValue(int paramId) override;
    Parameter* brevoDisplayParameterForParamId(int paramId) override;
    Parameter* brevoDisplayParameterForModulatorParamId(int paramId) override;
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    void process(const ProcessArgs& args) override;

    void setupBrevo();
    /** The engine parameters follow "Which Temposync": bit 0 the rate, bit 1 the envelope times. */
    void activateTempoSync();
    void deactivateTempoSync();
    /** Interface thread: the preview's storage takes the knobs as the audio thread's storage does.
     *  The audio thread never touches it, so the preview engine reads it without a lock. */
    void refreshDisplayStorage();

    int modulationChannelCount() const { return std::max(1, lastChannels); }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }
    /** The engine parameter at an index of an LFOStorage (rate, shape, start phase, ...). */
    static Parameter& storageParam(LFOStorage* s, uint32_t index);
    /** The engine shape (0 to 9) the storage holds. */
    static int engineShape(const LFOStorage* s) { return s->shape.loadValue().i; }

    std::array<std::unique_ptr<LFOModulationSource>, maxChannels> engineLfo;
    std::unique_ptr<StepSequencerStorage> stepStorage;
    std::unique_ptr<MSEGStorage> msegStorage;
    std::unique_ptr<FormulaModulatorStorage> formulaStorage;
    LFOStorage* lfoStorage = nullptr;
    LFOStorage* displayLfoStorage = nullptr;
    std::atomic<bool> retriggerFromZero{false};
    std::atomic<float> onepoleFactor{0.75f};
    std::atomic<bool> processedOnce{false};
    modules::ModulationAssistant<LFO, nModulated, 0, 4, MOD_INPUT_0> modAssist;
    float previousBlockOut[3][maxChannels]{};
    float currentBlockOut[3][maxChannels]{};
    std::map<int32_t, uint32_t> paramToStorageIndex;
    int32_t lastTypeSwitch = -1;
    bool rotateLeftWasDown = false, rotateRightWasDown = false;
    int32_t blockPos = blockSize;
    int32_t lastChannels = -1;
    uint8_t fullGateTrigger[maxChannels];
    uint8_t envGateTrigger[maxChannels];
    bool gateHigh[maxChannels]{}, gateWasHigh[maxChannels]{};
    bool attackPending[maxChannels]{}, envRetriggerPending[maxChannels]{};
    int32_t lastCycle[maxChannels];
    int32_t cycleTriggerCount[maxChannels]{};
    int32_t lastEnvStage[maxChannels];
    int32_t triggerACount[maxChannels]{}, triggerBCount[maxChannels]{};
    modules::ClockProcessor<LFO> clockProc;
    int32_t triggerPulseSamples = 480;
    TempoSyncFlag tempoSyncActive;

  private:
    int engineShapeMin = 0, engineShapeMax = 9;
    // The shape and type knobs as the last sync left them agreeing (bits), so an unmoved pair
    // skips the sync; `shapeTypeSettled` is false until such a sync ran.
    bool shapeTypeSettled = false;
    uint32_t settledShapeBits = 0, settledTypeBits = 0;
    int storageIndexOf[nEngineParams]{};
    // What the channel count was last found from (the polyphony and broadcast knobs' bits, the two
    // gate inputs' channel counts), the count it gave and the broadcast mode: nearly every sample
    // finds them all unchanged and skips the rounding of both knobs.
    bool countKnown = false;
    uint32_t countPolyphonyBits = 0, countBroadcastBits = 0;
    uint8_t countFullChannels = 0, countEnvChannels = 0;
    int knownCount = 1;
    uint8_t broadcastMode = 0;

    double shapePosition(int s) const;
    void syncShapeAndType();
    void resyncShapeAndType(float typeValue, float shapeValue);
    void rotateSteps();
    void rotate(int offset);
    int channelCount();
    int recountChannels(float polyphony, float broadcast, uint8_t fullChannels, uint8_t envChannels);
    void readGates(int n);
    /** Copies the knobs into a storage, the deform type held within what its shape offers (returned).
     *  With a record, a knob is copied only where the copy could store something else than the
     *  storage holds: its bits, the value or the sync flag changed since the record's last copy. */
    struct KnobCopy {
        uint32_t knobBits = 0;
        int32_t storedBits = 0;
        bool synced = false;
        bool known = false;
    };
    int loadKnobs(LFOStorage* s, KnobCopy* record = nullptr);
    // The audio storage's knob copies, as the last block left them.
    KnobCopy engineKnobCopies[nEngineParams];
    /** What every channel of one block shares. */
    struct BlockSettings {
        uint8_t ruleA = TRIG_END_STAGE, ruleB = TRIG_END_ENVELOPE;
        bool phaseConnected = false, aScale = false, fromZero = false;
        float envFactor = 0.f;
    };
    void createEngine();
    void configEngineParams();
    void configDepthParams();
    void configPlainParams();
    void bindEngineLfos();
    void configPorts();
    void processBlock(int n);
    void blockTriggerRules(BlockSettings& b);
    void loadStepPattern();
    void processChannel(int c, const BlockSettings& b);
    void loadModulatedValues(int c);
    void runEngine(int c, bool attack, float a, bool fromZero);
    void fireTriggers(int c, const BlockSettings& b);
    void writeOutputs(int n);
    void writeChannels(int n);
};

}  // namespace vlk::brevoqz_rack::lfo
