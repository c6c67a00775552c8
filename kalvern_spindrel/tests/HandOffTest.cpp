// The hand-offs between the interface thread and the audio thread, with both threads running:
// menu choices the panel writes and process reads, and Multane's undo and redo.
#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Multane.hpp"
#include "PanelTestSupport.hpp"
#include "Ulvane.hpp"

namespace {

using M = Kalvern_Spindrel_Multane;
using U = Kalvern_Spindrel_Ulvane;
using zazivi::testing::PanelFixture;

// Runs a module's process on a thread of its own, as the engine's audio thread does; the test's
// own thread stands for the interface thread. `feed` sets the inputs before each sample and
// `watch` reads the outputs after it, both on the audio thread. Only the module and what the
// hooks touch are shared, so the panel must not be stepped or drawn while this runs.
class AudioThread {
  public:
    using Hook = std::function<void(rack::engine::Module&, int64_t frame)>;

    AudioThread(rack::engine::Module& module, Hook feed, Hook watch = nullptr)
        : feed_(std::move(feed)), watch_(std::move(watch)), thread_([this, &module] { run(module); }) {}
    ~AudioThread() { stop(); }

    void stop() {
        if (!thread_.joinable()) return;
        stop_.store(true);
        thread_.join();
    }
    // Returns once the audio thread has run `count` more samples.
    void waitSamples(int64_t count) {
        const int64_t target = samples_.load() + count;
        while (samples_.load() < target) std::this_thread::yield();
    }
    // Runs samples until `done` holds or `limit` samples have passed; whether `done` held.
    bool waitFor(const std::function<bool()>& done, int64_t limit) {
        const int64_t end = samples_.load() + limit;
        while (!done()) {
            if (samples_.load() >= end) return done();
            std::this_thread::yield();
        }
        return true;
    }

  private:
    void run(rack::engine::Module& module) {
        rack::random::seed(7);
        rack::engine::Module::ProcessArgs args;
        args.sampleRate = 48000.f;
        args.sampleTime = 1.f / 48000.f;
        for (int64_t frame = 0; !stop_.load(); ++frame) {
            args.frame = frame;
            if (feed_) feed_(module, frame);
            module.process(args);
            if (watch_) watch_(module, frame);
            samples_.store(frame + 1);
        }
    }

    Hook feed_;
    Hook watch_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> samples_{0};
    std::thread thread_;
};

// A clock of 96 samples per step, high for the first half.
void feedClock(rack::engine::Module& module, int input, int64_t frame, int channels = 1) {
    rack::engine::Input& clock = module.inputs[input];
    clock.channels = channels;
    for (int c = 0; c < channels; ++c) clock.voltages[c] = frame % 96 < 48 ? 10.f : 0.f;
}

// Clicks a menu item the way the menu does, from the calling thread.
void act(rack::ui::MenuItem* item) {
    ASSERT_NE(item, nullptr);
    item->onAction(rack::widget::Widget::ActionEvent{});
}

class UlvaneHandOff : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Ulvane")};
    U& ulvane() { return f.as<U>(); }
    rack::ui::Menu* submenu(const char* title) { return f.openSubmenu(f.openContextMenu(), title); }
};

TEST_F(UlvaneHandOff, BeatModeChosenWhileTheAudioThreadRuns) {
    // Every step a hit: Pulse mode is high for 1 ms per clock, Hold mode stays high.
    ulvane().params[U::HITS_PARAM].setValue(1.f);
    ulvane().outputs[U::BEAT_OUTPUT].channels = 1;  // patched
    rack::ui::Menu* beat = submenu("Beat Mode");
    ASSERT_NE(beat, nullptr);
    rack::ui::MenuItem* hold = f.menuItem(beat, "Hold");
    rack::ui::MenuItem* pulse = f.menuItem(beat, "Pulse");

    std::atomic<int64_t> highRun{0};
    AudioThread audio(
        ulvane(), [](rack::engine::Module& m, int64_t frame) { feedClock(m, U::CLOCK_INPUT, frame); },
        [&highRun](rack::engine::Module& m, int64_t) {
            const bool high = m.outputs[U::BEAT_OUTPUT].getVoltage() > 5.f;
            highRun.store(high ? highRun.load(std::memory_order_relaxed) + 1 : 0, std::memory_order_relaxed);
        });
    EXPECT_TRUE(audio.waitFor([&] { return highRun.load() > 0; }, 1000000)) << "the clock runs";
    audio.waitSamples(500);
    EXPECT_LE(highRun.load(), 49) << "Pulse: 1 ms per clock";

    act(hold);
    EXPECT_TRUE(audio.waitFor([&] { return highRun.load() > 1000; }, 1000000)) << "Hold keeps the beat high";
    act(pulse);
    EXPECT_TRUE(audio.waitFor([&] { return highRun.load() > 0 && highRun.load() < 49; }, 1000000));
    audio.stop();
    EXPECT_EQ(ulvane().beatMode.index(), 0);
}

