// Wavetable load requests: the ring, the hand-off to the background task and the load job.
#include <gtest/gtest.h>

#include <string>

#include "VCOTestSupport.h"

using namespace vlk::brevoqz_rack;
using vco::VCO;
using vco::WavetableLoadRequest;
using zazivi::testing::ModuleFixture;

TEST(WavetableRequestRing, TheNewestArrivesAndFullRingsOverflowIntoTheMailbox) {
    vco::WavetableRequestRing<32> ring;
    WavetableLoadRequest out;
    EXPECT_FALSE(ring.takeNewest(out));
    ring.post(WavetableLoadRequest::byPosition(3));
    ring.post(WavetableLoadRequest::byPosition(5));
    ASSERT_TRUE(ring.takeNewest(out));
    EXPECT_EQ(out.index, 5);
    EXPECT_FALSE(ring.takeNewest(out));

    for (int i = 0; i < 40; ++i) ring.post(WavetableLoadRequest::byPosition(i));
    ASSERT_TRUE(ring.takeNewest(out));
    EXPECT_EQ(out.index, 39);
    // Past full again, the newest still arrives; then the ring takes requests as before.
    for (int i = 0; i < 33; ++i) ring.post(WavetableLoadRequest::byPosition(100 + i));
    ASSERT_TRUE(ring.takeNewest(out));
    ring.post(WavetableLoadRequest::byPosition(7));
    ASSERT_TRUE(ring.takeNewest(out));
    EXPECT_EQ(out.index, 7);

    const std::string longPath(300, 'a');
    const auto cut = WavetableLoadRequest::byPath(longPath.c_str(), 256);
    EXPECT_EQ(std::string(cut.path).size(), 255u);
    EXPECT_TRUE(cut.pathWasCut);
    EXPECT_EQ(cut.untaggedFrameSize, 256);
    EXPECT_FALSE(WavetableLoadRequest::byPath("a.wt", -1).pathWasCut);
}

namespace {
struct WavetableLoadingTest : ::testing::Test {
    vcotest::VCOWorld world;
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(world.model<ot_wavetable>());
    VCO<ot_wavetable>& m = f->as<VCO<ot_wavetable>>();
    /** Runs until the module handed a request over and the task finished it. */
    void runLoad() {
        f->run(1);
        ASSERT_TRUE(vcotest::waitForLoad(m));
    }
};
}  // namespace

TEST_F(WavetableLoadingTest, TwoSelectionsBetweenDrainsLoadOnlyTheSecond) {
    ASSERT_GE(m.wavetableCount, 3);
    m.postLoadByPosition(1);
    m.postLoadByPosition(2);
    runLoad();  // the first call drains at once
    EXPECT_EQ(m.currentWavetableIndex.load(), 2);
    EXPECT_EQ(m.wavetableLoadCount.load(), 1);
    EXPECT_TRUE(m.wavetableJsonDirty.load());

    // Beyond the end of the list: the last entry. Taken at the next drain, after 512 played samples.
    m.postLoadByPosition(10000);
    f->run(512);
    EXPECT_EQ(m.wavetableLoadCount.load(), 1);
    runLoad();
    EXPECT_EQ(m.currentWavetableIndex.load(), m.wavetableCount - 1);
    EXPECT_EQ(m.wavetableLoadCount.load(), 2);
    f->run(8);
    EXPECT_EQ(m.lastSeenLoadCount, 2);  // the voices were re-initialised
}

TEST_F(WavetableLoadingTest, PathLoadsAndRefusedPaths) {
    m.postLoadByPath(m.storage->wavetableList[1].path.string().c_str(), -1);
    runLoad();
    EXPECT_EQ(m.currentWavetableIndex.load(), -1);
    EXPECT_EQ(m.wavetableLoadCount.load(), 1);

    qztest::LogRecorder log;
    const std::string tooLong = "sdc:/" + std::string(300, 'x') + ".wt";
    m.postLoadByPath(tooLong.c_str(), -1);
    f->run(513);
    ASSERT_TRUE(vcotest::waitForLoad(m));
    EXPECT_EQ(log.count("Failed to load wavetable"), 1);
    EXPECT_EQ(m.wavetableLoadCount.load(), 1);  // voices keep the previous table
    m.postLoadByPosition(0);
    f->run(513);
    ASSERT_TRUE(vcotest::waitForLoad(m));
    EXPECT_EQ(m.currentWavetableIndex.load(), 0);
}
