#include "FxUserPreset.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BrevoDataIndex.h"
#include "StorageTestSupport.h"

namespace {

std::string preset(int type, const std::string& name, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?>\n<single-fx streaming_version=\"23\">\n  <snapshot type=\"" +
           std::to_string(type) + "\" name=\"" + name + "\" p0=\"0.25\" " + extra + "/>\n</single-fx>\n";
}

struct FxUserPresetTest : ::testing::Test {
    brevotest::ScratchDir dir;
    BrevoStorage storage{brevotest::testConfig()};
    brevotest::ErrorRecorder errors;

    void SetUp() override {
        storage.errorListeners.insert(&errors);
        storage.dataPath = ghc::filesystem::path(dir.file("data"));
        storage.userDataPath = ghc::filesystem::path(dir.file("user"));
        storage.userFxPresetsPath = ghc::filesystem::path(dir.file("user/FX Presets"));
    }
    std::vector<Brevo::Storage::FxUserPreset::Preset> scan(int type) {
        Brevo::Storage::FxUserPreset presets;
        presets.doPresetRescan(&storage, true);
        return presets.getPresetsForSingleType(type);
    }
};

TEST_F(FxUserPresetTest, CategoriesDropTheTypeFolder) {
    dir.write("data/fx_presets/Delay/x.brvfx", preset(1, "x"));
    dir.write("data/fx_presets/Delay/y.brvfx", preset(2, "y"));
    dir.write("data/fx_presets/Ventoria/Pads/p.brvfx", preset(14, "p"));
    dir.write("user/FX Presets/Delay/Mine/m.brvfx", preset(1, "m"));
    dir.write("user/FX Presets/top.brvfx", preset(1, "top"));
    auto delay = scan(1);
    ASSERT_EQ(delay.size(), 3u);
    EXPECT_EQ(delay[0].presetName, "x");
    EXPECT_TRUE(delay[0].isFactoryPreset);
    EXPECT_EQ(delay[0].categoryPath.string(), "");
    EXPECT_EQ(delay[0].streamingVersion, 23);
    EXPECT_EQ(delay[1].presetName, "top");
    EXPECT_EQ(delay[1].categoryPath.string(), "");
    EXPECT_EQ(delay[2].categoryPath.string(), "Mine");
    EXPECT_EQ(scan(2)[0].categoryPath.string(), "Delay");
    EXPECT_EQ(scan(14)[0].categoryPath.string(), "Pads");
    EXPECT_TRUE(scan(5).empty());
}

TEST_F(FxUserPresetTest, OrderFactoryFirstThenCategoryThenNameWithoutCase) {
    dir.write("user/FX Presets/b.brvfx", preset(1, "banana"));
    dir.write("user/FX Presets/a.brvfx", preset(1, "Apple"));
    dir.write("user/FX Presets/Z/c.brvfx", preset(1, "cherry"));
    dir.write("data/fx_presets/Delay/f.brvfx", preset(1, "zeta"));
    auto list = scan(1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].presetName, "zeta");
    EXPECT_EQ(list[1].presetName, "Apple");
    EXPECT_EQ(list[2].presetName, "banana");
    EXPECT_EQ(list[3].presetName, "cherry");
}

TEST_F(FxUserPresetTest, SnapshotAttributes) {
    dir.write("user/FX Presets/a.brvfx",
              preset(3, "a",
                     "p3_temposync=\"0\" p4_temposync=\"0.5\" p4_deform_type=\"2.9\" p5_deform_type=\"-1.5\" "
                     "p6_extend_range=\"1\" p11_deactivated=\"1\" p7=\"abc\" p8_deform_type=\"1e30\""));
    auto list = scan(3);
    ASSERT_EQ(list.size(), 1u);
    const auto& p = list[0];
    EXPECT_FLOAT_EQ(p.paramValues[0], 0.25f);
    EXPECT_EQ(p.paramValues[7], 0.f);
    EXPECT_FALSE(p.paramTempoSync[3]);
    EXPECT_TRUE(p.paramTempoSync[4]);
    EXPECT_EQ(p.paramDeformType[4], 2);
    EXPECT_EQ(p.paramDeformType[5], -1);
    EXPECT_EQ(p.paramDeformType[0], -1);
    EXPECT_GT(p.paramDeformType[8], 2);  // far beyond any type, but no overflow
    EXPECT_TRUE(p.paramExtendRange[6]);
    EXPECT_TRUE(p.paramDeactivated[11]);
}

