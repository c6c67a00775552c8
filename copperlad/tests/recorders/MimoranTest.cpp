// Mimoran and MimoranChick through the module fixture: state, recording and playback, editing
// through the expander, and the file worker on a temporary host root. The worker is pumped by the
// test (its task stopped) except where real threads are meant.
#include "plugin.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranChick.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/RackFixture.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using recorders::Mimoran;
using recorders::MimoranChick;
using recorders::MimoranSnapshot;
using recorders::Sources;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
using zazivi::testing::RackFixture;
namespace Dialogs = DevaZazivi::FileDialogHost;

namespace {

json_t* parse(const char* text) {
    json_error_t error;
    json_t* root = json_loads(text, 0, &error);
    EXPECT_NE(root, nullptr) << error.text;
    return root;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MimoranTest : public ::testing::Test {
  protected:
    fs::path previous = fs::current_path();
    fs::path root;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f;

    void SetUp() override {
        char pattern[] = "/tmp/copperlad-mimoran-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::current_path(root);
        Dialogs::clearAnswers();
        f = make();
    }
    void TearDown() override {
        f.reset();
        Dialogs::answerPending();
        fs::current_path(previous);
        fs::remove_all(root);
    }
    std::unique_ptr<ModuleFixture> make() {
        auto made = std::make_unique<ModuleFixture>(plugin.model("Mimoran"));
        made->as<Mimoran>().fileThread.stop();  // pumped by the test
        made->run(48000 / 4 + 64);              // past the lockout
        return made;
    }
    Mimoran& m() { return f->as<Mimoran>(); }
    /** Held long enough for the control block (every 32 samples) to see it. */
    void press(int param) {
        f->setParam(param, 1.f);
        f->run(40);
        f->setParam(param, 0.f);
        f->run(40);
    }
    void pump(int runs = 1) {
        for (int i = 0; i < runs; ++i) {
            m().workerPass();
            f->run(64);
        }
    }
    std::string message() { return m().message.text(); }
    /** Loads a sequence of these values as a patch would. */
    void loadValues(const char* values) {
        json_t* data = parse((std::string(R"({"values": )") + values + "}").c_str());
        m().dataFromJson(data);
        json_decref(data);
        f->run(64);
    }
    MimoranSnapshot snapshot() {
        MimoranSnapshot s;
        EXPECT_TRUE(m().readSnapshot(s));
        return s;
    }
    /** A take of trigger-clocked steps: each value held for `stepSamples` with an edge at its start. */
    void recordTriggered(const std::vector<float>& values, int stepSamples) {
        f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
        f->setInput(Mimoran::CV_INPUT, values[0]);
        f->run(1);
        press(Mimoran::RECORD_PARAM);
        for (float v : values) {
            f->setInput(Mimoran::CV_INPUT, v);
            f->setInput(Mimoran::TRIGGER_INPUT, 10.f);
            f->run(48);
            f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
            f->run(stepSamples - 48);
        }
        press(Mimoran::RECORD_PARAM);
    }
};

}  // namespace

TEST_F(MimoranTest, StartsWithTheDefaultSequenceAndLocksButtonsBriefly) {
    ModuleFixture fresh(plugin.model("Mimoran"));
    fresh.as<Mimoran>().fileThread.stop();
    fresh.setParam(Mimoran::RECORD_PARAM, 1.f);
    fresh.run(100);
    fresh.setParam(Mimoran::RECORD_PARAM, 0.f);
    fresh.run(48000 / 4);
    MimoranSnapshot s;
    ASSERT_TRUE(fresh.as<Mimoran>().readSnapshot(s));
    EXPECT_FALSE(s.recording);  // a press within the lockout does nothing
    EXPECT_EQ(s.sequence.length, 8);
    fresh.setParam(Mimoran::RECORD_PARAM, 1.f);
    fresh.run(64);
    ASSERT_TRUE(fresh.as<Mimoran>().readSnapshot(s));
    EXPECT_TRUE(s.recording);
}

TEST_F(MimoranTest, StateRoundTripKeepsTheSequenceTheRecordingAndTheSettings) {
    recordTriggered({1.f, 2.f, 3.f, 1.f, 2.f, 3.f, 1.f, 2.f, 3.f}, 2400);
    pump(2);
    ASSERT_TRUE(m().current.sources.valid);
    m().quantizeScale = 5;
    m().colorBlind = true;
    f->run(64);
    const MimoranSnapshot before = snapshot();

    auto copy = f->roundTrip();
    auto& c = copy->as<Mimoran>();
    c.fileThread.stop();
    copy->run(64);
    MimoranSnapshot after;
    ASSERT_TRUE(c.readSnapshot(after));
    EXPECT_EQ(after.sequence.length, before.sequence.length);
    EXPECT_EQ(after.sequence.values, before.sequence.values);
    EXPECT_EQ(after.sequence.durations, before.sequence.durations);
    EXPECT_TRUE(after.canRebuild);
    EXPECT_EQ(c.current.sources.log.count, m().current.sources.log.count);
    EXPECT_EQ(c.quantizeScale.load(), 5);
    EXPECT_TRUE(c.colorBlind.load());
    EXPECT_FALSE(after.canUndo);
}

TEST_F(MimoranTest, StateReaderChecksEveryKey) {
    json_t* data = parse(R"({"stepsPerBar": 5, "editRange": 7, "editMode": 2.0, "detectLoops": 1,
        "values": [1, 2], "logTimes": [0, 0.5, 0.4], "logValues": [1, 2, 3],
        "sequenceFolder": "sdc:/../secret", "sequence": "Sequence 004"})");
    m().dataFromJson(data);
    json_decref(data);
    f->run(64);
    EXPECT_EQ(m().stepsPerBar.load(), 16);
    EXPECT_EQ(m().editRange.load(), 3);
    EXPECT_EQ(m().editMode.load(), 1);
    EXPECT_TRUE(m().detectLoops.load());
    EXPECT_EQ(m().current.sequence.length, 2);
    EXPECT_EQ(m().current.sources.log.count, 0);  // decreasing times drop the log
    EXPECT_EQ(m().folderPath.get(), "");          // a folder climbing out of its volume is refused
    EXPECT_EQ(m().loadedName.get(), "Sequence 004");

