// The storage together with its patch: MIDI defaults onto parameters, queued wavetable loads into
// the oscillator slots, and the patch set-up the storage's constructor does.
#include <gtest/gtest.h>

#include <cstring>

#include "BrevoDataIndex.h"
#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"

namespace {

TEST(BrevoStoragePatch, ConstructorSetsUpThePatch) {
    BrevoStorage s(brevotest::testConfig());
    BrevoPatch& p = s.getPatch();
    EXPECT_EQ(p.parameter_list.size(), 766u);
    for (auto& scene : p.scenes) {
        EXPECT_TRUE(scene.drift.extend_range);
        for (uint8_t flag : scene.scene_flags) EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(p.mseg_shapes[0][0].loopMode, 3);   // voice envelope shape
    EXPECT_EQ(p.mseg_shapes[1][11].editMode, 1);  // scene LFO shape
    EXPECT_EQ(p.parameter_list[100]->storage, &s);
}

TEST(BrevoStoragePatch, MidiDefaultsAssignParametersAndTheirSceneBTwins) {
    brevotest::ScratchDir dir;
    dir.write("configuration.xml",
              "<midictrl><entry p=\"220\" ctrl=\"7\"/><entry p=\"230\" ctrl=\"9\" chan=\"2\"/>"
              "<entry p=\"5000\" ctrl=\"1\"/><entry p=\"-4\" ctrl=\"1\"/><entry p=\"765\" "
              "ctrl=\"11\"/></midictrl>");
    BrevoStorage s(brevotest::testConfig(dir.path()));
    auto& list = s.getPatch().parameter_list;
    EXPECT_EQ(list[220]->midictrl, 7);
    EXPECT_EQ(list[220]->midichan, -1);
    EXPECT_EQ(list[220 + 273]->midictrl, 7);
    EXPECT_EQ(list[230]->midictrl, 9);
    EXPECT_EQ(list[230]->midichan, 2);
    EXPECT_EQ(list[230 + 273]->midictrl, -1);
    EXPECT_EQ(list[765]->midictrl, 11);
}

struct QueuedLoadTest : ::testing::Test {
    void SetUp() override { Brevo::DataIndex::setRoot(brevotest::dataDir()); }
    BrevoStorage s{brevotest::testConfig(brevotest::dataDir())};
    OscillatorStorage& osc() { return s.getPatch().scenes[0].oscillators[1]; }
    int indexOf(const std::string& name) {
        for (size_t i = 0; i < s.wavetableList.size(); ++i)
            if (s.wavetableList[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(QueuedLoadTest, LoadByIndexNamesTheSlotAndMarksTheNextLoadDirty) {
    const int i = indexOf("Drawbars");
    ASSERT_GE(i, 0);
    osc().wavetable.queued_index = i;
    s.perform_queued_wtloads();
    EXPECT_TRUE(osc().wavetable.has_been_built);
    EXPECT_EQ(osc().wavetable_display_name, "Drawbars");
    EXPECT_EQ(osc().wavetable.current_index, i);
    EXPECT_EQ(osc().wavetable.queued_index, -1);
    EXPECT_TRUE(osc().wavetable.display_needs_refresh);
    EXPECT_FALSE(s.getPatch().dirty);
    osc().wavetable.queued_index = indexOf("Odd Series");
    s.perform_queued_wtloads();
    EXPECT_TRUE(s.getPatch().dirty);
    EXPECT_EQ(osc().wavetable_display_name, "Odd Series");
}

TEST_F(QueuedLoadTest, LoadByPathSwitchesTheSlotToWavetableAndFindsItsIndex) {
    const std::string path = s.wavetableList[indexOf("Sine Fold")].path.generic_string();
    osc().type.value.i = 0;
    osc().wavetable.queued_index = -1;  // the patch queues its first table by index
    osc().wavetable.queued_path = path;
    s.perform_queued_wtloads();
    EXPECT_EQ(osc().pending_type, 2);
    EXPECT_EQ(osc().wavetable.current_index, indexOf("Sine Fold"));
    EXPECT_EQ(osc().wavetable.current_path, path);
    EXPECT_EQ(osc().wavetable_display_name, "Sine Fold");
    EXPECT_EQ(osc().wavetable.n_samples, 2048);

    brevotest::ScratchDir dir;
    dir.write("Outside.wt", brevotest::wtFile(64, 1, 0, std::vector<uint8_t>(256, 0)));
    osc().wavetable.queued_path = dir.file("Outside.wt");
    s.perform_queued_wtloads();
    EXPECT_EQ(osc().wavetable.current_index, -1);
    EXPECT_EQ(osc().wavetable_display_name, "Outside");
}

TEST_F(QueuedLoadTest, FailedLoadLeavesTheDisplayName) {
    brevotest::ScratchDir dir;
    dir.write("w/Broken/bad.wt", brevotest::wtFile(9000, 1, 0, {}));
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    s.refresh_wtlist();
    osc().wavetable_display_name = "Before";
    osc().wavetable.queued_index = indexOf("bad");
    s.perform_queued_wtloads();
    EXPECT_EQ(osc().wavetable_display_name, "Before");
}

TEST(BrevoStoragePatchEmptyList, IndexZeroOfAnEmptyListIsTheBuiltInTable) {
    BrevoStorage s(brevotest::testConfig());
    auto& osc = s.getPatch().scenes[1].oscillators[0];
    osc.wavetable.queued_index = 0;
    s.perform_queued_wtloads();
    EXPECT_EQ(osc.wavetable_display_name, "Sin to Saw");
}

}  // namespace
