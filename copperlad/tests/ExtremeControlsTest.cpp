// Every model with its knobs held far outside their ranges (a test can set that, a patch cannot, as
// the loader clamps knobs) and every input at a huge or non-finite voltage: a value made of knob and
// CV that runs past a table's ends reads the nearest end, never memory beside the table (the
// sanitizers of the checked build stop the test at any such read), and every output ends finite.
#include "plugin.hpp"

#include <zazivi/testing/HostRoot.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

struct Extreme {
    std::optional<float> knob;  // none: the knobs stay at their defaults
    float volts;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const Extreme kExtremes[] = {
    {1e30f, 1e30f},       {-1e30f, -1e30f},     {1e30f, -1e30f},       {-1e30f, 1e30f},
    {std::nullopt, kNaN}, {std::nullopt, kInf}, {std::nullopt, -kInf},
};

// Every model the plug-in adds: a model missing from the plug-in fails the test rather than being
// skipped by it.
const std::vector<std::string> kSlugs = {"KQ31Filter", "Durrak",       "Mottly", "Pelmo",  "Tazmel",
                                         "Revvan",     "Ferrow",       "Aubrel", "Grendl", "Quillow",
                                         "Mimoran",    "MimoranChick", "Tune"};

// Long enough for the granular modules to clear their memory and start grains.
constexpr int kSamples = 16000;
// A non-finite input may pass to the outputs (a thru, a filter that follows its input), and the module
// is finite again once its input is: the filters clear a non-finite state at their next control tick,
// every 2.5 ms (120 samples at 48 kHz), so 1000 samples of 0 V leave several ticks after it.
constexpr int kRecovery = 1000;

}  // namespace

TEST(ExtremeControls, NoModelReadsOutsideATable) {
    zazivi::testing::TemporaryHostRoot root(false, false);  // the file workers find no volume
    zazivi::testing::ThreadlessTasks tasks;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::vector<std::string> found = plugin.modelSlugs(), expected = kSlugs;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(found, expected);
    for (const std::string& slug : kSlugs)
        for (const Extreme& e : kExtremes) {
            SCOPED_TRACE(slug + " knobs " + (e.knob ? std::to_string(*e.knob) : "default") + ", inputs " +
                         std::to_string(e.volts) + " V");
            ModuleFixture f(plugin.model(slug));
            rack::engine::Module& m = f.module();
            if (e.knob)
                for (rack::engine::Param& p : m.params) p.setValue(*e.knob);
            for (int i = 0; i < static_cast<int>(m.inputs.size()); ++i) f.setInput(i, e.volts);
            for (int n = 0; n < kSamples; n += 1000) {
                f.run(1000);
                f.runTasks();
            }
            if (!std::isfinite(e.volts)) {
                for (int i = 0; i < static_cast<int>(m.inputs.size()); ++i) f.setInput(i, 0.f);
                f.run(kRecovery);
            }
            for (int o = 0; o < static_cast<int>(m.outputs.size()); ++o)
                for (int c = 0; c < std::max(f.outputChannels(o), 1); ++c)
                    EXPECT_TRUE(std::isfinite(f.output(o, c)))
                        << "output " << o << " channel " << c << ": " << f.output(o, c);
        }
}