    for (const char* folder : {"/etc", "../x", "Copperlad/Mimoran", "abc:/escq", "USB:/Mine"}) {
        json_t* d = json_pack("{s:s}", "sequenceFolder", folder);
        m().dataFromJson(d);
        json_decref(d);
        EXPECT_EQ(m().folderPath.get(), "") << folder;
    }
    json_t* d = json_pack("{s:s}", "sequenceFolder", "usb:/Mine");
    m().dataFromJson(d);
    json_decref(d);
    EXPECT_EQ(m().folderPath.get(), "usb:/Mine");

    data = parse(R"({"values": [1, 2], "logTimes": [0, 0.5, 1.0], "logValues": [1, 2]})");
    m().dataFromJson(data);
    json_decref(data);
    f->run(64);
    EXPECT_EQ(m().current.sources.log.count, 2);
}

TEST_F(MimoranTest, StateHoldsTheLastGoodSequenceWhenTheSnapshotCannotBeRead) {
    loadValues("[1, 2, 3]");
    f->run(64);
    json_t* good = m().dataToJson();
    // A writer that never finishes turns every reader away.
    m().published.beginWrite();
    m().publishedSources.beginWrite();
    json_t* stalled = m().dataToJson();
    MimoranSnapshot s;
    m().published.finishWrite(s);
    m().publishedSources.finishWrite(Sources{});
    EXPECT_EQ(json_array_size(json_object_get(stalled, "values")), 3u);
    EXPECT_TRUE(json_equal(json_object_get(good, "values"), json_object_get(stalled, "values")));
    json_decref(good);
    json_decref(stalled);
}

TEST_F(MimoranTest, MenuUndoStateKeepsTheSequence) {
    loadValues("[1, 2, 3]");
    json_t* state = f->toJson();
    m().filterMenuUndoJson(state);
    json_t* data = json_object_get(state, "data");
    EXPECT_EQ(json_object_get(data, "values"), nullptr);
    EXPECT_TRUE(json_is_true(json_object_get(data, "keepSequence")));
    loadValues("[4, 5, 6, 7]");
    m().dataFromJson(data);
    f->run(64);
    EXPECT_EQ(m().current.sequence.length, 4);
    json_decref(state);
}

