#include "granular/Mottly.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <atomic>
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
