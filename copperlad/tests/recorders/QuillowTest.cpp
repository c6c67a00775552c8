// Quillow through the module fixture: state, settings and the file worker on a temporary host
// root. The worker is pumped by the test (its task stopped) except where real threads are meant.
#include "plugin.hpp"
#include "recorders/Quillow.hpp"
#include "recorders/TakeFile.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using recorders::Quillow;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
namespace Dialogs = DevaZazivi::FileDialogHost;

namespace {

class QuillowTest : public ::testing::Test {
  protected:
    fs::path previous = fs::current_path();
    fs::path root;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f;

    void SetUp() override {
        char pattern[] = "/tmp/copperlad-quillow-XXXXXX";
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
        auto m = std::make_unique<ModuleFixture>(plugin.model("Quillow"));
        m->as<Quillow>().fileThread.stop();  // pumped by the test
        m->run(1);                           // buttons count as held until a first sample saw them up
        return m;
    }
    Quillow& q() { return f->as<Quillow>(); }
    void press(int param) {
        f->setParam(param, 1.f);
        f->run(1);
        f->setParam(param, 0.f);
        f->run(1);
    }
    /** A free take of `samples` audio samples of a constant gesture (knob value). */
    void recordFree(int samples, float knob = 0.8f) {
        f->setParam(Quillow::TIME_PARAM, 0.f);
        f->setParam(Quillow::GESTURE_PARAM, knob);
        press(Quillow::RECORD_PARAM);
        f->run(samples);
        press(Quillow::RECORD_PARAM);
    }
    void pump(int runs = 1) {
        for (int i = 0; i < runs; ++i) {
            q().serviceFiles();
            f->run(200);
        }
    }
    std::string message() { return q().message.text(); }
};

}  // namespace

TEST_F(QuillowTest, RecordsAKnobGestureAndPlaysItBack) {
    recordFree(4800, 0.8f);
    const recorders::Take& take = *q().engine.liveTake();
    EXPECT_EQ(take.length, 100);
    EXPECT_FLOAT_EQ(take.samples[50], 3.f);  // (0.8 - 0.5) x 10 V
    f->setParam(Quillow::GESTURE_PARAM, 0.1f);
    f->run(2000);
    EXPECT_NEAR(f->output(Quillow::MAIN_OUTPUT), 3.f, 1e-4);
    // A loop of 0.1 s reports its end about every 4800 samples, as a 1 ms pulse.
    int high = 0;
    for (int i = 0; i < 9600; ++i) {
        f->run(1);
        high += f->output(Quillow::END_OF_CYCLE_OUTPUT) > 5.f ? 1 : 0;
    }
    EXPECT_NEAR(high, 2 * 48, 4);
}

TEST_F(QuillowTest, ButtonsHeldAtStartTriggerNothing) {
    auto g = std::make_unique<ModuleFixture>(plugin.model("Quillow"));
    Quillow& m = g->as<Quillow>();
    m.fileThread.stop();
    g->setParam(Quillow::RECORD_PARAM, 1.f);
    g->setParam(Quillow::SAVE_PARAM, 1.f);
    g->setParam(Quillow::NEXT_FILE_PARAM, 1.f);
    g->setInput(Quillow::PREV_FILE_INPUT, 5.f);
    g->run(100);
    EXPECT_EQ(m.saveRequests.load(), 0);
    EXPECT_EQ(m.stepRequests.load(), 0);
    // The record button's level counts: Latch starts on the level's first sample.
    EXPECT_NE(m.engine.state(), recorders::Q_IDLE);
    g->setParam(Quillow::SAVE_PARAM, 0.f);
    g->run(1);
    g->setParam(Quillow::SAVE_PARAM, 1.f);
    g->run(1);
    EXPECT_EQ(m.saveRequests.load(), 1);
}