TEST_F(MimoranTest, ResetRestoresSettingsButKeepsColourBlindModeAndTheSequence) {
    loadValues("[1, 2, 3]");
    m().detect = false;
    m().idleOutput = 0;
    m().colorBlind = true;
    f->reset();
    f->run(64);
    EXPECT_TRUE(m().detect.load());
    EXPECT_EQ(m().idleOutput.load(), 2);
    EXPECT_TRUE(m().colorBlind.load());
    EXPECT_EQ(m().current.sequence.length, 3);
}

TEST_F(MimoranTest, TriggeredTakeBecomesTheSequenceAndUndoSwapsBack) {
    f->setParam(Mimoran::LENGTH_PARAM, 0.3f);
    recordTriggered({0.f, 1.f, 2.f, 3.f}, 4800);
    EXPECT_TRUE(m().busy);
    pump(2);
    EXPECT_FALSE(m().busy);
    EXPECT_EQ(m().current.sequence.length, 4);
    EXPECT_FLOAT_EQ(m().current.sequence.values[1], 1.f);
    EXPECT_EQ(f->param(Mimoran::LENGTH_PARAM), 1.f);
    EXPECT_TRUE(m().canUndo);

    m().undoRequested = true;
    f->run(64);
    EXPECT_EQ(m().current.sequence.length, 8);
    m().undoRequested = true;
    f->run(64);
    EXPECT_EQ(m().current.sequence.length, 4);

    // One step per recorded event with the measured durations.
    m().rebuildRequest = 2;
    f->run(64);
    EXPECT_EQ(m().current.sequence.length, 4);
    EXPECT_NEAR(m().current.sequence.durations[0], 0.1, 1e-3);

    // Playing on trigger edges: the steps in order, one pulse each.
    f->connectOutput(Mimoran::MAIN_OUTPUT);
    f->connectOutput(Mimoran::TRIGGER_OUTPUT);
    std::vector<float> played;
    for (int i = 0; i < 5; ++i) {
        f->setInput(Mimoran::TRIGGER_INPUT, 10.f);
        f->run(2);
        played.push_back(f->output(Mimoran::MAIN_OUTPUT));
        EXPECT_EQ(f->output(Mimoran::TRIGGER_OUTPUT), 10.f);
        f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
        f->run(200);
    }
    EXPECT_EQ(played, (std::vector<float>{0.f, 1.f, 2.f, 3.f, 0.f}));
}

TEST_F(MimoranTest, AnEmptyTakeChangesNothing) {
    f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
    press(Mimoran::RECORD_PARAM);
    f->run(480);
    press(Mimoran::RECORD_PARAM);
    pump();
    EXPECT_EQ(message(), "NOT STEPPED");
    EXPECT_EQ(m().current.sequence.length, 8);
}

TEST_F(MimoranTest, InternalClockPlaysAStepEveryBeatAtFourStepsPerBar) {
    loadValues("[1, 2, 3, 4]");
    m().detect = false;
    m().stepsPerBar = 4;
    f->connectOutput(Mimoran::MAIN_OUTPUT);
    press(Mimoran::RESET_PARAM);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(f->output(Mimoran::MAIN_OUTPUT));
        f->run(24000);
    }
    EXPECT_EQ(seen, (std::vector<float>{1.f, 2.f, 3.f, 4.f, 1.f}));
}

TEST_F(MimoranTest, AddDoublesTheStepsAndFailsBeyondTheLimit) {
    loadValues("[1, 2, 3]");
    press(Mimoran::ADD_PARAM);
    f->run(64);
    EXPECT_EQ(m().current.sequence.length, 6);
    std::string many = "[0";
    for (int i = 1; i < 200; ++i) many += ", 0";
    loadValues((many + "]").c_str());
    const int alerts = m().alertCount();
    press(Mimoran::ADD_PARAM);
    f->run(64);
    pump();
    EXPECT_EQ(m().current.sequence.length, 200);
    EXPECT_EQ(m().alertCount(), alerts + 1);
    EXPECT_EQ(message(), "SEQUENCE TOO LONG");
}

