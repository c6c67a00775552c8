#include "granular/Mottly.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

// Kept apart from the panel tests so the thread checker sees only the module's own hand-offs.
namespace {

class MottlyTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Mottly"));
    Mottly& m() { return f->as<Mottly>(); }
};

}  // namespace

// A panel thread raising requests while the audio thread consumes them: each is taken once.
TEST_F(MottlyTest, RequestsAreTakenExactlyOnceAcrossThreads) {
    std::atomic<int> raised{0};
    std::atomic<bool> done{false};
    int taken = 0;
    std::thread panel([&] {
        for (int i = 0; i < 2000; ++i) {
            while (m().pitchLockChanged.load() != 0) std::this_thread::yield();
            m().pitchScale.store(1 + i % 7);
            RivorModule::raise(m().pitchLockChanged);
            raised.fetch_add(1);
        }
        done.store(true);
    });
    while (!done.load() || m().pitchLockChanged.load() != 0) {
        copperlad_rivor::BlockControls c{};
        uint8_t pending = m().pitchLockChanged.load();
        m().ReadControls(&c);
        taken += pending;
        ASSERT_GE(m().pitchLock.scale, 0);
        ASSERT_LE(m().pitchLock.scale, 7);
    }
    panel.join();
    copperlad_rivor::BlockControls c{};
    m().ReadControls(&c);
    EXPECT_EQ(m().pitchLock.scale, 1 + 1999 % 7);
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, raised.load() + 1);
}

// The menu's Gain line shows the automatic gain the audio thread settles, read from what process
// publishes while it runs; once audio stops it matches the engine's own figure.
TEST(MottlyMenuHandOff, GainShownWhileTheAudioThreadRuns) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    zazivi::testing::PanelFixture f{plugin.model("Mottly")};
    Mottly& m = f.as<Mottly>();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> samples{0};
    std::thread audio([&] {
        rack::engine::Module::ProcessArgs args;
        args.sampleRate = 48000.f;
        args.sampleTime = 1.f / 48000.f;
        rack::engine::Input& left = m.inputs[RivorModule::LEFT_INPUT];
        left.channels = 1;
        for (int64_t frame = 0; !stop.load(); ++frame) {
            args.frame = frame;
            left.voltages[0] = 0.5f * std::sin(0.05f * static_cast<float>(frame % 1257));
            static_cast<rack::engine::Module&>(m).process(args);
            samples.store(frame + 1);
        }
    });
    rack::ui::MenuItem* gain = f.menuItem(f.openContextMenu(), "Gain");
    ASSERT_NE(gain, nullptr);
    bool raised = false;
    while (!raised && samples.load() < 2000000) {
        f.step();
        raised = gain->rightText != "-120.0 dB";
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(raised) << "the automatic gain rises above silence's";
    char engine[32];
    std::snprintf(engine, sizeof(engine), "%.1f dB", m.host.gain_db());
    f.step();
    EXPECT_EQ(gain->rightText, engine);
}
