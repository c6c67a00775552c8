// Grendl through the module fixture: its saved state, its cycle, and the file worker run by the test
// on a temporary host root with the card and drive present or absent.
#include "plugin.hpp"
#include "shapes/Grendl.hpp"
#include "common/PresetFolder.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <zazivi/testing/HostRoot.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
using zazivi::testing::TemporaryHostRoot;
using zazivi::testing::ThreadlessTasks;
namespace Dialogs = DevaZazivi::FileDialogHost;

namespace {

constexpr const char* kDefaultFolder = "sdc:/Copperlad/Grendl";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GrendlTest : public ::testing::Test {
  protected:
    ThreadlessTasks threadless;  // before the module: its task gets no thread
    std::unique_ptr<TemporaryHostRoot> root;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f;

    void start(bool card, bool drive) {
        Dialogs::clearAnswers();
        root = std::make_unique<TemporaryHostRoot>(card, drive);
        f = std::make_unique<ModuleFixture>(plugin.model("Grendl"));
        f->setParam(Grendl::TEMPO_PARAM, 300.f);
        f->run(1);
    }
    void TearDown() override {
        f.reset();
        Dialogs::answerPending();
        root.reset();
    }
    Grendl& g() { return f->as<Grendl>(); }
    /** One pass of the worker, then enough samples for the audio side to take its answer. */
    void pump(int passes = 1) { f->runTasks(passes, 16); }
    void press(int param) {
        f->setParam(param, 1.f);
        f->run(16);
        f->setParam(param, 0.f);
        f->run(16);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& p : g().listedPresets()) out.push_back(p.name);
        return out;
    }
};

}  // namespace

TEST(GrendlPresets, MarkerTextRoundTripsAndIgnoresOtherLines) {
    shapes::FactoryMarker m;
    m.version = 2;
    m.files = {{"01 A.json", 0x1234abcdu}, {"02 B.json", 0u}};
    const std::string text = shapes::formatFactoryMarker(m);
    EXPECT_EQ(text,
              "Grendl's factory presets were written to this folder.\nversion 2\n1234abcd 01 "
              "A.json\n00000000 02 B.json\n");
    shapes::FactoryMarker back = shapes::parseFactoryMarker(text + "garbage\nABCDEF01 03 C.json");
    EXPECT_EQ(back.version, 2);
    ASSERT_EQ(back.files.size(), 3u);
    EXPECT_EQ(back.files[2].first, "03 C.json");
    EXPECT_EQ(back.files[2].second, 0xabcdef01u);
    EXPECT_EQ(shapes::parseFactoryMarker("").version, 1);
}

TEST(GrendlPresets, FileTextIsReadInAnyCaseAndRefusedWhenIncomplete) {
    shapes::PresetEntry e = shapes::factoryEntry(5);
    e.hasSeeds = true;
    e.seeds[0] = 4000000000u;
    e.seeds[1] = 7;
    shapes::PresetEntry back;
    ASSERT_TRUE(shapes::parsePresetText(shapes::presetText(e), back));
    EXPECT_TRUE(shapes::sameControls(back.controls, e.controls));
    EXPECT_TRUE(back.hasSeeds);
    EXPECT_EQ(back.seeds[0], 4000000000u);

    const std::string op = R"({"wave": "SINE", "ratio": "X2", "param": 0.5, "phase": 2, "level": -3})";
    shapes::PresetEntry read;
    ASSERT_TRUE(shapes::parsePresetText(
        R"({"algorithm": "scale 2", "operators": [)" + op + "," + op + "," + op + "]}", read));
    EXPECT_EQ(read.controls.algorithm, shapes::ALGO_SCALE2);
    EXPECT_EQ(read.controls.ops[1].ratio, 4);
    EXPECT_EQ(read.controls.ops[1].phase, 1.0);
    EXPECT_EQ(read.controls.ops[1].level, -1.0);
    EXPECT_FALSE(read.hasSeeds);
    const std::string noLevel = R"({"wave": "Sine", "ratio": "x2", "param": 0.5, "phase": 0})";
    const std::string badRatio = R"({"wave": "Sine", "ratio": "x9", "param": 0.5, "phase": 0, "level": 1})";
    for (const std::string& bad :
         {R"({"algorithm": "MIX", "operators": [)" + op + "," + op + "]}",
          R"({"algorithm": "MIX", "operators": [)" + op + "," + op + "," + noLevel + "]}",
          R"({"algorithm": "MIX", "operators": [)" + op + "," + op + "," + badRatio + "]}",
          R"({"algorithm": "MIXED", "operators": [)" + op + "," + op + "," + op + "]}",
          std::string("not json")}) {
        shapes::PresetEntry none;
        EXPECT_FALSE(shapes::parsePresetText(bad, none)) << bad;
    }
}