TEST_F(UlvaneHandOff, RandomizeFilterChosenWhileTheAudioThreadRuns) {
    rack::ui::Menu* filter = submenu("Randomize Filter");
    ASSERT_NE(filter, nullptr);
    std::vector<rack::ui::MenuItem*> keep;
    for (const char* name : {"Length", "Length CV", "Hits", "Hits CV", "Shift", "Shift CV", "Reverse"})
        keep.push_back(f.menuItem(filter, name));
    std::vector<float> before;
    for (rack::engine::Param& param : ulvane().params) before.push_back(param.getValue());

    std::atomic<float> randomCv{0.f};
    AudioThread audio(ulvane(), [&randomCv](rack::engine::Module& m, int64_t) {
        m.inputs[U::RANDOM_CV_INPUT].channels = 1;
        m.inputs[U::RANDOM_CV_INPUT].voltages[0] = randomCv.load();
    });
    for (rack::ui::MenuItem* item : keep) act(item);
    // Sixteen random triggers after the menu changed the mask: only Invert may move.
    for (int i = 0; i < 16; ++i) {
        audio.waitSamples(10);
        randomCv.store(10.f);
        audio.waitSamples(10);
        randomCv.store(0.f);
    }
    audio.waitSamples(10);
    audio.stop();

    EXPECT_EQ(ulvane().randomizationMask.bits(), 1u << U::RANDOMIZE_INVERT);
    for (int id : {U::LENGTH_PARAM, U::HITS_PARAM, U::SHIFT_PARAM, U::LENGTH_CV_PARAM, U::HITS_CV_PARAM,
                   U::SHIFT_CV_PARAM, U::REVERSE_PARAM})
        EXPECT_EQ(ulvane().params[id].getValue(), before[id]) << "parameter " << id;
    EXPECT_EQ(ulvane().params[U::INVERT_PARAM].getValue(), 1.f) << "sixteen draws turned Invert on";
}

// The display and the knobs' readouts follow a CV the audio thread reads, without touching the
// ports the audio thread writes.
TEST_F(UlvaneHandOff, DisplayAndReadoutsFollowTheCvWhileTheAudioThreadRuns) {
    ulvane().params[U::LENGTH_PARAM].setValue(1.f);
    ulvane().params[U::LENGTH_CV_PARAM].setValue(1.f);
    rack::engine::ParamQuantity* length = ulvane().paramQuantities[U::LENGTH_PARAM];
    std::atomic<float> lengthCv{5.f};
    AudioThread audio(ulvane(), [&lengthCv](rack::engine::Module& m, int64_t frame) {
        feedClock(m, U::CLOCK_INPUT, frame);
        m.inputs[U::LENGTH_CV_INPUT].channels = 1;
        m.inputs[U::LENGTH_CV_INPUT].voltages[0] = lengthCv.load();
    });
    auto shows = [&](unsigned steps) {
        return ulvane().getDisplayData().length == steps &&
               length->getDisplayValueString() == std::to_string(steps);
    };
    EXPECT_TRUE(audio.waitFor([&] { return shows(32); }, 1000000)) << "+5 V adds the whole range";
    lengthCv.store(0.f);
    EXPECT_TRUE(audio.waitFor([&] { return shows(1); }, 1000000)) << "no CV leaves the knob's 1 step";
    audio.stop();
}

class MultaneHandOff : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Multane")};
    M& multane() { return f.as<M>(); }
};

