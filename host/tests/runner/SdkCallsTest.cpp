// The host SDK calls plug-ins use: background tasks, file dialogs and their filters, the volume of
// the patch and pixel packing.
#include <DevaZazivi/AsyncThread.hpp>
#include <DevaZazivi/FileDialogs.hpp>
#include <DevaZazivi/Patch.hpp>
#include <DevaZazivi/PixelFormat.hpp>
#include <DevaZazivi/VCVModuleWrapper.hpp>
#include <rack/engine/Module.hpp>

#include <zazivi/BackgroundTasks.hpp>
#include <zazivi/testing/HostRoot.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits however long a loaded machine takes; a condition never met is CTest's timeout.
template <typename F>
bool waitFor(F&& condition) {
    while (!condition()) std::this_thread::sleep_for(1ms);
    return true;
}

TEST(FunctionSized, HoldsAPointerCaptureAndMoves) {
    int hits = 0;
    DevaZazivi::CallbackSized<8> a = [p = &hits] { ++*p; };
    a();
    DevaZazivi::CallbackSized<8> b = std::move(a);
    EXPECT_FALSE(a);
    b();
    EXPECT_EQ(hits, 2);
}

TEST(AsyncThread, RunsOnceOnRequestAndRepeatedlyWhenStarted) {
    std::atomic<int> runs{0};
    std::atomic<std::thread::id> where{};
    DevaZazivi::AsyncThread task(nullptr, [p = &runs] { p->fetch_add(1); });
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(runs.load(), 0);  // nothing runs before it is asked to

    task.run_once();
    ASSERT_TRUE(waitFor([&] { return runs.load() == 1; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(runs.load(), 1);

    task.start();
    ASSERT_TRUE(waitFor([&] { return runs.load() > 4; }));
    task.stop();
    int afterStop = runs.load();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(runs.load(), afterStop);  // stop waited for the job in progress; no new one began

    // Idle again, the thread sleeps until asked; a request still wakes it, more than once.
    for (int more = 1; more <= 2; ++more) {
        task.run_once();
        ASSERT_TRUE(waitFor([&] { return runs.load() == afterStop + more; }));
    }
}

TEST(AsyncThread, ATaskNeverAskedEndsWhenDestroyed) {
    // Its thread sleeps until asked: the destruction must wake it to end it (a hang is CTest's
    // timeout).
    bool ran = false;
    {
        DevaZazivi::AsyncThread task(nullptr, [p = &ran] { *p = true; });
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(ran);
}

TEST(AsyncThread, DestructionWaitsForTheRunningJob) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    struct Flags {
        std::atomic<bool>* started;
        std::atomic<bool>* finished;
    };
    static Flags flags;
    flags = {&started, &finished};
    {
        DevaZazivi::AsyncThread task(nullptr, [] {
            flags.started->store(true);
            std::this_thread::sleep_for(50ms);
            flags.finished->store(true);
        });
        task.run_once();
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished.load());
}

// A module that starts its task when made may have asked it for its first files: a wait that
// counted the task idle before that run would find none of them.
TEST(AsyncThread, AStartedTaskIsIdleOnlyOnceItHasRun) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::atomic<int> runs{0};
        DevaZazivi::AsyncThread task(nullptr, [&] { ++runs; });
        task.start();
        ASSERT_TRUE(zazivi::tasks::waitUntilIdle());
        EXPECT_GE(runs.load(), 1) << "attempt " << attempt;
        task.stop();
        EXPECT_TRUE(zazivi::tasks::waitUntilIdle());
    }
}

TEST(AsyncThread, ThreadlessTasksRunOnlyWhenTheTestRunsThem) {
    zazivi::testing::ThreadlessTasks threadless;
    struct Seen {
        int runs = 0;
        std::thread::id where{};
    } seen;
    DevaZazivi::AsyncThread task(nullptr, [s = &seen] {
        ++s->runs;
        s->where = std::this_thread::get_id();
    });
    EXPECT_EQ(zazivi::testing::runTasks(), 0);  // neither started nor asked
    task.run_once();
    task.run_once();  // merges into the pending request
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(seen.runs, 0);  // no thread of its own
    EXPECT_EQ(zazivi::testing::runTasks(), 1);
    EXPECT_EQ(seen.where, std::this_thread::get_id());
    EXPECT_EQ(zazivi::testing::runTasks(), 0);
    task.start();
    EXPECT_EQ(zazivi::testing::runTasks(), 1);
    EXPECT_EQ(zazivi::testing::runTasks(), 1);
    task.stop();
    EXPECT_EQ(zazivi::testing::runTasks(), 0);
    EXPECT_EQ(seen.runs, 3);
}

TEST(AsyncThread, ThreadlessTasksEndWithTheirOwnerAndTheSwitch) {
    int runs = 0;
    {
        zazivi::testing::ThreadlessTasks threadless;
        {
            DevaZazivi::AsyncThread gone(nullptr, [p = &runs] { ++*p; });
            gone.start();
        }
        EXPECT_EQ(zazivi::testing::runTasks(), 0);  // a destroyed task is never run
    }
    std::atomic<int> threaded{0};
    DevaZazivi::AsyncThread task(nullptr, [p = &threaded] { p->fetch_add(1); });
    task.run_once();
    EXPECT_EQ(zazivi::testing::runTasks(), 0);  // made after the switch ended: it has its thread
    ASSERT_TRUE(waitFor([&] { return threaded.load() == 1; }));
    EXPECT_EQ(runs, 0);
}

TEST(TemporaryHostRoot, VolumesPresentOrAbsentAndTheWorkingFolderRestored) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    std::string path;
    {
        zazivi::testing::TemporaryHostRoot root(false, true);
        path = root.path();
        EXPECT_EQ(fs::current_path(), fs::path(path));
        EXPECT_FALSE(fs::exists("sdc:/"));
        EXPECT_TRUE(fs::is_directory("usb:/"));
        std::ofstream("usb:/x.txt") << "x";
        EXPECT_TRUE(fs::exists(fs::path(path) / "usb:" / "x.txt"));
        root.setVolume("sdc:", true);
        root.setVolume("usb:", false);
        EXPECT_TRUE(fs::is_directory("sdc:/"));
        EXPECT_FALSE(fs::exists("usb:/x.txt"));
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(path));
}

