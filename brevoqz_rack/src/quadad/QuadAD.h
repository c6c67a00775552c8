#pragma once
// QuadAD: four attack-decay (or attack-release) envelopes per channel, up to 16 channels. An
// envelope's end of cycle can start the next one's attack or cycle back to the start of its chain,
// and an output can add the previous output. The eight times take four modulation inputs.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoStorage.h"
#include "framework/ModulationAssistant.h"
#include "framework/ShownModulation.h"
#include "framework/QZModule.h"
#include "framework/ThreeStateTrigger.h"
#include "basic_blocks/modulators/ADAREnvelope.h"

namespace vlk::brevoqz_rack::quadad {

class QuadAD : public modules::QZModule {
  public:
    static constexpr int nADs = 4;
    static constexpr int maxChannels = 16;
    static constexpr int blockSize = 8;
    // Attack and decay times in octaves of a second: 3.9 ms to 10 s.
    static constexpr float minTime = -8.f;
    static constexpr float maxTime = 3.321928f;  // log2 10

    enum ParamIds {
        ATTACK_0 = 0,
        DECAY_0 = 4,
        MODE_0 = 8,
        A_SHAPE_0 = 12,
        D_SHAPE_0 = 16,
        ADAR_0 = 20,
        LINK_0 = 24,
        SUM_0 = 28,
        FIRST_DEPTH = 32,
        NUM_PARAMS = 64
    };
    enum InputIds { TRIGGER_0 = 0, MOD_INPUT_0 = 4, NUM_INPUTS = 8 };
    enum OutputIds { OUTPUT_0 = 0, NUM_OUTPUTS = 4 };
    enum LinkValue { LINK_CYCLE = -1, LINK_OFF = 0, LINK_ON = 1 };

    using Envelope = basic_blocks::modulators::ADAREnvelope<BrevoStorage, blockSize,
                                                            basic_blocks::modulators::TenSecondRange>;

    /** Times as log2 seconds, shown as "  31.2ms" or " 1.000s"; typed as milliseconds or seconds. */
    struct ADParamQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
    };

    QuadAD();
    ~QuadAD() override;

    std::string getName() override { return "QuadAD"; }
    bool isBipolar(int) override { return false; }
    float modulationDisplayValue(int paramId) override;
    Parameter* brevoDisplayParameterForParamId(int paramId) override;
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    void process(const ProcessArgs& args) override;

    // What the modulation assistant asks of its module.
    int modulationChannelCount() const { return nChan; }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    modules::ModulationAssistant<QuadAD, 8, 0, 4, MOD_INPUT_0> modAssist;

    modules::ShownModulation<8> shownModulation;
    std::array<std::array<std::unique_ptr<Envelope>, maxChannels>, nADs> envelopes;
    std::atomic<bool> attackFromZero{false};

    int blockPos = blockSize;
    int nChan = -1;
    int envelopeChannels[nADs]{1, 1, 1, 1};
    uint8_t triggers[nADs][maxChannels];
    uint8_t linkTriggers[nADs][maxChannels];
    bool gated[nADs][maxChannels]{};
    float outputValues[nADs][maxChannels]{};
    float linkSignal[nADs][maxChannels]{};
    bool sumIntoOutput[nADs]{};
    int linkTarget[nADs]{-1, -1, -1, -1};
    bool linkTargeted[nADs]{};
    bool anyLinkActive = false;
    int lastLinkValues[nADs]{-1, -1, -1, -1};
    int chainMask[nADs]{};

    /** The target and chain mask of every envelope for the four Link values (-1, 0, 1 each). */
    static void resolveLinks(const int values[nADs], int target[nADs], bool targeted[nADs], int mask[nADs]);

  private:
    void controlBlock();
    void processEnvelope(int e);
    void startAttack(int e, int c);
};

}  // namespace vlk::brevoqz_rack::quadad