TEST_F(GrendlTest, FirstStartWritesTheFactorySetIntoTheDefaultFolder) {
    start(true, false);
    pump();
    ASSERT_TRUE(fs::is_directory(kDefaultFolder));
    EXPECT_TRUE(fs::exists(std::string(kDefaultFolder) + "/01 Envelope + triangle x16.json"));
    EXPECT_TRUE(fs::exists(std::string(kDefaultFolder) + "/15 Random swell.json"));
    const auto marker =
        shapes::parseFactoryMarker(readFile(std::string(kDefaultFolder) + "/.grendl-factory-presets"));
    EXPECT_EQ(marker.version, 2);
    ASSERT_EQ(marker.files.size(), 15u);
    EXPECT_EQ(marker.files[2].second,
              shapes::fnv1a(readFile(std::string(kDefaultFolder) + "/03 Swell with gated ripple.json")));
    ASSERT_EQ(g().listedPresets().size(), 15u);
    for (const auto& p : g().listedPresets()) EXPECT_FALSE(p.file.empty());  // files, not built-ins
    EXPECT_EQ(g().presetTitle.get(), "01 Envelope + triangle x16");
    // No temporary files are left behind.
    for (const auto& e : fs::directory_iterator(kDefaultFolder))
        EXPECT_EQ(e.path().extension() == ".tmp", false);
}

TEST_F(GrendlTest, WithoutVolumesTheBuiltInSetIsListedAndRestoreHasNoFolder) {
    start(false, false);
    pump();
    ASSERT_EQ(g().listedPresets().size(), 15u);
    EXPECT_TRUE(g().listedPresets()[0].file.empty());
    g().restoreRequest = 1;
    pump();
    EXPECT_EQ(g().status(), "NO FOLDER");
    // A quick save with nowhere to save opens the dialog instead.
    const int opened = Dialogs::openedCount();
    press(Grendl::SAVE_PRESET_PARAM);
    pump();
    EXPECT_EQ(Dialogs::openedCount(), opened + 1);
}

TEST_F(GrendlTest, AVersionOneMarkerUpgradeKeepsDeletedAndEditedFactoryFiles) {
    start(true, false);
    fs::create_directories(kDefaultFolder);
    const std::string dir = kDefaultFolder;
    shapes::FactoryMarker old;
    old.version = 1;
    for (int i = 0; i < 15; ++i) {
        const shapes::PresetEntry e = shapes::factoryEntry(i);
        const std::string text = "old text " + std::to_string(i);
        if (i != 2) std::ofstream(dir + "/" + e.name + ".json") << text;
        old.files.emplace_back(e.name + ".json", i == 2 ? 0x00c0ffeeu : shapes::fnv1a(text));
    }
    std::ofstream(dir + "/04 Sampled falling ramp.json") << "edited by the user";
    // Another module upgraded this file a moment ago: it holds the new factory text already.
    const std::string upgraded = shapes::presetText(shapes::factoryEntry(5));
    std::ofstream(dir + "/" + shapes::factoryEntry(5).name + ".json") << upgraded;
    std::ofstream(dir + "/.grendl-factory-presets") << shapes::formatFactoryMarker(old);
    pump();
    EXPECT_FALSE(fs::exists(dir + "/03 Swell with gated ripple.json"));
    EXPECT_EQ(readFile(dir + "/04 Sampled falling ramp.json"), "edited by the user");
    EXPECT_EQ(readFile(dir + "/01 Envelope + triangle x16.json"),
              shapes::presetText(shapes::factoryEntry(0)));
    const auto marker = shapes::parseFactoryMarker(readFile(dir + "/.grendl-factory-presets"));
    EXPECT_EQ(marker.version, 2);
    ASSERT_EQ(marker.files.size(), 15u);
    EXPECT_EQ(marker.files[2].second, 0x00c0ffeeu);
    EXPECT_EQ(marker.files[3].second, old.files[3].second);  // the edited file keeps its old line
    EXPECT_EQ(marker.files[5].second, shapes::fnv1a(upgraded));
    EXPECT_EQ(g().listedPresets().size(), 13u);  // the edited file is no preset any more
}

