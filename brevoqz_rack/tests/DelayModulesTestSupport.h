#pragma once
// The delay, ring modulator and envelope amplifier tests' world: the plug-in entry on the built
// plug-in folder in a fresh host root, and a few measuring helpers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <rack.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include "FrameworkTestSupport.h"

namespace delaytest {

class DelayWorld {
  public:
    DelayWorld();
    ~DelayWorld();
    rack::plugin::Model* model(const std::string& slug) { return plugin_->model(slug); }

  private:
    qztest::HostRoot root_;
    rack::plugin::Plugin* saved_;
    std::unique_ptr<zazivi::testing::PluginFixture> plugin_;
};

/** One output's channel 0, sample by sample, over n samples. */
std::vector<float> record(zazivi::testing::ModuleFixture& f, int output, int n, int channel = 0);

/** The index of the largest magnitude. */
inline size_t peakIndex(const std::vector<float>& v) {
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
    return best;
}

bool hasEntry(const std::vector<std::string>& texts, const std::string& what);

}  // namespace delaytest
