#include "QuantizerSequencer.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

using Seq8 = QuantizerSequencer<8>;

class QuantizerSequencerTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    std::unique_ptr<ModuleFixture> fixture =
        std::make_unique<ModuleFixture>(plugin.model("QuantizerSequencer"));

    Seq8& seq() { return fixture->as<Seq8>(); }

    // A rising edge: low for one sample, then high.
    void pulse(int input) {
        fixture->setInput(input, 0.f);
        fixture->run(1);
        fixture->setInput(input, 5.f);
        fixture->run(1);
    }
    void clock() { pulse(Seq8::CLOCK_INPUT); }

    int activeLight() {
        int active = -1;
        for (int k = 0; k < 8; ++k) {
            if (fixture->light(k) == 1.f) {
                EXPECT_EQ(active, -1) << "two lights on";
                active = k;
            }
        }
        return active;
    }

    void setStepNotes(int step, std::initializer_list<int> pitchClasses) {
        for (int k = 0; k < 12; ++k) fixture->setParam(Seq8::noteParam(step, k), 0.f);
        for (int k : pitchClasses) fixture->setParam(Seq8::noteParam(step, k), 1.f);
    }
};

}  // namespace

TEST_F(QuantizerSequencerTest, ConfiguresEveryStepInCMajor) {
    rack::engine::Module& m = fixture->module();
    EXPECT_EQ(m.getNumParams(), 97);
    EXPECT_EQ(m.getNumLights(), 8);
    EXPECT_EQ(m.getParamQuantity(Seq8::noteParam(0, 1))->name, "Step 1 C#");
    EXPECT_EQ(fixture->param(Seq8::noteParam(7, 11)), 1.f);
    EXPECT_EQ(fixture->param(Seq8::noteParam(7, 10)), 0.f);
    EXPECT_EQ(fixture->param(Seq8::LENGTH_PARAM), 8.f);

    for (auto [slug, params] :
         {std::pair{"QuantizerSequencer4", 49}, std::pair{"QuantizerSequencer16", 193}}) {
        ModuleFixture other(plugin.model(slug));
        EXPECT_EQ(other.module().getNumParams(), params) << slug;
    }
}

TEST_F(QuantizerSequencerTest, ClockHighAtStartDoesNotAdvance) {
    fixture->setInput(Seq8::CLOCK_INPUT, 5.f);
    fixture->run(10);
    EXPECT_EQ(seq().step, -1);
    EXPECT_EQ(activeLight(), 0);  // before the first step, step 1 is the active one
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(Seq8::CLOCK_INPUT, 5.f);
    fixture->run(1);
    EXPECT_EQ(seq().step, 0);
    clock();
    EXPECT_EQ(activeLight(), 1);
}

TEST_F(QuantizerSequencerTest, TriggerThresholdsAreTenthAndOneVolt) {
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(Seq8::CLOCK_INPUT, 0.99f);
    fixture->run(1);
    EXPECT_EQ(seq().step, -1);
    fixture->setInput(Seq8::CLOCK_INPUT, 1.f);
    fixture->run(1);
    EXPECT_EQ(seq().step, 0);
    fixture->setInput(Seq8::CLOCK_INPUT, 0.11f);  // not low yet
    fixture->run(1);
    fixture->setInput(Seq8::CLOCK_INPUT, 1.f);
    fixture->run(1);
    EXPECT_EQ(seq().step, 0);
}

TEST_F(QuantizerSequencerTest, ResetAndClockTogetherLeaveStepOne) {
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    fixture->setInput(Seq8::RESET_INPUT, 0.f);
    fixture->run(1);
    clock();
    clock();
    EXPECT_EQ(activeLight(), 1);
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(Seq8::CLOCK_INPUT, 5.f);
    fixture->setInput(Seq8::RESET_INPUT, 5.f);
    fixture->run(1);
    EXPECT_EQ(seq().step, 0);
    EXPECT_EQ(activeLight(), 0);
}