TEST_F(GrendlTest, StepsLoadPresetsWrappingAndRefuseALoadNotYetApplied) {
    start(true, false);
    pump();
    press(Grendl::NEXT_PRESET_PARAM);
    press(Grendl::NEXT_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().presetName.get(), "03 Swell with gated ripple");
    EXPECT_EQ(g().algorithm.load(), shapes::ALGO_SCALE);
    EXPECT_EQ(g().params[Grendl::RATIO_PARAM].getValue(), 12.f);  // A: x16
    pump();
    EXPECT_EQ(g().presetTitle.get(), "03 Swell with gated ripple");

    g().presetStepRequests = -3;
    pump();
    EXPECT_EQ(g().presetName.get(), "15 Random swell");

    // A second load before the audio side took the first one is refused.
    g().presetStepRequests = 1;
    f->runTasks(1, 0);
    g().presetStepRequests = 1;
    f->runTasks(1, 0);
    EXPECT_EQ(g().status(), "BUSY");
}

TEST_F(GrendlTest, QuickSaveWritesOnceThenReportsAlreadySaved) {
    start(true, false);
    pump();
    f->setParam(Grendl::PHASE_PARAM, 0.25f);
    press(Grendl::SAVE_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().status(), "SAVED PRESET 001");
    EXPECT_TRUE(fs::exists(std::string(kDefaultFolder) + "/Preset 001.json"));
    press(Grendl::SAVE_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().status(), "ALREADY SAVED: PRESET 001");
    EXPECT_FALSE(fs::exists(std::string(kDefaultFolder) + "/Preset 002.json"));
}

TEST_F(GrendlTest, DeleteNeedsASecondPressOnAFile) {
    start(true, false);
    pump();
    press(Grendl::DELETE_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().status(), "DELETE PRESET? PRESS AGAIN");
    press(Grendl::DELETE_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().status(), "DELETED 01 ENVELOPE + TRIA");
    EXPECT_FALSE(fs::exists(std::string(kDefaultFolder) + "/01 Envelope + triangle x16.json"));
    EXPECT_EQ(g().listedPresets().size(), 14u);
    press(Grendl::DELETE_PRESET_PARAM);
    pump();
    EXPECT_EQ(g().status(), "NO PRESET TO DELETE");
}

