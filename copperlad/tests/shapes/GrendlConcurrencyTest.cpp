// Grendl's file worker on its own thread, started as the module is made, while the host restores
// the patch's knobs from its thread: the worker reads none of them, only the audio thread's
// hand-off (the thread checker sees any read it makes).
#include "plugin.hpp"
#include "shapes/Grendl.hpp"
#include "common/PresetFolder.hpp"

#include <zazivi/testing/HostRoot.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

TEST(GrendlConcurrency, TheWorkerTakesTheKnobsOnlyFromTheAudioThread) {
    // No volumes yet, so the worker's first passes are quick and overlap the restore.
    zazivi::testing::TemporaryHostRoot root(false, false);
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    ModuleFixture f(plugin.model("Grendl"));
    Grendl& g = f.as<Grendl>();

    // The host restoring a patch: parameter writes from its thread, no audio yet.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
        for (int k = 0; k < 3; ++k)
            g.params[8 * k + Grendl::PHASE_PARAM].setValue(0.01f * static_cast<float>(i % 100));

    root.setVolume("sdc:", true);
    f.setParam(Grendl::PHASE_PARAM, 0.25f);
    f.run(16);  // a button held from the first sample is no press
    f.setParam(Grendl::SAVE_PRESET_PARAM, 1.f);
    f.run(16);
    f.setParam(Grendl::SAVE_PRESET_PARAM, 0.f);
    const std::string path = "sdc:/Copperlad/Grendl/Preset 001.json";
    shapes::PresetEntry saved;
    std::string text;
    for (int i = 0; i < 500 && !(shapes::readText(path, text) && shapes::parsePresetText(text, saved)); ++i) {
        f.run(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_DOUBLE_EQ(saved.controls.ops[0].phase, 0.25);
}
