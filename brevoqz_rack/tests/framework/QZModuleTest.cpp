// The module base: configuration, storage set-up, user folders, errors and the value copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <DevaZazivi/Patch.hpp>

#include "BrevoPatch.h"
#include "FrameworkTestSupport.h"

using qztest::HostRoot;
using qztest::LogRecorder;
using qztest::TestQZModule;
using vlk::brevoqz_rack::modules::QZModule;

TEST(QZModuleConfig, FourShowModSwitchesFollowTheModulesParameters) {
    TestQZModule m(false);
    EXPECT_EQ(m.numParams, TestQZModule::N_PARAMS);
    ASSERT_EQ(m.getNumParams(), TestQZModule::N_PARAMS + 4);
    for (int k = 0; k < 4; ++k) {
        auto* q = dynamic_cast<rack::engine::SwitchQuantity*>(m.paramQuantities[TestQZModule::N_PARAMS + k]);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->name, "Show Mod " + std::to_string(k + 1));
        EXPECT_EQ(q->labels, (std::vector<std::string>{"Off", "On"}));
        EXPECT_EQ(q->defaultValue, 0.f);
        EXPECT_EQ(q->minValue, 0.f);
        EXPECT_EQ(q->maxValue, 1.f);
        EXPECT_TRUE(q->snapEnabled);
        EXPECT_FALSE(q->smoothEnabled);
    }
}