TEST_F(MimoranTest, TypedEditSnapsAndStepTriggerToggles) {
    loadValues("[0, 0, 0, 0, 0, 0, 0, 0]");
    m().editRange = 0;
    f->setParam(Mimoran::SELECT_PARAM, 2.f / 7.f);
    f->run(128);
    auto* q = m().paramQuantities[Mimoran::EDIT_PARAM];
    q->setDisplayValueString("1.23");
    f->run(64);
    EXPECT_FLOAT_EQ(m().current.sequence.values[2], 1.25f);
    EXPECT_NEAR(f->param(Mimoran::EDIT_PARAM), 0.625f, 1e-6);
    EXPECT_EQ(q->getDisplayValueString(), "+1.250 V");

    press(Mimoran::STEP_TRIGGER_PARAM);
    f->run(64);
    EXPECT_EQ(m().current.sequence.trigOff[2], 1);
    EXPECT_TRUE(m().current.sequence.trigRow);

    // Select text and typed step numbers.
    auto* select = m().paramQuantities[Mimoran::SELECT_PARAM];
    EXPECT_EQ(select->getDisplayValueString(), "step 3 of 8");
    select->setDisplayValueString("3");
    EXPECT_NEAR(f->param(Mimoran::SELECT_PARAM), 2.f / 7.f, 1e-6);
}

TEST_F(MimoranTest, ExpanderChannelsEditTheirStepsAndLink) {
    RackFixture rack;
    ModuleFixture& main = rack.add(plugin.model("Mimoran"));
    ModuleFixture& x = rack.add(plugin.model("MimoranChick"));
    auto& mm = main.as<Mimoran>();
    auto& chick = x.as<MimoranChick>();
    mm.fileThread.stop();
    json_t* data = parse(R"({"values": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "editRange": 0})");
    mm.dataFromJson(data);
    json_decref(data);
    rack.run(48000 / 4 + 256);
    EXPECT_TRUE(chick.linked.load());
    EXPECT_EQ(chick.chainIndex.load(), 0);
    EXPECT_EQ(chick.paramQuantities[MimoranChick::SELECT_PARAM + 2]->getDisplayValueString(), "step 3 of 16");

    // Channel 3 edits step 3: the knob to 0.75 over +-5 V is 2.5 V.
    x.setParam(MimoranChick::EDIT_PARAM + 2, 0.75f);
    rack.run(256);
    EXPECT_FLOAT_EQ(mm.current.sequence.values[2], 2.5f);
    MimoranSnapshot s;
    ASSERT_TRUE(mm.readSnapshot(s));
    EXPECT_EQ(s.slotRows, 1);
    EXPECT_EQ(s.slotSteps[2], 2);
    EXPECT_EQ(s.lastEditor, 2);

    // A typed value through the expander, over its own span.
    chick.editRange = 3;  // +-2 V
    chick.paramQuantities[MimoranChick::EDIT_PARAM + 4]->setDisplayValueString("1.5");
    rack.run(256);
    EXPECT_FLOAT_EQ(mm.current.sequence.values[4], 1.5f);
    EXPECT_NEAR(x.param(MimoranChick::EDIT_PARAM + 4), 0.875f, 1e-6);

    // Two channels on one step: the lower one edits it.
    x.setParam(MimoranChick::SELECT_PARAM + 5, 3.f);
    rack.run(256);
    ASSERT_TRUE(mm.readSnapshot(s));
    EXPECT_EQ(s.slotSteps[5], -1);

    // Buttons move every Select, wrapping inside 1..64.
    x.setParam(MimoranChick::SELECTS_DOWN_PARAM, 1.f);
    rack.run(2);
    x.setParam(MimoranChick::SELECTS_DOWN_PARAM, 0.f);
    rack.run(2);
    EXPECT_EQ(x.param(MimoranChick::SELECT_PARAM + 0), 57.f);
    x.setParam(MimoranChick::RESET_SELECTS_PARAM, 1.f);
    rack.run(2);
    EXPECT_EQ(x.param(MimoranChick::SELECT_PARAM + 5), 6.f);

    // Without its Mimoran the link drops 1024 samples later.
    rack.remove(main);
    rack.run(1100);
    EXPECT_FALSE(chick.linked.load());
    EXPECT_EQ(chick.paramQuantities[MimoranChick::SELECT_PARAM + 4]->getDisplayValueString(), "step 5");
}