TEST_F(QuillowTest, ReverseLatchTogglesOncePerPressFromButtonOrGate) {
    q().reverseButton = 0;
    press(Quillow::REVERSE_PARAM);
    EXPECT_TRUE(q().reversed.load());
    f->setInput(Quillow::REVERSE_INPUT, 5.f);
    f->run(10);
    f->setInput(Quillow::REVERSE_INPUT, 0.f);
    f->run(10);
    EXPECT_FALSE(q().reversed.load());
    EXPECT_FLOAT_EQ(f->light(Quillow::REVERSE_LIGHT), 0.f);
}

TEST_F(QuillowTest, SpeedTextAndTypedRatios) {
    rack::engine::ParamQuantity* speed = q().paramQuantities[Quillow::SPEED_PARAM];
    struct Shown {
        float value;
        bool sync;
        const char* text;
    };
    const Shown shown[] = {{0.f, true, "x1"},  {1.f, true, "x2"},      {-2.f, true, "x1/4"},
                           {0.4f, true, "x1"}, {0.5f, false, "x1.41"}, {-1.f, false, "x1/2"}};
    for (const Shown& s : shown) {
        f->setParam(Quillow::TIME_PARAM, s.sync ? 1.f : 0.f);
        speed->setValue(s.value);
        EXPECT_EQ(speed->getDisplayValueString(), s.text) << s.value;
    }
    struct Typed {
        const char* text;
        float value;
    };
    const Typed typed[] = {{"1/4", -2.f}, {"x0.25", -2.f}, {" X2", 1.f}, {"16", 2.f},
                           {"0", 1.f},    {"abc", 1.f},    {"3/0", 1.f}};
    for (const Typed& t : typed) {
        speed->setValue(1.f);
        speed->setDisplayValueString(t.text);
        EXPECT_FLOAT_EQ(speed->getValue(), t.value) << t.text;
    }
    rack::engine::ParamQuantity* smooth = q().paramQuantities[Quillow::SMOOTH_PARAM];
    smooth->setDisplayValue(125.f);
    EXPECT_FLOAT_EQ(smooth->getValue(), 0.5f);
    rack::engine::ParamQuantity* gesture = q().paramQuantities[Quillow::GESTURE_PARAM];
    gesture->setDisplayValue(-5.f);
    EXPECT_FLOAT_EQ(gesture->getValue(), 0.f);
    q().knobRange = 1;
    EXPECT_FLOAT_EQ(gesture->getDisplayValue(), 0.f);
}

TEST_F(QuillowTest, SettingsAndFolderFromThePatch) {
    struct Case {
        const char* folder;
        const char* stored;
    };
    const Case cases[] = {{"usb:", "usb:/"}, {"usb:/Takes", "usb:/Takes"}, {"usb:x", ""},
                          {"C:/dir", ""},    {"sdc:/../../etc", ""},       {"sdc:/a/../b", ""}};
    for (const Case& c : cases) {
        json_t* data = json_pack("{s:s, s:i, s:i, s:s, s:i, s:b}", "folder", c.folder, "knobRange", 3,
                                 "idleOutput", 1, "reverseButton", "x", "pulsesPerCycle", 7, "keepTake", 1);
        q().dataFromJson(data);
        json_decref(data);
        EXPECT_EQ(q().folder.get(), c.stored) << c.folder;
        EXPECT_EQ(q().knobRange.load(), 0);
        EXPECT_EQ(q().idleOutput.load(), 1);
        EXPECT_EQ(q().reverseButton.load(), 1);
        EXPECT_EQ(q().pulsesPerCycle.load(), 4);
    }
    json_t* switches = json_pack("{s:b, s:b, s:b}", "sync", 0, "loop", 0, "keepTake", 1);
    q().dataFromJson(switches);
    json_decref(switches);
    EXPECT_FLOAT_EQ(q().params[Quillow::TIME_PARAM].getValue(), 0.f);
    EXPECT_FLOAT_EQ(q().params[Quillow::PLAY_PARAM].getValue(), 0.f);
}

