// Panels read what the audio thread publishes while it runs: one thread processes modules whose
// channel count and modulation keep moving (so their background tasks hand new pieces over), while
// another reads every modulation value a panel shows. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "FXTestSupport.h"
#include "VCOTestSupport.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::ModuleFixture;

namespace {

/** Runs `blocks` blocks on a thread of its own with moving inputs, while this thread reads every
 * parameter's modulation display value, then does what else the panel does (`panelStep`); returns
 * how many reads were made. */
template <class Module, class PanelStep>
long readWhileProcessing(ModuleFixture& f, int modInput, int params, int blocks, PanelStep panelStep) {
    auto& m = f.as<Module>();
    std::atomic<bool> done{false};
    // The audio side waits for the panel's first read: a slow start of this thread (as under an
    // emulator on a busy machine) would otherwise let every block pass before any read.
    std::atomic<bool> reading{false};
    std::thread audio([&] {
        while (!reading.load()) std::this_thread::yield();
        for (int b = 0; b < blocks; ++b) {
            const int channels = (b / 16) % 2 == 0 ? 1 : 4;
            f.setInput(0, std::sin(0.1f * static_cast<float>(b)), channels);
            f.setInput(modInput, 5.f * std::cos(0.07f * static_cast<float>(b)));
            f.run(8);
        }
        done = true;
    });
    long reads = 0;
    float sum = 0.f;
    do {
        for (int p = 0; p < params; ++p) sum += m.modulationDisplayValue(p);
        sum += panelStep(m);
        ++reads;
        reading = true;
    } while (!done.load());
    audio.join();
    EXPECT_TRUE(std::isfinite(sum));
    return reads;
}

}  // namespace

TEST(ModulationDisplayThreadTest, AnFXModulesPanelReadsItsModulationWhileAudioRuns) {
    fxtest::FXWorld world;
    ModuleFixture f(world.model(9));
    auto& m = f.as<fx::FX<9>>();
    m.params[fx::FX<9>::depthParamId(0, 0)].setValue(0.5f);
    f.connectOutput(0);
    for (bool poly : {false, true}) {
        m.polyphonicMode = poly;
        EXPECT_GT(readWhileProcessing<fx::FX<9>>(f, fx::FX<9>::MOD_INPUT, 12, 400, [](auto&) { return 0.f; }),
                  0);
    }
}

// The VCO panel also brings its own oscillator slot up to the knobs and reads it for its texts
// and plot; the audio thread never touches that slot.
TEST(ModulationDisplayThreadTest, AKorrelPanelReadsItsModulationAndSlotWhileAudioRuns) {
    vcotest::VCOWorld world;
    ModuleFixture f(world.model<ot_korrel>());
    auto& m = f.as<vco::VCO<ot_korrel>>();
    m.params[vco::VCO<ot_korrel>::depthParamId(2, 0)].setValue(0.5f);
    f.connectOutput(0);
    auto panelStep = [](vco::VCO<ot_korrel>& vco) {
        vco.refreshDisplaySlot();
        float shown = 0.f;
        for (int p = 1; p <= 7; ++p) shown += vco.brevoDisplayParameterForParamId(p)->get_value_f01();
        return shown;
    };
    EXPECT_GT(readWhileProcessing<vco::VCO<ot_korrel>>(f, vco::VCO<ot_korrel>::MOD_INPUT, 8, 400, panelStep),
              0);
}