TEST_F(MimoranTest, ExpanderStateIsItsEditRange) {
    ModuleFixture x(plugin.model("MimoranChick"));
    auto& chick = x.as<MimoranChick>();
    for (auto [text, expected] : std::vector<std::pair<const char*, int>>{{R"({"editRange": 3})", 3},
                                                                          {R"({"editRange": 9})", 0},
                                                                          {R"({"editRange": -1})", 0},
                                                                          {"{}", 0}}) {
        json_t* d = parse(text);
        chick.dataFromJson(d);
        json_decref(d);
        EXPECT_EQ(chick.editRange.load(), expected) << text;
    }
    chick.editRange = 5;
    auto copy = x.roundTrip();
    EXPECT_EQ(copy->as<MimoranChick>().editRange.load(), 5);
    EXPECT_TRUE(copy->as<MimoranChick>().touched[0].load());
}

// --- the file worker -------------------------------------------------------------------------

TEST_F(MimoranTest, QuickSaveListsStepsAndDeletes) {
    fs::create_directory("sdc:");
    loadValues("[1, 2, 3]");
    press(Mimoran::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "SAVED SEQUENCE 001");
    ASSERT_TRUE(fs::exists("sdc:/Copperlad/Mimoran/Sequence 001.json"));
    const std::string text = readFile("sdc:/Copperlad/Mimoran/Sequence 001.json");
    EXPECT_NE(text.find("\"mimoranSequence\": 1"), std::string::npos);
    EXPECT_EQ(m().sequenceTitle(), "Sequence 001");

    // Unchanged: nothing written.
    press(Mimoran::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "ALREADY SAVED: SEQUENCE ");  // cut to 24 characters
    EXPECT_FALSE(fs::exists("sdc:/Copperlad/Mimoran/Sequence 002.json"));

    loadValues("[4, 5]");
    press(Mimoran::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "SAVED SEQUENCE 002");

    // Three nexts and a previous between two passes make one step forward; forward wraps.
    f->setParam(Mimoran::LENGTH_PARAM, 0.3f);
    press(Mimoran::NEXT_PARAM);
    press(Mimoran::NEXT_PARAM);
    press(Mimoran::NEXT_PARAM);
    press(Mimoran::PREVIOUS_PARAM);
    pump(2);
    EXPECT_EQ(m().current.sequence.length, 3);
    EXPECT_EQ(m().loadedName.get(), "Sequence 001");
    EXPECT_TRUE(m().canUndo);
    EXPECT_EQ(f->param(Mimoran::LENGTH_PARAM), 1.f);  // a stepped-to sequence plays whole

    // Delete: two presses within 3 s.
    press(Mimoran::DELETE_PARAM);
    pump();
    EXPECT_EQ(message(), "PRESS AGAIN TO DELETE");
    press(Mimoran::DELETE_PARAM);
    pump();
    EXPECT_EQ(message(), "DELETED SEQUENCE 001");
    EXPECT_FALSE(fs::exists("sdc:/Copperlad/Mimoran/Sequence 001.json"));
    EXPECT_EQ(m().current.sequence.length, 3);
    press(Mimoran::DELETE_PARAM);
    pump();
    EXPECT_EQ(message(), "NO SEQUENCE TO DELETE");
}

TEST_F(MimoranTest, AFailedWriteKeepsTheOldFileWhole) {
    fs::create_directories("sdc:/Copperlad/Mimoran");
    loadValues("[1]");
    m().dialogPath = "sdc:/Copperlad/Mimoran/mine";
    m().dialogState = 2;
    pump();
    ASSERT_EQ(message(), "SAVED MINE");
    const std::string before = readFile("sdc:/Copperlad/Mimoran/mine.json");

    std::string many = "[0.123456789";
    for (int i = 1; i < 256; ++i) many += ", 0.123456789";
    loadValues((many + "]").c_str());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 4000;  // the longer sequence no longer fits
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    m().dialogPath = "sdc:/Copperlad/Mimoran/mine.json";
    m().dialogState = 2;
    pump();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message(), "SAVE FAILED");
    EXPECT_EQ(readFile("sdc:/Copperlad/Mimoran/mine.json"), before);
    for (const auto& entry : fs::directory_iterator("sdc:/Copperlad/Mimoran"))
        EXPECT_EQ(entry.path().filename(), "mine.json");
}

