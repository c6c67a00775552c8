// "Re-Initialize Effect" asked from the interface thread while the audio thread runs the module:
// the request is served once, at a block boundary, and never races the block's processing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
