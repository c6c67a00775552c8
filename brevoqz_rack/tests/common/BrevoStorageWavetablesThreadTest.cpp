#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"

// The wavetable list's hand-off between the panel side and the background loader, in a program of
// its own so that the thread sanitizer stage runs only what starts threads.
namespace {

std::vector<uint8_t> floats(size_t n, float v) {
    std::vector<uint8_t> b(n * 4);
    for (size_t i = 0; i < n; ++i) std::memcpy(b.data() + 4 * i, &v, 4);
    return b;
}

// A rescan from the panel side while the background loader reads the list: the list is handed over
// under a lock, so both can run at once without a race (run under the sanitizers to see it).
TEST(WavetableListThreads, RescanWhileLoadingByIndex) {
    brevotest::ScratchDir dir;
    for (int i = 0; i < 6; ++i)
        dir.write("w/Set/t" + std::to_string(i) + ".wt", brevotest::wtFile(32, 1, 0, floats(32, 0.1f)));
    BrevoStorage s(brevotest::testConfig());
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    s.refresh_wtlist();
    // A bounded number of rounds on each side: enough overlap for the sanitizers to see a race, and
    // no busy loop that starves the loader under emulation.
    std::thread rescans([&] {
        for (int i = 0; i < 20; ++i) s.refresh_wtlist();
    });
    Wavetable wt;
    for (int i = 0; i < 40; ++i) {
        s.load_wt(i % 6, &wt, nullptr);
        EXPECT_GE(s.getAdjacentWaveTable(i % 6, true), 0);
    }
    rescans.join();
    EXPECT_TRUE(wt.has_been_built);
}

}  // namespace
