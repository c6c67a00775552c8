#pragma once
// How the model benchmarks feed a module: every input `channels` channels of a 1 kHz sine plus a
// little noise, each channel a little behind the one before so that the channels differ, and every
// output patched. The benchmark and the step cost counter feed alike, so that their figures agree.
#include <rack/engine/Module.hpp>
#include <zazivi/RackHarness.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zazivi::bench {

class ModelFeed {
  public:
    static constexpr float kRate = 48000.f;

    /** Patches every output and feeds every input of `module`. */
    ModelFeed(RackHarness& h, rack::engine::Module& module, int channels)
        : module_(module), channels_(channels) {
        for (int i = 0; i < module.getNumOutputs(); ++i) h.holdOutput(module, i);
        for (int i = 0; i < module.getNumInputs(); ++i) h.feedInput(module, i, channels);
    }

    /** Writes the next sample's voltages into the inputs. */
    void next() {
        // Read from a table so that feeding costs next to nothing beside the module.
        static const std::vector<float> feed = makeFeed();
        for (int c = 0; c < channels_; ++c) {
            float v = feed[(k_ + size_t(c) * 37) % kLength];
            for (auto& in : module_.inputs) in.voltages[c] = v;
        }
        k_ = (k_ + 1) % kLength;
    }

  private:
    static constexpr size_t kLength = 4096;

    static std::vector<float> makeFeed() {
        std::vector<float> feed(kLength);
        uint32_t noise = 0x9e3779b9u;
        for (size_t i = 0; i < kLength; ++i) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            float n = float(noise) * (1.f / 4294967296.f) - 0.5f;
            feed[i] = 5.f * std::sin(2.f * float(M_PI) * 1000.f * float(i) / kRate) + 0.5f * n;
        }
        return feed;
    }

    rack::engine::Module& module_;
    int channels_;
    size_t k_ = 0;
};

}  // namespace zazivi::bench