TEST_F(QuillowTest, TheTakeTravelsWithThePatch) {
    recordFree(4800, 0.9f);
    json_t* data = f->dataToJson();
    json_t* take = json_object_get(data, "take");
    ASSERT_TRUE(json_is_object(take));
    EXPECT_EQ(json_integer_value(json_object_get(take, "length")), 100);
    EXPECT_STREQ(json_string_value(json_object_get(take, "mode")), "free");

    auto g = make();
    Quillow& other = g->as<Quillow>();
    other.dataFromJson(data);
    // Saved again before the worker ran: the restored take is kept, not the old empty one.
    json_t* early = other.dataToJson();
    EXPECT_TRUE(json_equal(json_object_get(early, "take"), take));
    json_decref(early);
    other.serviceFiles();
    json_t* pending = other.dataToJson();  // installed on the next sample
    EXPECT_TRUE(json_equal(json_object_get(pending, "take"), take));
    json_decref(pending);
    g->run(1);
    EXPECT_EQ(other.engine.liveTake()->length, 100);
    EXPECT_NEAR(other.engine.liveTake()->samples[10], 4.f, 1e-3);

    // The same take again changes nothing; none at all empties the take.
    const int32_t generation = other.engine.liveTake()->generation;
    other.dataFromJson(data);
    other.serviceFiles();
    g->run(1);
    EXPECT_EQ(other.engine.liveTake()->generation.load(), generation);
    json_t* without = json_object();
    other.dataFromJson(without);
    json_decref(without);
    other.serviceFiles();
    g->run(1);
    EXPECT_EQ(other.engine.liveTake()->length, 0);
    json_decref(data);
}

TEST_F(QuillowTest, BadTakeObjectsGiveAnEmptyTakeOrOneBar) {
    recordFree(4800);
    json_t* data = f->dataToJson();
    json_t* take = json_object_get(data, "take");
    json_object_set_new(take, "length", json_integer(99));
    auto g = make();
    g->as<Quillow>().dataFromJson(data);
    g->as<Quillow>().serviceFiles();
    g->run(1);
    EXPECT_EQ(g->as<Quillow>().engine.liveTake()->length, 0);

    json_object_set_new(take, "length", json_integer(100));
    json_object_set_new(take, "mode", json_string("sync"));
    json_object_set_new(take, "bars", json_real(3.0));
    g->as<Quillow>().dataFromJson(data);
    g->as<Quillow>().serviceFiles();
    g->run(1);
    EXPECT_DOUBLE_EQ(g->as<Quillow>().engine.liveTake()->bars, 1.0);
    json_decref(data);
}

TEST_F(QuillowTest, MenuUndoStatesLeaveTheTakeAlone) {
    recordFree(4800, 0.9f);
    json_t* state = f->toJson();
    q().filterMenuUndoJson(state);
    json_t* data = json_object_get(state, "data");
    EXPECT_EQ(json_object_get(data, "take"), nullptr);
    EXPECT_TRUE(json_is_true(json_object_get(data, "keepTake")));
    recordFree(9600, 0.2f);
    f->fromJson(state);
    q().serviceFiles();
    f->run(1);
    EXPECT_EQ(q().engine.liveTake()->length, 200);
    json_decref(state);
}

TEST_F(QuillowTest, SaveButtonWritesNumberedTakesInTheDefaultFolder) {
    // No volume: the save dialog opens instead, and a file step finds no folder.
    const int opened = Dialogs::openedCount();
    press(Quillow::SAVE_PARAM);
    pump();
    EXPECT_EQ(Dialogs::openedCount(), opened + 1);
    EXPECT_EQ(Dialogs::answerPending(), 1);  // cancelled
    press(Quillow::NEXT_FILE_PARAM);
    pump();
    EXPECT_EQ(message(), "NO FOLDER");

    fs::create_directory("sdc:");
    fs::create_directory("usb:");
    q().defaultResolved = false;
    press(Quillow::SAVE_PARAM);
    pump();
    EXPECT_EQ(message(), "NOTHING TO SAVE");

    recordFree(4800);
    EXPECT_TRUE(q().engine.liveTake()->modified.load());
    press(Quillow::SAVE_PARAM);
    press(Quillow::SAVE_PARAM);  // dropped: the first save is pending
    pump(3);
    EXPECT_EQ(message(), "SAVED QUILLOW-001");
    EXPECT_TRUE(fs::exists("sdc:/Copperlad/Quillow/QUILLOW-001.wav"));
    EXPECT_FALSE(fs::exists("sdc:/Copperlad/Quillow/QUILLOW-002.wav"));
    EXPECT_EQ(q().engine.liveTake()->name.get(), "QUILLOW-001");
    EXPECT_FALSE(q().engine.liveTake()->modified.load());

    // Stepping to the next file with one file in the folder reloads it.
    press(Quillow::NEXT_FILE_PARAM);
    pump(2);
    EXPECT_EQ(message(), "LOADED QUILLOW-001");
}