TEST_F(GrendlTest, SaveDialogAnsweredCancelledOrTooLate) {
    start(true, true);
    pump();
    f->setParam(Grendl::LEVEL_PARAM, -0.5f);
    g().dialogRequest = 2;
    pump();
    Dialogs::queueAnswer("usb:/mine");
    EXPECT_EQ(Dialogs::answerPending(), 1);
    pump();
    EXPECT_EQ(g().status(), "SAVED MINE");
    EXPECT_TRUE(fs::exists("usb:/mine.json"));
    EXPECT_EQ(g().presetFolder.get(), "usb:/");
    // The chosen folder has no marker: built-ins first, then its files.
    ASSERT_EQ(g().listedPresets().size(), 16u);
    EXPECT_EQ(g().listedPresets()[15].name, "mine");

    g().dialogRequest = 2;
    pump();
    Dialogs::queueAnswer(nullptr);  // cancelled
    Dialogs::answerPending();
    pump();
    EXPECT_EQ(g().savePathState.load(), 0);

    // Two answers before the worker took the first: the second is refused.
    g().dialogRequest = 2;
    pump();
    g().dialogRequest = 2;
    pump();
    Dialogs::queueAnswer("usb:/one");
    Dialogs::queueAnswer("usb:/two");
    Dialogs::answerPending();
    EXPECT_EQ(g().status(), "BUSY");
    pump();
    EXPECT_TRUE(fs::exists("usb:/one.json"));
    EXPECT_FALSE(fs::exists("usb:/two.json"));

    // An answer after the module was removed reaches nobody.
    g().dialogRequest = 2;
    pump();
    f.reset();
    Dialogs::queueAnswer("usb:/late");
    Dialogs::answerPending();
    EXPECT_FALSE(fs::exists("usb:/late.json"));
}

TEST_F(GrendlTest, RestoreOnAVolumeRootLeavesItAlone) {
    start(false, true);
    json_t* state = json_pack("{s:s}", "presetFolder", "usb:");
    g().dataFromJson(state);
    json_decref(state);
    EXPECT_EQ(g().presetFolder.get(), "usb:/");
    pump();
    g().restoreRequest = 1;
    pump();
    EXPECT_EQ(g().status(), "FACTORY PRESETS BUILT IN");
    EXPECT_TRUE(fs::is_empty("usb:/"));
}

TEST_F(GrendlTest, SavedStateReadsWithItsRulesAndRefusesFoldersLeavingTheVolume) {
    start(true, false);
    const struct {
        const char* json;
        int wave;
        const char* folder;
    } cases[] = {
        {R"({"waves": [8, 0, 0], "presetFolder": "usb:"})", shapes::WAVE_INPUT, "usb:/"},
        {R"({"waves": [10, 0, 0], "wavesVersion": 2, "presetFolder": "sdc:x"})", shapes::WAVE_INPUT, ""},
        {R"({"waves": [10, 0, 0], "wavesVersion": 3, "presetFolder": "sdc:/../../etc"})", shapes::WAVE_FLAT,
         ""},
        {R"({"waves": [12, 0, 0], "presetFolder": "usb:/a/../b"})", shapes::WAVE_ENVELOPE, ""},
    };
    for (const auto& c : cases) {
        json_t* state = json_loads(c.json, 0, nullptr);
        g().dataFromJson(state);
        json_decref(state);
        EXPECT_EQ(g().waves[0].load(), c.wave) << c.json;
        EXPECT_EQ(g().presetFolder.get(), c.folder) << c.json;
    }
    json_t* state = json_pack("{s:f}", "clockOffset", 2.25);
    g().dataFromJson(state);
    json_decref(state);
    EXPECT_DOUBLE_EQ(g().timebase.phaseOffset, 0.25);

    g().waves[1] = shapes::WAVE_SMOOTH_LOOP;
    g().loopSeeds[1] = 123456789u;
    g().oneShot = true;
    auto copy = f->roundTrip();
    EXPECT_EQ(copy->as<Grendl>().waves[1].load(), shapes::WAVE_SMOOTH_LOOP);
    EXPECT_EQ(copy->as<Grendl>().loopSeeds[1].load(), 123456789u);
    EXPECT_TRUE(copy->as<Grendl>().oneShot.load());
}