TEST_F(QuantizerSequencerTest, LengthCvScalesUpToTheKnob) {
    struct Case {
        float volts;
        int length;
    };
    for (Case c : {Case{0.f, 1}, Case{4.95f, 4}, Case{10.f, 8}, Case{-3.f, 1}, Case{20.f, 8}}) {
        fixture->setInput(Seq8::LENGTH_INPUT, c.volts);
        fixture->run(1);
        EXPECT_EQ(seq().displayLength, c.length) << c.volts;
    }
    fixture->setInput(Seq8::LENGTH_INPUT, 0.f);
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    for (int i = 0; i < 3; ++i) {
        clock();
        EXPECT_EQ(activeLight(), 0);
    }
    fixture->setParam(Seq8::LENGTH_PARAM, 4.f);
    fixture->setInput(Seq8::LENGTH_INPUT, 10.f);
    fixture->run(1);
    EXPECT_EQ(seq().displayLength, 4);
}

TEST_F(QuantizerSequencerTest, ShorteningTheLengthWrapsAtOnce) {
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    for (int i = 0; i < 6; ++i) clock();
    EXPECT_EQ(activeLight(), 5);
    fixture->setParam(Seq8::LENGTH_PARAM, 4.f);
    fixture->run(1);
    EXPECT_EQ(activeLight(), 0);
}

TEST_F(QuantizerSequencerTest, ScaleSelectPicksTheStepAndOverridesTheClock) {
    fixture->setParam(Seq8::LENGTH_PARAM, 4.f);
    struct Case {
        float volts;
        int step;
    };
    for (Case c : {Case{0.f, 0}, Case{2.5f, 1}, Case{9.99f, 3}, Case{10.f, 3}, Case{-1.f, 0}}) {
        fixture->setInput(Seq8::SCALE_INPUT, c.volts);
        fixture->run(1);
        EXPECT_EQ(activeLight(), c.step) << c.volts;
    }
    fixture->setInput(Seq8::SCALE_INPUT, 2.5f);
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    clock();
    clock();
    EXPECT_EQ(activeLight(), 1);
    // Unplugged, the clock continues from the selected step.
    fixture->disconnectInput(Seq8::SCALE_INPUT);
    clock();
    EXPECT_EQ(activeLight(), 2);
}

TEST_F(QuantizerSequencerTest, QuantizesToTheActiveStepsNotes) {
    setStepNotes(0, {0, 2, 4});
    fixture->setInput(Seq8::CV_INPUT, 0.25f);  // D#, between D and E: ties go down
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT), 2.f / 12.f);
    EXPECT_EQ(seq().displayNote, 2);
    setStepNotes(0, {0, 4});
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT), 4.f / 12.f);

    setStepNotes(0, {});
    fixture->setInput(Seq8::CV_INPUT, 0.2345f);
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT), 0.2345f);  // an empty step passes through
}

TEST_F(QuantizerSequencerTest, DisplayNoteWrapsNegativeVoltages) {
    setStepNotes(0, {});
    struct Case {
        float volts;
        int note;
    };
    for (Case c : {Case{-1.f, 0}, Case{-1.f / 12.f, 11}, Case{7.f / 12.f, 7}, Case{-13.5f / 12.f, 10}}) {
        fixture->setInput(Seq8::CV_INPUT, c.volts);
        fixture->run(1);
        EXPECT_EQ(seq().displayNote, c.note) << c.volts;
    }
}

TEST_F(QuantizerSequencerTest, SampleAndHoldSamplesEveryChannelOnOneGate) {
    fixture->setInput(Seq8::HOLD_INPUT, 0.f);
    fixture->setInputs(Seq8::CV_INPUT, {0.f, 2.f / 12.f, 1.f});
    fixture->run(1);
    EXPECT_EQ(fixture->outputChannels(Seq8::CV_OUTPUT), 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fixture->output(Seq8::CV_OUTPUT, c), 0.f) << c;

    fixture->setInput(Seq8::HOLD_INPUT, 5.f);
    fixture->run(1);
    fixture->setInputs(Seq8::CV_INPUT, {4.f / 12.f, 5.f / 12.f, 2.f});
    fixture->run(5);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 0), 0.f);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 1), 2.f / 12.f);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 2), 1.f);
    fixture->setInput(Seq8::HOLD_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(Seq8::HOLD_INPUT, 5.f);
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 0), 4.f / 12.f);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 1), 5.f / 12.f);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 2), 2.f);
}