TEST_F(MimoranTest, DialogSaveUnderANewNameReplacesTheOldFile) {
    fs::create_directories("usb:/Copperlad/Mimoran");
    loadValues("[1, 2]");
    press(Mimoran::SAVE_PARAM);
    pump();
    ASSERT_TRUE(fs::exists("usb:/Copperlad/Mimoran/Sequence 001.json"));
    m().saveAsRequested = true;
    pump();
    EXPECT_EQ(Dialogs::openedCount(), 1);
    Dialogs::queueAnswer("usb:/Copperlad/Mimoran/riff");
    EXPECT_EQ(Dialogs::answerPending(), 1);
    pump();
    EXPECT_TRUE(fs::exists("usb:/Copperlad/Mimoran/riff.json"));
    EXPECT_FALSE(fs::exists("usb:/Copperlad/Mimoran/Sequence 001.json"));
    EXPECT_EQ(m().folderPath.get(), "");  // the default folder is remembered as none

    // Cancelled: nothing. Answered after the module went: nobody is reached.
    m().saveAsRequested = true;
    pump();
    Dialogs::queueAnswer(nullptr);
    EXPECT_EQ(Dialogs::answerPending(), 1);
    m().saveAsRequested = true;
    pump();
    f.reset();
    Dialogs::queueAnswer("usb:/late.json");
    EXPECT_EQ(Dialogs::answerPending(), 1);
    EXPECT_FALSE(fs::exists("usb:/late.json"));
}

TEST_F(MimoranTest, AFolderLinkedOutOfTheVolumeIsNeverWrittenThrough) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    fs::create_directories("sdc:/Copperlad/Mimoran");
    fs::create_directory_symlink(outside, "sdc:/link2");
    json_t* d = json_pack("{s:s}", "sequenceFolder", "sdc:/link2");
    m().dataFromJson(d);
    json_decref(d);
    loadValues("[1, 2]");
    press(Mimoran::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "SAVED SEQUENCE 001");
    EXPECT_TRUE(fs::exists("sdc:/Copperlad/Mimoran/Sequence 001.json"));  // the default folder instead
    EXPECT_TRUE(fs::is_empty(outside));

    // A dialog answer through the link is refused as well.
    m().dialogPath = "sdc:/link2/mine.json";
    m().dialogState = 2;
    pump();
    EXPECT_EQ(message(), "SAVE FAILED");
    EXPECT_FALSE(fs::exists(outside / "mine.json"));
}

TEST_F(MimoranTest, WithoutVolumesNothingIsSaved) {
    press(Mimoran::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "SAVE FAILED");
    m().saveAsRequested = true;
    pump();
    EXPECT_EQ(message(), "NO CARD OR DRIVE");
    press(Mimoran::NEXT_PARAM);
    pump();
    EXPECT_EQ(message(), "NO SAVED SEQUENCES");
}

TEST_F(MimoranTest, RequestsWhileALoadWaitsAreRefused) {
    fs::create_directory("sdc:");
    json_t* data = parse(R"({"values": [1, 2]})");
    m().dataFromJson(data);  // the audio thread has not taken it yet
    json_decref(data);
    press(Mimoran::SAVE_PARAM);
    m().loadState = 2;  // still waiting
    m().workerPass();
    EXPECT_EQ(message(), "RECORDING");
}

TEST_F(MimoranTest, WorkerOnItsOwnThreadAnalysesATake) {
    m().fileThread.start();
    recordTriggered({0.f, 1.f, 0.f, 1.f, 2.f}, 4800);
    // However long the worker takes on a loaded machine; a worker that never ends is CTest's timeout.
    while (m().busy) {
        std::this_thread::yield();
        f->run(32);
    }
    EXPECT_FALSE(m().busy);
    EXPECT_EQ(m().current.sequence.length, 5);
    m().fileThread.stop();
}