TEST_F(MultaneHandOff, MonoInputOptionChosenWhileTheAudioThreadRuns) {
    // A mono Length CV of -5 V turns every channel's length of 32 down to 1, until the option
    // keeps it to channel 0.
    rack::ui::Menu* mono = f.openSubmenu(f.openContextMenu(), "Mono Input Behavior");
    ASSERT_NE(mono, nullptr);
    rack::ui::MenuItem* length = f.menuItem(mono, "Length");

    std::atomic<uint32_t> lane1Position{0};
    AudioThread audio(
        multane(),
        [](rack::engine::Module& m, int64_t frame) {
            feedClock(m, M::CLOCK_INPUT, frame, 2);
            m.inputs[M::LENGTH_CV_INPUT].channels = 1;
            m.inputs[M::LENGTH_CV_INPUT].voltages[0] = -5.f;
        },
        [&lane1Position](rack::engine::Module& m, int64_t) {
            lane1Position.store(static_cast<M&>(m).channels[1].position, std::memory_order_relaxed);
        });
    audio.waitSamples(96 * 4);
    EXPECT_EQ(lane1Position.load(), 0u) << "a rhythm of one step stays on step 0";
    act(length);
    EXPECT_TRUE(audio.waitFor([&] { return lane1Position.load() >= 2; }, 1000000))
        << "channel 1 plays its 32 steps again";
    audio.stop();
    EXPECT_TRUE(multane().isFirstChannelOnly(M::LENGTH_CV_INPUT));
    EXPECT_EQ(multane().channels[0].position, 0u) << "channel 0 still reads the CV";
}

TEST_F(MultaneHandOff, DisplayAndReadoutsFollowTheCvWhileTheAudioThreadRuns) {
    rack::engine::ParamQuantity* hits = multane().paramQuantities[M::HITS_PARAM];
    std::atomic<float> lengthCv{0.f};
    AudioThread audio(multane(), [&lengthCv](rack::engine::Module& m, int64_t frame) {
        feedClock(m, M::CLOCK_INPUT, frame, 2);
        m.inputs[M::LENGTH_CV_INPUT].channels = 1;
        m.inputs[M::LENGTH_CV_INPUT].voltages[0] = lengthCv.load();
    });
    // Every channel starts at 32 steps with half of them hits; a mono -5 V takes all to 1 step.
    auto shows = [&](unsigned steps) {
        const M::DisplayData d = multane().getDisplayData();
        return d.channelCount == 2 && d.channels[0].length == steps && d.channels[1].length == steps &&
               d.channels[1].position < steps &&
               hits->getDisplayValueString().ends_with("/ " + std::to_string(steps));
    };
    EXPECT_TRUE(audio.waitFor([&] { return shows(32); }, 1000000));
    lengthCv.store(-5.f);
    EXPECT_TRUE(audio.waitFor([&] { return shows(1); }, 1000000));
    audio.stop();
}

TEST(MultaneUndoHandOff, UndoAndRedoHoldAgainstARunningAudioThread) {
    zazivi::testing::PluginFixture plugin;
    zazivi::testing::ModuleFixture f{plugin.model("Kalvern_Spindrel_Multane")};
    M& multane = f.as<M>();
    APP->history->clear();
    f.run(1);
    f.setParam(M::RANDOMIZE_PARAM, 1.f);
    f.run(1);
    f.setParam(M::RANDOMIZE_PARAM, 0.f);
    f.run(1);
    const MultaneChannelValues after = multane.channels[0].values();
    multane.flushUndoHistory();
    ASSERT_EQ(APP->history->actions.size(), 1u);
    const auto* action = dynamic_cast<RandomizeChannelAction*>(APP->history->actions.back());
    ASSERT_NE(action, nullptr);
    const MultaneChannelValues before = action->before;
    ASSERT_NE(before, after);

    for (int round = 0; round < 20; ++round) {
        AudioThread audio(multane, nullptr);
        audio.waitSamples(3);
        if (round % 2 == 0)
            APP->history->undo();
        else
            APP->history->redo();
        // The audio thread applies the values on its next sample; give it a few.
        audio.waitSamples(3);
        audio.stop();
        const MultaneChannelValues& wanted = round % 2 == 0 ? before : after;
        EXPECT_EQ(multane.channels[0].values(), wanted) << "round " << round;
        EXPECT_EQ(f.param(M::LENGTH_PARAM), wanted.length) << "round " << round;
    }
    APP->history->clear();
}

}  // namespace