TEST_F(QuantizerSequencerTest, PolyphonicGatesHoldTheirOwnChannels) {
    fixture->setInputs(Seq8::HOLD_INPUT, {0.f, 0.f});
    fixture->setInputs(Seq8::CV_INPUT, {2.f / 12.f, 4.f / 12.f});
    fixture->run(1);
    fixture->setInputs(Seq8::HOLD_INPUT, {0.f, 5.f});
    fixture->run(1);
    EXPECT_EQ(fixture->output(Seq8::CV_OUTPUT, 0), 0.f);
    EXPECT_FLOAT_EQ(fixture->output(Seq8::CV_OUTPUT, 1), 4.f / 12.f);
}

TEST_F(QuantizerSequencerTest, OutputChannelsFollowTheCvInput) {
    fixture->run(1);
    EXPECT_EQ(fixture->outputChannels(Seq8::CV_OUTPUT), 1);
    fixture->setInputs(Seq8::CV_INPUT, {0.f, 0.f, 0.f, 0.f});
    fixture->run(1);
    EXPECT_EQ(fixture->outputChannels(Seq8::CV_OUTPUT), 4);
    fixture->setInputs(Seq8::CV_INPUT, {0.f, 0.f});
    fixture->run(1);
    EXPECT_EQ(fixture->outputChannels(Seq8::CV_OUTPUT), 2);
}

TEST_F(QuantizerSequencerTest, StepIsSavedAndLoadedWithinRange) {
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    clock();
    clock();
    clock();
    json_t* data = fixture->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(data), R"({"step":2})");
    json_decref(data);
    auto restored = fixture->roundTrip();
    EXPECT_EQ(restored->as<Seq8>().step, 2);

    struct Case {
        const char* json;
        int step;
    };
    for (Case c : {Case{R"({"step":20})", 7}, Case{R"({"step":-5})", -1}, Case{R"({"step":"x"})", 0},
                   Case{R"({"other":1})", 2}}) {
        seq().step = 2;
        json_t* j = json_loads(c.json, 0, nullptr);
        seq().dataFromJson(j);
        json_decref(j);
        EXPECT_EQ(seq().step, c.step) << c.json;
    }
    seq().step = -1;
    clock();
    EXPECT_EQ(activeLight(), 0);  // from -1 the next clock goes to step 1
}

TEST_F(QuantizerSequencerTest, ResetReturnsBeforeTheFirstStep) {
    fixture->setInput(Seq8::CLOCK_INPUT, 0.f);
    clock();
    clock();
    fixture->setInput(Seq8::CV_INPUT, 1.f);
    fixture->run(1);
    fixture->reset();
    EXPECT_EQ(seq().step, -1);
    EXPECT_EQ(seq().held[0], 0.f);
}

// The panel's overlay reads the step, length and note on the interface thread while the module
// writes them every sample; each reading on its own is always one the module wrote. Under the
// thread sanitizer a plain field is reported as a race.
TEST_F(QuantizerSequencerTest, ThePanelReadsTheDisplayWhileTheModuleRuns) {
    Seq8& module = seq();
    std::atomic<bool> stop = false;
    std::thread panel([&] {
        int outside = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const int step = module.displayStep;
            const int length = module.displayLength;
            const int note = module.displayNote;
            if (step < 0 || step >= 8 || length < 1 || length > 8 || note < -1 || note > 11) ++outside;
        }
        EXPECT_EQ(outside, 0);
    });
    for (int i = 0; i < 2000; ++i) {
        fixture->setInput(Seq8::LENGTH_INPUT, float(i % 11));
        fixture->setInput(Seq8::CV_INPUT, 0.01f * float(i % 300));
        clock();
    }
    stop = true;
    panel.join();
}