TEST_F(MimoranTest, DetectedTakeSetsTheTempoAndStopsAtTheLoop) {
    m().stopAtLoop = true;
    f->setInput(Mimoran::CV_INPUT, 0.f);
    press(Mimoran::RECORD_PARAM);
    const float pattern[4] = {0.f, 1.f, 2.f, 3.f};
    int steps = 0;
    for (; steps < 64 && m().recording; ++steps) {
        f->setInput(Mimoran::CV_INPUT, pattern[steps % 4]);
        for (int k = 0; k < 6000; k += 500) {
            f->run(500);
            m().workerPass();  // loop checks while recording
        }
    }
    EXPECT_FALSE(m().recording);
    EXPECT_LT(steps, 64);  // stopped by itself
    pump(2);
    EXPECT_EQ(m().current.sequence.length, 4);
    EXPECT_NEAR(f->param(Mimoran::TEMPO_PARAM), 120.f, 0.5f);
    EXPECT_EQ(message().rfind("LOOP: 4", 0), 0u);
}

TEST_F(MimoranTest, DirectionCvTriggerFlagsAndLockedSteps) {
    loadValues("[1, 2, 3, 4]");
    f->setInput(Mimoran::DIRECTION_INPUT, 2.6f);
    f->run(4800);  // the restored knobs settle; the next snapshot is out
    EXPECT_EQ(m().paramQuantities[Mimoran::DIRECTION_PARAM]->getDisplayValueString(), "Ping-pong");
    f->disconnectInput(Mimoran::DIRECTION_INPUT);

    // Step 2's trigger off: no pulse when it begins.
    m().editRange = 0;
    f->setParam(Mimoran::SELECT_PARAM, 1.f / 3.f);
    f->run(128);
    press(Mimoran::STEP_TRIGGER_PARAM);
    m().lockSteps = true;
    f->connectOutput(Mimoran::TRIGGER_OUTPUT);
    f->connectOutput(Mimoran::MAIN_OUTPUT);
    f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
    press(Mimoran::RESET_PARAM);
    std::vector<float> pulses, values;
    for (int i = 0; i < 3; ++i) {
        f->setInput(Mimoran::TRIGGER_INPUT, 10.f);
        f->run(2);
        pulses.push_back(f->output(Mimoran::TRIGGER_OUTPUT));
        values.push_back(f->output(Mimoran::MAIN_OUTPUT));
        f->setInput(Mimoran::TRIGGER_INPUT, 0.f);
        f->run(200);
    }
    EXPECT_EQ(pulses, (std::vector<float>{10.f, 0.f, 10.f}));
    EXPECT_EQ(values, (std::vector<float>{1.f, 2.f, 3.f}));
    // Editing the step that plays leaves the locked output alone.
    f->setParam(Mimoran::SELECT_PARAM, 2.f / 3.f);
    f->run(128);
    f->setParam(Mimoran::EDIT_PARAM, 0.9f);
    f->run(128);
    EXPECT_FLOAT_EQ(m().current.sequence.values[2], 4.f);
    EXPECT_EQ(f->output(Mimoran::MAIN_OUTPUT), 3.f);
}

TEST_F(MimoranTest, SnapshotsReadWhileTheAudioThreadPublishesAreWhole) {
    loadValues("[3, 3, 3]");  // every step holds the length, in each sequence of this test
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, read{0};
    std::thread reader([&] {
        auto s = std::make_unique<MimoranSnapshot>();
        while (!done.load()) {
            if (!m().readSnapshot(*s)) continue;
            ++read;
            const int len = s->sequence.length;
            for (int i = 0; i < len; ++i)
                if (s->sequence.values[static_cast<size_t>(i)] != static_cast<float>(len)) ++torn;
        }
    });
    // At least 200 publications, and on until the reader has been scheduled to read some of them
    // (on a loaded machine it may not start before the first 200 are done).
    for (int i = 0; i < 200 || read.load() < 20; ++i) {
        loadValues(i % 2 ? "[3, 3, 3]" : "[5, 5, 5, 5, 5]");
        f->run(32);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