TEST_F(QuillowTest, AFailedSaveKeepsTheOldFileAndTheTakesMark) {
    fs::create_directories("sdc:/Copperlad/Quillow");
    recordFree(480);
    q().dialogPath = "sdc:/Copperlad/Quillow/mine.WAV";
    q().dialogIsSave = true;
    q().dialogState = 2;
    pump(2);
    ASSERT_EQ(message(), "SAVED MINE");
    const auto before = fs::file_size("sdc:/Copperlad/Quillow/mine.WAV");
    EXPECT_EQ(q().folder.get(), "sdc:/Copperlad/Quillow");

    recordFree(48000);  // a longer take no longer fits under the limit below
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    q().dialogPath = "sdc:/Copperlad/Quillow/mine.WAV";
    q().dialogIsSave = true;
    q().dialogState = 2;
    pump(2);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message(), "SAVE FAILED");
    EXPECT_EQ(fs::file_size("sdc:/Copperlad/Quillow/mine.WAV"), before);
    EXPECT_TRUE(q().engine.liveTake()->modified.load());
    EXPECT_EQ(q().engine.liveTake()->name.get(), "");
}

TEST_F(QuillowTest, DialogsAnsweredCancelledAndOutlived) {
    fs::create_directory("usb:");
    recordFree(480);
    // Save as: a name without extension gets ".wav".
    q().saveAsRequest = 2;
    pump();
    Dialogs::queueAnswer("usb:/gesture");
    EXPECT_EQ(Dialogs::answerPending(), 1);
    pump(2);
    EXPECT_TRUE(fs::exists("usb:/gesture.wav"));
    EXPECT_EQ(message(), "SAVED GESTURE");

    // Open, answered while the previous answer still waits: "BUSY".
    q().fileDialog(OSDIALOG_OPEN, "usb:/", nullptr);
    q().fileDialog(OSDIALOG_OPEN, "usb:/", nullptr);
    Dialogs::queueAnswer("usb:/gesture.wav");
    Dialogs::queueAnswer("usb:/gesture.wav");
    EXPECT_EQ(Dialogs::answerPending(), 2);
    EXPECT_EQ(message(), "BUSY");
    pump(2);
    EXPECT_EQ(message(), "LOADED GESTURE");

    // Cancelled: nothing waits.
    q().fileDialog(OSDIALOG_OPEN, "usb:/", nullptr);
    Dialogs::answerPending();
    EXPECT_EQ(q().dialogState.load(), 0);

    // Removed while its dialog is open: the late answer reaches nobody.
    auto g = make();
    g->as<Quillow>().fileDialog(OSDIALOG_OPEN, "usb:/", nullptr);
    g.reset();
    Dialogs::queueAnswer("usb:/gesture.wav");
    EXPECT_EQ(Dialogs::answerPending(), 1);
}

