#pragma once
// Two digital ring modulators ("CXOR 1" and "CXOR 2"): each raises a stereo pair A and a stereo pair
// B to twice the rate, combines every pair of samples with one of thirteen functions (the product,
// or minimum/maximum combinations, the continuous XOR family) and brings the result back down. The
// second unit may take the first unit's A signal. Polyphonic, in blocks of 8 samples.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <rack.hpp>

#include "framework/QZModule.h"
#include "filters/HalfRateFilter.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::digitalrm {

class DigitalRingMod : public modules::QZModule,
                       public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    using HalfRate = filters::HalfRate::HalfRateFilter;
    static constexpr int units = 2, maxChannels = 16, blockSize = 8, numAlgorithms = 13;
    enum ParamIds { ALGORITHM_1, ALGORITHM_2, LINK, NUM_PARAMS };
    enum InputIds { NUM_INPUTS = 8 };    // unit u: A left 4u, A right 4u + 1, B left 4u + 2, B right 4u + 3
    enum OutputIds { NUM_OUTPUTS = 4 };  // unit u: left 2u, right 2u + 1
    static const std::array<const char*, numAlgorithms> algorithmNames;

    /** The channels a port carries: each sample's values of all of them are one vector. */
    static constexpr int portChannels = rack::engine::PORT_MAX_CHANNELS;
    static_assert(portChannels == 4 && blockSize % 4 == 0);

    std::array<std::array<std::unique_ptr<HalfRate>, maxChannels>, units> upA, upB, down;
    alignas(16) float blockA[units][maxChannels][2][blockSize]{};
    bool aRightUnpatched[units]{};
    alignas(16) float blockB[units][maxChannels][2][blockSize]{};
    bool bRightUnpatched[units]{};
    alignas(16) float blockOut[units][maxChannels][2][blockSize]{};
    // The same blocks sample by sample, a lane per channel: each sample reads and writes a port
    // in one vector, and the block step turns them to and from the channels' blocks.
    alignas(16) float samplesA[units][2][blockSize][portChannels]{};
    alignas(16) float samplesB[units][2][blockSize][portChannels]{};
    alignas(16) float samplesOut[units][2][blockSize][portChannels]{};
    int32_t blockPos = 0;
    int32_t nChannels[units]{1, 1};

    DigitalRingMod();
    ~DigitalRingMod() override = default;

    void process(const ProcessArgs& args) override;
    std::string getName() override { return "DigitalRingMod"; }
    rackhelpers::module_connector::PairList getPrimaryInputs() override;
    rackhelpers::module_connector::PairList getPrimaryOutputs() override;

    /** The combining function k (anything outside 0..12 multiplies) on one pair of samples. */
    static float combine(uint8_t k, float a, float b);
    /** Resets channel c of unit u when its block came out as no number. */
    void clearIfUndefined(int u, int c);

  private:
    void blockStep();
    void resetNewChannels(int u, int from, int to);
    void processUnit(int u);
    // The samples of unit u's inputs into its channels' blocks, and its channels' output blocks
    // back into samples.
    void gatherInputs(int u);
    void spreadOutputs(int u);
};

}  // namespace vlk::brevoqz_rack::digitalrm
