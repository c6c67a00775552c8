#pragma once
// The Mixer: three stereo inputs, a coloured noise source and two ring modulators (input 1 x 2,
// input 2 x 3) summed into one stereo output, each with level, mute and solo, all modulatable per
// polyphonic channel. Mixing runs per sample in four lanes; solo, mute, the routing of the
// modulation and the channel count are refreshed every 8 samples.
#include <atomic>
#include <string>

#include <rack.hpp>

#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::mixer {

/** A depth knob named after the control it modulates: "Mod m to <target's label>". */
template <class M>
struct DecibelModulatorParamQuantity : rack::engine::ParamQuantity {
    std::string getLabel() override {
        const int offset = paramId - M::FIRST_DEPTH;
        if (module && offset >= 0 && offset < 4 * M::nModulated) {
            if (auto* target = module->paramQuantities[offset / 4])
                return "Mod " + std::to_string(offset % 4 + 1) + " to " + target->getLabel();
        }
        return rack::engine::ParamQuantity::getLabel();
    }
};

class Mixer : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    static constexpr int nChannels = 6;  // mixer channels: three inputs, noise, two ring modulators
    static constexpr int nModulated = 8;
    static constexpr int maxPoly = 16;
    static constexpr int blockSize = 8;

    enum ParamIds {
        LEVEL_0 = 0,
        NOISE_LEVEL = 3,
        NOISE_COLOR = 6,
        GAIN = 7,
        MUTE_0 = 8,
        SOLO_0 = 14,
        FIRST_DEPTH = 20,
        NUM_PARAMS = 52
    };
    enum InputIds { INPUT_0 = 0, FIRST_MOD_INPUT = 6, NUM_INPUTS = 10 };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R = 1, NUM_OUTPUTS };
    enum ChannelIds { IN_1 = 0, IN_2, IN_3, NOISE, RING_1X2, RING_2X3 };

    int32_t blockPos = blockSize;
    int32_t channelCount = 1;
    int32_t laneGroups = 1;
    int32_t leftChannels[3]{};
    int32_t rightConnected[3]{};
    bool active[nChannels]{};
    bool needInput[3]{};
    bool connectionSeen[3]{};
    float noiseState[maxPoly][4]{};  // left stage 1, left stage 2, right stage 1, right stage 2
    modules::ModulationAssistant<Mixer, nModulated, 0, 4, FIRST_MOD_INPUT> modAssistant;
    // Written by the audio thread, read by the meter and the meter menu; a stale value only affects
    // the display.
    std::atomic<float> vuLevel[2]{};
    std::atomic<int32_t> shownChannelCount{1};
    float vuDecay = 1.f;
    std::atomic<int32_t> vuChannel{0};

    Mixer();

    std::string getName() override { return "Mixer"; }
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int paramId) override { return paramId == NOISE_COLOR; }
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < nModulated ? modAssistant.shownValue(paramId) : 0.f;
    }
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryInputs() override;
    rackhelpers::module_connector::PairList getPrimaryOutputs() override;

    // The modulation assistant's view: the set-up runs before the block recounts the channels.
    int modulationChannelCount() const { return channelCount; }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    void process(const ProcessArgs& args) override;

  private:
    void startBlock();
    /** Noise of one polyphonic channel for one side: two one-pole stages of coefficient -a. */
    float colouredNoise(float* state, float a, float g, float compensation);
    /** `c` is the meter's channel, as read for this sample. */
    void updateMeter(int side, float voltageOfChannel, int32_t c);
};

}  // namespace vlk::brevoqz_rack::mixer