TEST_F(QuillowTest, LoadErrorsAndFilesWaitingForTheCycleEnd) {
    fs::create_directories("sdc:/Copperlad/Quillow");
    std::ofstream("sdc:/Copperlad/Quillow/junk.wav") << "not a wave";
    q().loadFile("sdc:/Copperlad/Quillow/junk.wav");
    EXPECT_EQ(message(), "NOT A WAV");
    q().loadFile("sdc:/Copperlad/Quillow/none.wav");
    EXPECT_EQ(message(), "CANT OPEN");

    recorders::Take t;
    t.length = 1000;
    t.mode = recorders::TAKE_FREE;
    t.seconds = 1.0;
    ASSERT_TRUE(recorders::writeTakeWav("sdc:/Copperlad/Quillow/a.wav", t));
    ASSERT_TRUE(recorders::writeTakeWav("sdc:/Copperlad/Quillow/b.wav", t));
    recordFree(4800);
    q().fileAtCycleEnd = true;
    q().loadFile("sdc:/Copperlad/Quillow/a.wav");
    EXPECT_EQ(q().engine.swapState.load(), recorders::SWAP_AT_CYCLE_END);
    EXPECT_EQ(q().cycleEndName.get(), "a");
    // A later load replaces the waiting file.
    q().stepFile(1);
    EXPECT_EQ(q().cycleEndName.get(), "b");
    f->run(4800);
    q().serviceFiles();
    EXPECT_EQ(q().engine.liveTake()->name.get(), "b");
    EXPECT_FALSE(q().cycleEndLoad);
}

TEST_F(QuillowTest, RealWorkerSavesWhileTheTakePlays) {
    fs::create_directory("sdc:");
    auto g = std::make_unique<ModuleFixture>(plugin.model("Quillow"));
    Quillow& m = g->as<Quillow>();
    g->setParam(Quillow::TIME_PARAM, 0.f);
    g->setParam(Quillow::GESTURE_PARAM, 0.7f);
    g->setParam(Quillow::RECORD_PARAM, 1.f);
    g->run(2);
    g->setParam(Quillow::RECORD_PARAM, 0.f);
    g->run(4800);
    g->setParam(Quillow::RECORD_PARAM, 1.f);
    g->run(2);
    g->setParam(Quillow::RECORD_PARAM, 0.f);
    g->setParam(Quillow::SAVE_PARAM, 1.f);
    g->run(1);
    g->setParam(Quillow::SAVE_PARAM, 0.f);
    // However long the worker takes on a loaded machine; one that never ends is CTest's timeout.
    while (m.message.text().rfind("SAVED", 0) != 0) g->run(64);
    EXPECT_EQ(m.message.text(), "SAVED QUILLOW-001");
    recorders::Take back;
    ASSERT_EQ(recorders::readTakeWav("sdc:/Copperlad/Quillow/QUILLOW-001.wav", back).code,
              recorders::TAKE_READ_OK);
    EXPECT_EQ(back.length, 100);
    EXPECT_NEAR(back.samples[50], 2.f, 1e-5);

    // A patch take handed over while the worker runs.
    json_t* data = g->dataToJson();
    auto h = std::make_unique<ModuleFixture>(plugin.model("Quillow"));
    h->as<Quillow>().dataFromJson(data);
    json_decref(data);
    while (h->as<Quillow>().engine.liveTake()->length != 100) h->run(64);
    EXPECT_EQ(h->as<Quillow>().engine.liveTake()->length, 100);
}

// The screen copies the frames the audio thread publishes every 2048 samples while it keeps
// publishing: each copy is whole and none is overwritten while the panel reads it.
TEST(QuillowScreenHandOff, FramesDrawnWhileTheAudioThreadPublishes) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    zazivi::testing::PanelFixture p{plugin.model("Quillow")};
    Quillow& q = p.as<Quillow>();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> samples{0};
    std::thread audio([&] {
        rack::engine::Module::ProcessArgs args;
        args.sampleRate = 48000.f;
        args.sampleTime = 1.f / 48000.f;
        for (int64_t frame = 0; !stop.load(); ++frame) {
            args.frame = frame;
            static_cast<rack::engine::Module&>(q).process(args);
            samples.store(frame + 1);
        }
    });
    // Draw across several publications.
    for (int draws = 0; draws < 3 || samples.load() < 8 * 2048; ++draws) p.draw();
    stop.store(true);
    audio.join();
    EXPECT_GE(samples.load(), 8 * 2048);
}