// The option flags in the order algorithmAtCycleEnd, oneShot, hideZeroLevelTraces,
// speedRatioAtCycleEnd, resetOnPulse, newLoopOnReset; a value that is not a boolean keeps the
// default, as a missing one does.
TEST_F(GrendlTest, SavedFlagsOfTheWrongTypeKeepTheirDefaults) {
    start(true, false);
    using Flags = std::array<bool, 6>;
    const Flags defaults = {false, false, false, true, true, true};
    const struct {
        const char* json;
        Flags flags;
    } cases[] = {
        {"{}", defaults},
        {R"({"algorithmAtCycleEnd": true, "oneShot": true, "hideZeroLevelTraces": true,
             "speedRatioAtCycleEnd": false, "resetOnPulse": false, "newLoopOnReset": false})",
         {true, true, true, false, false, false}},
        {R"({"algorithmAtCycleEnd": 1, "oneShot": "true", "hideZeroLevelTraces": [true],
             "speedRatioAtCycleEnd": 0, "resetOnPulse": null, "newLoopOnReset": "false"})",
         defaults},
    };
    for (const auto& c : cases) {
        // Every flag away from its default first, so that a kept default shows.
        g().algorithmAtCycleEnd = g().oneShot = g().hideZeroLevelTraces = true;
        g().speedRatioAtCycleEnd = g().resetOnPulse = g().newLoopOnReset = false;
        json_t* state = json_loads(c.json, 0, nullptr);
        ASSERT_NE(state, nullptr) << c.json;
        g().dataFromJson(state);
        json_decref(state);
        const Flags read = {g().algorithmAtCycleEnd.load(), g().oneShot.load(),
                            g().hideZeroLevelTraces.load(), g().speedRatioAtCycleEnd.load(),
                            g().resetOnPulse.load(),        g().newLoopOnReset.load()};
        EXPECT_EQ(read, c.flags) << c.json;
    }
}

TEST_F(GrendlTest, EndOfCyclePulsesAndOneShotIdlesAtZeroVolts) {
    start(false, false);
    g().settings.range = shapes::RANGE_UNIPOLAR_10;
    int high = 0, pulses = 0;
    bool was = false;
    for (int i = 0; i < 2 * 38400 + 100; ++i) {
        f->run(1);
        const bool now = f->output(Grendl::END_OF_CYCLE_OUTPUT) > 5.f;
        if (now) ++high;
        if (now && !was) ++pulses;
        was = now;
    }
    EXPECT_EQ(pulses, 2);
    EXPECT_EQ(high, 96);

    g().oneShot = true;
    f->run(16);
    EXPECT_TRUE(g().oneShotIdle);
    press(Grendl::RESET_PARAM);
    EXPECT_FALSE(g().oneShotIdle);
    f->run(38400 + 100);
    EXPECT_TRUE(g().oneShotIdle);
    EXPECT_EQ(f->output(Grendl::MAIN_OUTPUT), 0.f);
    EXPECT_EQ(f->output(Grendl::INVERTED_OUTPUT), 10.f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f->output(Grendl::OPERATOR_OUTPUT + k), 0.f);
}

TEST_F(GrendlTest, RatioChangesWaitForACycleEndWhereTheyStayContinuous) {
    start(false, false);
    g().speedRatioAtCycleEnd = false;
    f->setParam(8 + Grendl::RATIO_PARAM, 4.f);  // B x2, at once
    f->run(16);
    g().speedRatioAtCycleEnd = true;
    ASSERT_EQ(g().appliedRatio[1], 4);
    f->setParam(8 + Grendl::RATIO_PARAM, 5.f);  // x3: waits for the cycle end
    f->run(1000);
    EXPECT_EQ(g().appliedRatio[1], 4);
    f->run(38400);
    EXPECT_EQ(g().appliedRatio[1], 5);
    f->setParam(8 + Grendl::RATIO_PARAM, 2.f);  // 1/2 from x3: only at an even cycle number
    int64_t appliedAt = -1;
    for (int i = 0; i < 3 * 38400 && appliedAt < 0; ++i) {
        f->run(1);
        if (g().appliedRatio[1] == 2) appliedAt = g().timebase.cycle;
    }
    ASSERT_GE(appliedAt, 0);
    EXPECT_EQ(appliedAt % 2, 0);
}
