#pragma once
// The UnisonHelper: turns up to four polyphonic oscillators (its sub VCOs) into one unison stack.
// For every channel of the pitch input it writes N detuned copies (voices) to the sub VCOs' V/Oct
// outputs, 16 voice slots per sub VCO, sums each channel's voices as they come back (panned, or
// plain when only Left is patched), and runs the sum through a character filter and optional cuts.
// The voice layout is public for the CV expander, which reads it on the audio thread.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "framework/StatusText.h"
#include "dsp/OscillatorUtilities.h"
#include "filters/BiquadFilter.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::unisonhelper {

class UnisonHelper : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    static constexpr int maxChannels = 16;
    static constexpr int nSubVCOs = 4;
    static constexpr int slotsPerSubVCO = 16;
    static constexpr int maxVoices = 9;
    static constexpr int blockSize = 8;

    enum ParamIds {
        DETUNE = 0,
        DRIFT,
        LOW_CUT,
        HIGH_CUT,
        VOICE_COUNT,
        DETUNE_EXTEND,
        CHARACTER,
        LOW_CUT_ENABLED,
        HIGH_CUT_ENABLED,
        FIRST_DEPTH,
        NUM_PARAMS = FIRST_DEPTH + 16
    };
    enum InputIds { VOCT_INPUT = 0, SUB_VCO_AUDIO_0 = 1, FIRST_MOD_INPUT = 5, NUM_INPUTS = 9 };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R = 1, SUB_VCO_VOCT_0 = 2, NUM_OUTPUTS = 6 };

    /** The detune as the spread in cents, +-100 or +-1200 by the Detune Range switch. */
    struct DetuneParamQuantity : rack::engine::ParamQuantity {
        float factor() const;
        std::string getDisplayValueString() override;
        void setDisplayValue(float displayValue) override;
    };

    using Biquad =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 1u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

    // The layout (read by the CV expander)
    int32_t inputChannelCount = -1;
    int32_t voiceCount = 0;
    int32_t slotInputChannel[nSubVCOs][slotsPerSubVCO];
    int32_t slotVoice[nSubVCOs][slotsPerSubVCO];
    int32_t subVCOChannelCount[nSubVCOs]{};
    int32_t lastSubVCO = 0;
    int32_t lastConnectedSubVCO = -1;

    modules::StatusText statusText;
    std::atomic<bool> tooManyVoices{false};

    // Value-initialised: a channel the layout adds reads 0 until the next block refreshes it.
    modules::ModulationAssistant<UnisonHelper, 4, 0, 4, FIRST_MOD_INPUT> modAssistant{};

    UnisonHelper();
    ~UnisonHelper() override;

    std::string getName() override { return "UnisonHelper"; }
    void moduleSpecificSampleRateChange() override;
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < 4 ? modAssistant.shownValue(paramId) : 0.f;
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    int modulationChannelCount() const { return inputChannelCount; }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    void process(const ProcessArgs& args) override;

    /** The pan of voice v of N: 1 is fully right, -1 fully left. */
    static float voicePan(int v, int N);

  private:
    void layOut(int C, int N);
    void blockWork(int C);
    void clearFilters(int c);
    void scanPatch();
    float voicePitch(int c, int v) const;

    bool subVCOPatched[nSubVCOs]{};
    bool sourcePatched = false;
    bool layoutDirty = false;
    int32_t blockPos = 0;
    int32_t characterMode = -1;
    bool lowCutActive = false, highCutActive = false;
    float leftGain[maxVoices]{}, rightGain[maxVoices]{};
    float spreadStep = 0.f;  // 2 / (N - 1) in single precision, 0 for one voice
    float basePitch[maxChannels]{};
    std::array<Brevo::Oscillator::CharacterFilter<float>, maxChannels> characterFilters;
    std::array<Brevo::Oscillator::DriftLFO<>, maxChannels> driftLFOs;
    std::array<std::unique_ptr<Biquad>, maxChannels> highCutFilters, lowCutFilters;
};

}  // namespace vlk::brevoqz_rack::unisonhelper