TEST_F(FxUserPresetTest, UnreadableFilesAndOtherExtensionsAreSkipped) {
    dir.write("user/FX Presets/upper.BRVFX", preset(1, "upper"));
    dir.write("user/FX Presets/other.xml", preset(1, "other"));
    dir.write("user/FX Presets/broken.brvfx", "<single-fx><snapshot");
    dir.write("user/FX Presets/noname.brvfx", "<single-fx><snapshot type=\"1\"/></single-fx>");
    dir.write("user/FX Presets/notype.brvfx", "<single-fx><snapshot name=\"n\"/></single-fx>");
    dir.write("user/FX Presets/badtype.brvfx", preset(45, "bad"));
    dir.write("user/FX Presets/negtype.brvfx", preset(-3, "neg"));
    dir.write("user/FX Presets/ok.brvfx", preset(1, "ok"));
    Brevo::Storage::FxUserPreset presets;
    presets.doPresetRescan(&storage, true);
    EXPECT_EQ(presets.presetsByType.size(), 1u);
    EXPECT_EQ(presets.getPresetsForSingleType(1).size(), 1u);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FxUserPresetTest, AFolderThatCannotBeListedDropsOnlyItsOwnPresets) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    dir.write("user/FX Presets/Locked/a.brvfx", preset(1, "locked"));
    dir.write("data/fx_presets/Delay/x.brvfx", preset(1, "x"));
    chmod(dir.file("user/FX Presets/Locked").c_str(), 0);
    auto list = scan(1);
    chmod(dir.file("user/FX Presets/Locked").c_str(), 0755);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].presetName, "x");
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].title, "FileSystem Error");
    EXPECT_EQ(errors.reports[0].message.rfind("Experienced file system error when scanning user FX. ", 0),
              0u);
}

TEST_F(FxUserPresetTest, FolderNamesOutsideUtf8StillGiveTheirPresets) {
    dir.write("user/FX Presets/Delay/Mine\xff/a.brvfx", preset(1, "a"));
    dir.write("user/FX Presets/Delay/b.brvfx", preset(1, "b"));
    auto list = scan(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].categoryPath.string(), "Mine\xff");
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FxUserPresetTest, ScanRunsOnceUnlessForced) {
    dir.write("user/FX Presets/a.brvfx", preset(1, "a"));
    Brevo::Storage::FxUserPreset presets;
    presets.doPresetRescan(&storage, false);
    dir.write("user/FX Presets/b.brvfx", preset(1, "b"));
    presets.doPresetRescan(&storage, false);
    EXPECT_EQ(presets.getPresetsForSingleType(1).size(), 1u);
    presets.doPresetRescan(&storage, true);
    EXPECT_EQ(presets.getPresetsForSingleType(1).size(), 2u);
}

TEST_F(FxUserPresetTest, WithoutAUserFolderTheBareFolderNameIsScanned) {
    // "FX Presets" resolves as any relative path does: in the working folder.
    dir.write("FX Presets/Mine/a.brvfx", preset(1, "a"));
    brevotest::WorkingFolder here(dir.path());
    storage.userDataPath = ghc::filesystem::path();
    storage.userFxPresetsPath = ghc::filesystem::path("FX Presets");
    const auto list = scan(1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].presetName, "a");
    EXPECT_FALSE(list[0].isFactoryPreset);
    EXPECT_EQ(list[0].categoryPath.string(), "Mine");
}

TEST_F(FxUserPresetTest, FactoryPresetsOfTheDataFolder) {
    Brevo::DataIndex::setRoot(brevotest::dataDir());
    storage.dataPath = ghc::filesystem::path(brevotest::dataDir());
    auto delay = scan(1);
    ASSERT_EQ(delay.size(), 2u);
    EXPECT_EQ(delay[0].presetName, "Dotted Eighth");
    EXPECT_TRUE(delay[0].paramTempoSync[0]);
    auto ventoria = scan(14);
    ASSERT_EQ(ventoria.size(), 2u);
    EXPECT_EQ(ventoria[0].categoryPath.string(), "Pads");
    EXPECT_EQ(ventoria[1].categoryPath.string(), "Textures");
}

}  // namespace
