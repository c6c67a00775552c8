#pragma once
// QuadLFO: four LFOs per channel (up to 16 channels) that run on their own or tied to the first by
// one of five inter-operation modes: Independent, Rate Ratio, Quadrature, Phase Offset, Entangled.
// In the tied modes the trigger inputs become Trigger, Clock, Freeze and Reverse.
//
// The mode and the tempo-sync state are published by the audio thread as atomics; the port names,
// knob names, texts and default values are computed from them where the interface reads them, so
// the audio thread never writes a string.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/CalculatedName.h"
#include "framework/ClockProcessor.h"
#include "framework/ModulationAssistant.h"
#include "framework/ShownModulation.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "framework/ThreeStateTrigger.h"
#include "basic_blocks/modulators/SimpleLFO.h"

namespace vlk::brevoqz_rack::quadlfo {

class QuadLFO : public modules::QZModule {
  public:
    static constexpr int nLFOs = 4;
    static constexpr int maxChannels = 16;
    static constexpr int blockSize = 8;

    enum ParamIds {
        RATE_0 = 0,
        DEFORM_0 = 4,
        SHAPE_0 = 8,
        BIPOLAR_0 = 12,
        FIRST_DEPTH = 16,
        INTERPLAY_MODE = 48,
        NUM_PARAMS = 49
    };
    enum InputIds { TRIGGER_0 = 0, MOD_INPUT_0 = 4, NUM_INPUTS = 8 };
    enum OutputIds { OUTPUT_0 = 0, NUM_OUTPUTS = 4 };
    enum InterplayMode { INDEPENDENT = 0, RATIO = 1, QUADRATURE = 2, PHASE_OFFSET = 3, SPREAD = 4 };

    using LFO = basic_blocks::modulators::SimpleLFO<BrevoStorage, blockSize>;

    struct RateQuantity : rack::engine::ParamQuantity, modules::CalculatedName {
        static constexpr float ratioRates[12] = {2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 0};
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
        std::string getLabel() override { return getCalculatedName(); }
        std::string getCalculatedName() override;
        float getDefaultValue() override;
    };
    struct DeformQuantity : rack::engine::ParamQuantity, modules::CalculatedName {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
        std::string getLabel() override { return getCalculatedName(); }
        std::string getCalculatedName() override;
    };
    /** The trigger inputs' names follow the published mode. */
    struct TriggerPortInfo : rack::engine::PortInfo {
        std::string getName() override;
    };

    /** The clock's tempo-sync flag: every change re-applies the mode (its default values follow). */
    struct TempoSyncFlag {
        QuadLFO* owner = nullptr;
        std::atomic<bool> active{false};
        TempoSyncFlag& operator=(bool on) {
            active.store(on);
            owner->resetInteractionType(owner->currentMode);
            return *this;
        }
        operator bool() const { return active.load(); }
    };

    QuadLFO();
    ~QuadLFO() override;

    std::string getName() override { return "QuadLFO"; }
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int paramId) override;
    float modulationDisplayValue(int paramId) override;
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    void process(const ProcessArgs& args) override;

    /** Audio thread: every LFO's amplitude back to 1, and the mode published for the interface. */
    void resetInteractionType(int mode);
    /** The mode the audio thread last applied (0 before the first sample). */
    int publishedMode() const { return appliedMode.load(); }
    /** The rate knob's default in the published mode. */
    float rateDefault(int paramId) const;

    int modulationChannelCount() const { return maxChan; }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    modules::ModulationAssistant<QuadLFO, 8, 0, 4, MOD_INPUT_0> modAssist;

    modules::ShownModulation<8> shownModulation;
    std::array<std::array<std::unique_ptr<LFO>, maxChannels>, nLFOs> lfos;
    modules::ClockProcessor<QuadLFO> clockProc;
    int maxChan = -1;
    int nChan[nLFOs]{1, 1, 1, 1};
    std::atomic<int32_t> forcePolyphony{-1};
    int blockPos = blockSize;
    uint8_t triggers[nLFOs][maxChannels];
    int lastInteractionType = -1;
    float unipolarOffset[nLFOs]{};
    TempoSyncFlag tempoSyncActive;
    int currentMode = 0;

    /** Rate ratio step of a knob value (0..23, 12 = x1). */
    static int ratioStep(float v);
    /** log2 of the factor of a ratio step. */
    static float ratioOctaves(int k);

  private:
    std::atomic<int> appliedMode{0};
    bool trigger[maxChannels]{};

    float rateOf(float knob) const;
    float syncedRate(float knob) const;
    bool detectTrigger(int row, int c);
    bool frozen(int c) const;
    /** While frozen, an LFO repeats its last output and is not advanced. */
    bool holdIfFrozen(LFO& lfo, int c) const;
    bool reversed(int c) const;
    void processLinkedFirst(int shape0);
    void processIndependent();
    void processRatio();
    void processShifted(bool quadrature);
    void processSpreadLFOs();
};

}  // namespace vlk::brevoqz_rack::quadlfo