TEST(QZModuleConfig, OnOffAndNoRandomHelpers) {
    TestQZModule m(false);
    auto* onOff = m.configOnOff(0, 1.f, "Power");
    EXPECT_EQ(onOff->labels, (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(onOff->defaultValue, 1.f);
    EXPECT_TRUE(onOff->randomizeEnabled);
    EXPECT_FALSE(m.configOnOffNoRand(1, 0.f, "Ext")->randomizeEnabled);
    auto* plain = m.configParamNoRand(2, -3.f, 3.f, 1.f, "Level", " dB");
    EXPECT_FALSE(plain->randomizeEnabled);
    EXPECT_EQ(plain->unit, " dB");
    EXPECT_EQ(plain->maxValue, 3.f);
}

TEST(QZModuleSetup, WithoutDataFlagsTheStorageSkipsTheDataFolderAndNoFolderIsMade) {
    HostRoot root;
    LogRecorder log;
    TestQZModule m;
    ASSERT_NE(m.storage, nullptr);
    EXPECT_TRUE(m.storage->dataPath.empty());
    EXPECT_TRUE(m.storage->extraContentPaths.empty());
    EXPECT_TRUE(m.storage->extraUserWavetablePaths.empty());
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/sdc:/BrevoQZRack"));
    EXPECT_EQ(log.count("[BrevoQZRack] Instance: Module=TestQZ BuildInfo=os:unknown brevo:"), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.storage) % 16, 0u);
    EXPECT_EQ(m.storage->errorListeners.count(&m), 1u);
}

TEST(QZModuleSetup, EitherDataFlagUsesThePluginsDataFolderAndMakesTheWavetableFolder) {
    for (bool wavetables : {true, false}) {
        HostRoot root;
        rack::plugin::Plugin plugin;
        plugin.path = root.path() + "/plugin";
        rack::plugin::Plugin* saved = pluginInstance;
        pluginInstance = &plugin;
        TestQZModule m(true, wavetables, !wavetables);
        pluginInstance = saved;
        EXPECT_EQ(m.storage->dataPath.string(), root.path() + "/plugin/build/brevo-data/");
        EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/sdc:/BrevoQZRack/UserWavetables"));
        ASSERT_EQ(m.storage->extraUserWavetablePaths.size(), 2u);
        EXPECT_EQ(m.storage->extraUserWavetablePaths[0].string(), "sdc:/BrevoQZRack/UserWavetables");
        EXPECT_EQ(m.storage->extraContentPaths[1].string(), "usb:/BrevoQZRack/BrevoQZRack_ExtraContent");
    }
}

TEST(QZModuleSetup, UserFoldersPutTheUsbVolumeFirstOnlyForAUsbPatch) {
    HostRoot root;
    auto dirs = QZModule::host_userdirs("X/Y");
    EXPECT_EQ(dirs[0].string(), "sdc:/X/Y");
    EXPECT_EQ(dirs[1].string(), "usb:/X/Y");
    DevaZazivi::Patch::set_volume("usb:/");
    dirs = QZModule::host_userdirs("X/Y");
    EXPECT_EQ(dirs[0].string(), "usb:/X/Y");
    EXPECT_EQ(dirs[1].string(), "sdc:/X/Y");
}

TEST(QZModuleSetup, WavetableFolderFallsBackToTheVolumeThatExists) {
    {
        HostRoot root(/*withUsb=*/false);
        DevaZazivi::Patch::set_volume("usb:/");
        QZModule::guaranteeRackUserWavetablesDir();
        EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/sdc:/BrevoQZRack/UserWavetables"));
        EXPECT_FALSE(std::filesystem::exists(root.path() + "/usb:"));
    }
    {
        HostRoot root(/*withUsb=*/true);
        DevaZazivi::Patch::set_volume("usb:/");
        QZModule::guaranteeRackUserWavetablesDir();
        EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/usb:/BrevoQZRack/UserWavetables"));
    }
}

TEST(QZModuleSetup, AFolderThatCannotBeMadeIsLoggedWithTheCreationsError) {
    HostRoot root;
    std::ofstream(root.path() + "/sdc:/BrevoQZRack") << "a file where the folder belongs";
    LogRecorder log;
    QZModule::guaranteeRackUserWavetablesDir();
    ASSERT_EQ(log.count("Failed to create FS Dir: sdc:/BrevoQZRack/UserWavetables: "), 1);
    // The existence test's error would be "No such file or directory"; creation fails otherwise.
    EXPECT_EQ(log.count("No such file or directory"), 0);
}

TEST(QZModuleErrors, QueuedErrorsReplayInOrderThenLaterOnesArriveDirectly) {
    HostRoot root;
    // A data folder whose window table is not a wavetable: the storage reports while it is built.
    std::filesystem::create_directories(root.path() + "/data");
    std::ofstream(root.path() + "/data/windows.wt") << "not a wavetable";
    setenv("BREVO_DATA_HOME", (root.path() + "/data").c_str(), 1);
    LogRecorder log;
    TestQZModule m;
    unsetenv("BREVO_DATA_HOME");
    const int replayed = log.count("Brevo Reported an Error");
    ASSERT_GE(replayed, 1);
    EXPECT_EQ(log.count("Resource Loading Error"), 1);
    EXPECT_TRUE(m.storage->errorQueue.empty());
    EXPECT_EQ(log.levels[log.lines.size() - 1], rack::logger::WARN_LEVEL);

    m.storage->reportError("later message", "Later Title", BrevoStorage::GENERAL_ERROR, false);
    EXPECT_EQ(log.count("Brevo Reported an Error"), replayed + 1);
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_NE(log.lines[log.lines.size() - 2].find("Later Title"), std::string::npos);
    EXPECT_NE(log.lines.back().find("later message"), std::string::npos);
}

TEST(QZModuleCopies, SubsetsCopyOnlyTheAskedIds) {
    TestQZModule m;
    BrevoPatch& patch = m.storage->getPatch();
    const int first = patch.scene_first_id[1];
    for (int i = 0; i < n_value_block; ++i) patch.value_block[i].i = -7;
    m.copyScenedataSubset(1, first + 2, first + 5);
    for (int k = 0; k < n_scene_params; ++k) {
        int expected = k >= 2 && k < 5 ? patch.parameter_list[first + k]->value.i : -7;
        ASSERT_EQ(patch.value_block[n_scene_params + k].i, expected) << k;
    }
    m.copyGlobaldataSubset(5, 5);
    m.copyGlobaldataSubset(9, 3);
    for (int i = 0; i < n_global_params; ++i)
        ASSERT_EQ(patch.value_block[value_block_global_offset + i].i, -7);
    m.copyGlobaldataSubset(10, 12);
    EXPECT_EQ(patch.value_block[value_block_global_offset + 10].i, patch.parameter_list[10]->value.i);
    EXPECT_EQ(patch.value_block[value_block_global_offset + 12].i, -7);
}

TEST(QZModuleCopies, SetupLeavesThePatchAtDefaultsInItsValueArrays) {
    TestQZModule m;
    BrevoPatch& patch = m.storage->getPatch();
    for (int i = 0; i < n_global_params; ++i)
        ASSERT_EQ(patch.value_block[value_block_global_offset + i].i, patch.parameter_list[i]->value.i) << i;
    const int first = patch.scene_first_id[1];
    for (int k = 0; k < n_scene_params; ++k)
        ASSERT_EQ(patch.value_block[n_scene_params + k].i, patch.parameter_list[first + k]->value.i) << k;
}

TEST(QZModuleCreateLock, OneHolderAtATime) {
    {
        QZModule::CreateLockGuard guard;
        EXPECT_EQ(QZModule::qzBrevoCreateMutex.load(), 1);
        guard.release();
        EXPECT_EQ(QZModule::qzBrevoCreateMutex.load(), 0);
    }
    EXPECT_EQ(QZModule::qzBrevoCreateMutex.load(), 0);
}
