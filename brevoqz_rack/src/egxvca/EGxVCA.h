#pragma once
// An envelope generator fused with a stereo amplifier: a gate or trigger starts an ADSR (gated) or
// a DAHD (runs through) per channel in a ten-second or two-minute range; the envelope, crossfaded
// between its linear and cubed forms, times a cubic level and a balance or panning stage, shapes
// the stereo input. The envelope and end-of-cycle pulses have outputs of their own; a clock snaps
// the four times to note values; four modulation inputs reach the first seven parameters.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/ClockProcessor.h"
#include "framework/ModulationAssistant.h"
#include "framework/ShownModulation.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "basic_blocks/modulators/ADSREnvelope.h"
#include "basic_blocks/modulators/DAHDEnvelope.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::egxvca {

class EGxVCA : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    enum ParamIds {
        LEVEL,
        PAN,
        LIN_EXP,
        ATTACK,
        DECAY,
        SUSTAIN,
        RELEASE,
        CURVE,
        ATTACK_CURVE,
        DECAY_CURVE,
        RELEASE_CURVE,
        MODE,
        FIRST_DEPTH,
        ATTACK_FROM = FIRST_DEPTH + 28,
        FAST_OR_SLOW,
        PAN_LAW,
        EOC_BEHAVIOR,
        SHOW_MOD_1,
        NUM_PARAMS = SHOW_MOD_1 + 4
    };
    enum InputIds { INPUT_L, INPUT_R, GATE, CLOCK_IN, MOD_INPUT, NUM_INPUTS = MOD_INPUT + 4 };
    enum OutputIds { OUTPUT_L, OUTPUT_R, ENVELOPE, EOC, NUM_OUTPUTS };
    enum EOCPoint : uint8_t {
        END_OF_CYCLE,
        START_OF_CYCLE,
        START_OF_ATTACK,
        START_OF_HOLD,
        START_OF_DECAY,
        START_OF_SUSTAIN,
        START_OF_RELEASE,
        ALL_TRANSITIONS
    };
    static constexpr int maxChannels = 16, numModulated = 7;
    static constexpr float tenSecondsLog2 = 3.321928f, twoMinutesLog2 = 6.9068906f;

    template <class Range>
    using ADSR = basic_blocks::modulators::ADSREnvelope<BrevoStorage, 8, Range>;
    template <class Range>
    using DAHD = basic_blocks::modulators::DAHDEnvelope<BrevoStorage, 8, Range>;
    using TenSeconds = basic_blocks::modulators::TenSecondRange;
    using TwoMinutes = basic_blocks::modulators::TwoMinuteRange;

    /** Through this the module moves the log2-seconds bounds of the time quantities. */
    struct SetMinMaxPQFeature {
        virtual ~SetMinMaxPQFeature() = default;
        virtual void setMinMax(float min, float max) = 0;
    };
    struct ADSRPQ : modules::CTEnvTimeParamQuantity {
        bool isTempoSync() override;
        std::string getCalculatedName() override;
    };
    struct DAHDPQ : modules::CTEnvTimeParamQuantity {
        bool getMinString(std::string& text) override;
        bool isTempoSync() override;
        std::string getCalculatedName() override;
    };
    /** Attack, decay and release: ADSR or DAHD times by the mode. */
    struct TimePQ : modules::TypeSwappingParameterQuantity, SetMinMaxPQFeature {
        TimePQ();
        int mode() override;
        void setMinMax(float min, float max) override;
    };
    /** The ADSR's sustain level, or the DAHD's hold time. */
    struct SustainOrTimePQ : modules::TypeSwappingParameterQuantity, SetMinMaxPQFeature {
        SustainOrTimePQ();
        int mode() override;
        void setMinMax(float min, float max) override;
    };

    /** A value that ramps to its block target over the 8 samples of a block. One that was no
     * number (a target modulated to none) starts again from its next target. */
    struct Smoother {
        float current, step;
        void target(float t) {
            if (!std::isfinite(current)) current = t;
            step = (t - current) / 8.f;
        }
        void advance() { current += step; }
    };
    enum PanCoefficient { LEFT_TO_LEFT, RIGHT_TO_RIGHT, RIGHT_TO_LEFT, LEFT_TO_RIGHT };

    modules::ModulationAssistant<EGxVCA, numModulated, 0, 4, MOD_INPUT> modAssist;

    modules::ShownModulation<numModulated> shownModulation;
    std::atomic<float> envelopeSnapshot[maxChannels]{};
    std::array<std::unique_ptr<ADSR<TenSeconds>>, maxChannels> adsrFast;
    std::array<std::unique_ptr<ADSR<TwoMinutes>>, maxChannels> adsrSlow;
    std::array<std::unique_ptr<DAHD<TenSeconds>>, maxChannels> dahdFast;
    std::array<std::unique_ptr<DAHD<TwoMinutes>>, maxChannels> dahdSlow;
    uint8_t gateState[maxChannels];
    modules::ClockProcessor<EGxVCA> clockProc;
    int32_t blockPos = 8;
    int32_t snapshotCounter = 0;
    std::atomic<int32_t> nChannels{-1};  // read by the panel's meter
    int32_t previousChannels = -1;
    bool gatePolyphonic = false;
    bool triggerPending[maxChannels]{};
    int32_t eocCountdown[maxChannels]{};
    int32_t eocPulseLength = 60;
    Smoother level[maxChannels];
    Smoother linExp[maxChannels];
    Smoother pan[maxChannels][4];
    float syncedBase[4]{};  // attack, decay, sustain, release snapped to note values
    uint8_t rangeLatch = 0, modeLatch = 0;
    std::atomic<bool> tempoSyncActive{false};

    EGxVCA();
    ~EGxVCA() override = default;

    void process(const ProcessArgs& args) override;
    std::string getName() override { return "EGxVCA"; }
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int paramId) override { return paramId == LEVEL || paramId == PAN; }
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < numModulated ? modAssist.shownAmount(paramId, 0) : 0.f;
    }
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryInputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Input", {INPUT_L, INPUT_R}}};
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    // The modulation assistant's view of the module
    int modulationChannelCount() { return nChannels.load(std::memory_order_relaxed); }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    /** A switch's value rounded half away from zero, as a byte; 0 beyond a byte's reach. */
    static uint8_t roundedByte(float v) {
        return v > -0.5f && v < 255.5f ? static_cast<uint8_t>(std::lround(v)) : 0;
    }
    bool slowRange() { return roundedByte(params[FAST_OR_SLOW].getValue()) != 0; }
    bool dahdMode() { return roundedByte(params[MODE].getValue()) != 0; }
    /** The pan matrix (left-to-left, right-to-right, right-to-left, left-to-right) of a pan value. */
    static std::array<float, 4> panMatrix(float pan, bool stereo, bool truePanning);

  private:
    void resetEnvelopes();
    void applyTimeRange();
    void blockStart();
    template <class Env>
    void runChannel(Env& env, int c, uint8_t attackCurve, uint8_t decayCurve, uint8_t releaseCurve,
                    uint8_t eoc);
};

}  // namespace vlk::brevoqz_rack::egxvca
