// Every model with its knobs held far outside their ranges (a test can set that, a patch cannot, as
// the loader clamps knobs) and every input at a huge or non-finite voltage: a value made of knob and
// CV that runs past a table's ends reads the nearest end, never memory beside the table (the
// sanitizers of the checked build stop the test at any such read).
#include "plugin.hpp"

#include <zazivi/testing/HostRoot.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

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

// Long enough for the granular modules to clear their memory and start grains.
constexpr int kSamples = 16000;

}  // namespace

TEST(ExtremeControls, NoModelReadsOutsideATable) {
    zazivi::testing::TemporaryHostRoot root(false, false);  // the file workers find no volume
    zazivi::testing::ThreadlessTasks tasks;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    for (const std::string& slug : plugin.modelSlugs())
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
        }
}