TEST(OsdialogFilters, ParsesNamesAndPatterns) {
    osdialog_filters* f = osdialog_filters_parse("WAV:wav,WAV;Mimoran sequence:json");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "WAV");
    ASSERT_NE(f->patterns, nullptr);
    EXPECT_STREQ(f->patterns->pattern, "wav");
    ASSERT_NE(f->patterns->next, nullptr);
    EXPECT_STREQ(f->patterns->next->pattern, "WAV");
    EXPECT_EQ(f->patterns->next->next, nullptr);
    ASSERT_NE(f->next, nullptr);
    EXPECT_STREQ(f->next->name, "Mimoran sequence");
    EXPECT_STREQ(f->next->patterns->pattern, "json");
    EXPECT_EQ(f->next->next, nullptr);
    osdialog_filters_free(f);
    EXPECT_EQ(osdialog_filters_parse(""), nullptr);
    EXPECT_EQ(osdialog_filters_parse(nullptr), nullptr);
    osdialog_filters_free(nullptr);
}

TEST(FileDialogs, AnswerFromTheQueueLaterOrCancel) {
    namespace host = DevaZazivi::FileDialogHost;
    host::clearAnswers();
    host::answerPending();
    host::queueAnswer("sdc:/Copperlad/take.wav");
    std::string got[2] = {"unset", "unset"};
    async_osdialog_file(OSDIALOG_SAVE, "sdc:/", "take.wav", nullptr, [&](char* path) {
        got[0] = path ? path : "cancelled";
        std::free(path);
    });
    async_dialog_filebrowser(false, ".wav,.WAV", nullptr, "Load", [&](char* path) {
        got[1] = path ? path : "cancelled";
        std::free(path);
    });
    EXPECT_EQ(got[0], "unset");  // never answered inside the call
    EXPECT_EQ(host::answerPending(), 2);
    EXPECT_EQ(got[0], "sdc:/Copperlad/take.wav");
    EXPECT_EQ(got[1], "cancelled");
}

TEST(Patch, VolumeIsSdcUnlessSetToUsb) {
    DevaZazivi::Patch::set_volume("usb:/");
    EXPECT_EQ(DevaZazivi::Patch::get_volume(), "usb:/");
    DevaZazivi::Patch::set_volume("elsewhere");
    EXPECT_EQ(DevaZazivi::Patch::get_volume(), "sdc:/");
}

// A Rack module driven through the host's CoreProcessor interface.
struct Doubler : rack::engine::Module {
    Doubler() { config(1, 1, 1, 1); }
    void process(const ProcessArgs& args) override {
        outputs[0].setVoltage(2.f * inputs[0].getVoltage() + params[0].getValue());
        lights[0].setBrightness(inputs[0].isConnected() ? 1.f : 0.f);
        lastArgs = args;
    }
    void onSampleRateChange(const SampleRateChangeEvent& e) override { rate = e.sampleRate; }
    ProcessArgs lastArgs;
    float rate = 0.f;
};

TEST(VCVModuleWrapper, RunsARackModuleThroughTheCoreInterface) {
    auto module = std::make_unique<Doubler>();
    CoreProcessor* core = module.get();
    core->set_samplerate(96000.f);
    EXPECT_EQ(module->rate, 96000.f);
    core->set_param(0, 0.5f);
    core->set_input(0, 3.f);  // patches the input
    core->update();
    core->update();
    EXPECT_FLOAT_EQ(core->get_output(0), 6.5f);
    EXPECT_EQ(core->get_led_brightness(0), 1.f);
    EXPECT_EQ(module->lastArgs.sampleRate, 96000.f);
    EXPECT_EQ(module->lastArgs.frame, 1);
    core->mark_input_unpatched(0);
    core->update();
    EXPECT_EQ(core->get_led_brightness(0), 0.f);
    EXPECT_EQ(core->get_output(7), 0.f);
}

TEST(PixelFormat, PacksAlphaRedGreenBlue) {
    static_assert(DevaZazivi::packARGB(0x12, 0x34, 0x56, 0x78) == 0x78123456u);
    EXPECT_EQ(DevaZazivi::packARGB(255, 0, 0, 255), 0xFFFF0000u);
}

}  // namespace
