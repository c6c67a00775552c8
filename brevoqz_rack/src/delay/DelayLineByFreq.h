#pragma once
// A stereo, polyphonic delay whose length is one period of a pitch (a V/Oct input plus a centre
// knob), less a correction in whole samples: patched into a feedback loop it is a tuned comb or a
// waveguide string. Per sample, no block, no modulation inputs.
#include <array>
#include <memory>
#include <string>

#include <rack.hpp>

#include "framework/QZModule.h"
#include "basic_blocks/SSESincDelayLine.h"
#include "delay/DelayLineSupport.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::delay {

class DelayLineByFreq : public modules::QZModule,
                        public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    using Line = basic_blocks::dsp::SSESincDelayLine<tunedLineLength>;
    enum ParamIds { VOCT_CENTER, CORRECTION, NUM_PARAMS };
    enum InputIds { INPUT_L, INPUT_R, INPUT_VOCT, NUM_INPUTS };
    enum OutputIds { OUTPUT_L, OUTPUT_R, NUM_OUTPUTS };

    // Only the four channels a port can carry get lines.
    std::array<std::unique_ptr<Line>, tunedChannels> lineL, lineR;

    DelayLineByFreq();
    ~DelayLineByFreq() override = default;

    void process(const ProcessArgs& args) override;
    std::string getName() override { return "DelayLineByFreq"; }
    bool isBipolar(int paramId) override { return paramId == VOCT_CENTER; }
    rackhelpers::module_connector::PairList getPrimaryInputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Input", {INPUT_L, INPUT_R}}};
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    /** The delay in samples for a pitch note (12 per octave from note 0), 12 .. 16384. */
    float delayForNote(float note, float correction) const;
};

}  // namespace vlk::brevoqz_rack::delay
