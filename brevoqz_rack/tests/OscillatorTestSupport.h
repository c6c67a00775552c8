#pragma once
// Drives engine oscillators the way a VCO channel will: a storage on the build's data folder, a
// slot of the patch set to a type whose parameters the patch declared, the slot's values copied
// into a block value array, the oscillator built in an aligned buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "dsp/Oscillator.h"

namespace osctest {

std::string dataDir();

struct alignas(16) OscillatorBuffer {
    unsigned char bytes[oscillator_buffer_size];
};

class OscillatorRig {
  public:
    explicit OscillatorRig(int type, int scene = 0, int slotIndex = 0, bool withData = false);
    ~OscillatorRig();

    OscillatorStorage& slot() { return *slotStorage; }
    Parameter& param(int i) { return slotStorage->param[i]; }
    // Sets a parameter's value in the slot and in the block values.
    void setFloat(int i, float v);
    void setInt(int i, int v);
    // Copies the slot's values into the block values.
    void syncValues();
    // Builds (again) the oscillator of the rig's type.
    Oscillator& spawn();
    Oscillator& osc() { return *oscillator; }
    // Renders blocks, appending the left (and right) samples.
    void render(int blocks, float pitch, bool stereo = false, float drift = 0.f, bool FM = false,
                float FMdepth = 0.f);

    std::unique_ptr<BrevoStorage> storage;
    OscillatorStorage* slotStorage;
    std::vector<pdata> values;
    std::vector<float> left, right;
    int type;

  private:
    OscillatorBuffer buffer;
    Oscillator* oscillator{nullptr};
};

// Fills a slot's wavetable with frames of n samples given as floats (or 16-bit with the flags).
void buildWavetable(Wavetable& wt, int n, const std::vector<std::vector<float>>& frames, uint16_t flags = 0);

double rms(const std::vector<float>& x, size_t from = 0);

}  // namespace osctest
