// The menu's requests made from the interface thread while the audio thread runs the module:
// "Re-Initialize Effect" is served once, at a block boundary, and never races the block's
// processing; the mode's switch hands the channels' effects over without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "FXTestSupport.h"

using vlk::brevoqz_rack::fx::FX;
using zazivi::testing::ModuleFixture;

TEST(FXReinitThreadTest, ARequestWhileTheLoopRunsIsServedOnce) {
    fxtest::FXWorld world;
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    f.connectOutput(0);
    f.setInput(0, 1.f);
    m.polyphonicMode = true;
    std::atomic<bool> started{false};
    std::thread audio([&] {
        started = true;
        for (int i = 0; i < 400; ++i) f.run(8);
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
        m.requestReinitialise();
        std::this_thread::yield();
    }
    audio.join();
    f.run(9);  // a last request made just before the join is served by the next block
    EXPECT_FALSE(m.reinitRequested.load());
    EXPECT_EQ(m.bufferPos, 1);
}

TEST(FXReinitThreadTest, TheModeSwitchedWhileTheLoopRunsHandsTheEffectsOver) {
    fxtest::FXWorld world;
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    f.connectOutput(0);
    f.connectOutput(1);
    std::atomic<bool> started{false};
    std::thread audio([&] {
        started = true;
        for (int i = 0; i < 400; ++i) {
            f.setInputs(0, std::vector<float>(static_cast<size_t>(1 + i % 4), 0.5f));
            f.run(8);
        }
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 40; ++i) {
        m.setPolyphonicMode(i % 2 == 0);
        std::this_thread::yield();
    }
    audio.join();
    m.setPolyphonicMode(true);
    f.setInputs(0, {0.5f, 0.5f, 0.5f, 0.5f});
    f.run(8);
    for (int c = 0; c < 4; ++c) EXPECT_NE(m.polyEffects[static_cast<size_t>(c)], nullptr) << c;
    EXPECT_TRUE(std::isfinite(f.output(0, 3)));
}
