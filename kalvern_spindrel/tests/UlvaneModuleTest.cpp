#include "UlvaneModule.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>

#include <string>
#include <vector>

namespace {

using U = Kalvern_Spindrel_Ulvane;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

struct Pulse {
    bool beat;
    bool eoc;
};

class UlvaneTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    ModuleFixture f{plugin.model("Kalvern_Spindrel_Ulvane")};

    void SetUp() override {
        // A patched clock at rest, so that its first rise is an edge.
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(1);
    }
    U& ulvane() { return f.as<U>(); }

    // One clock: outputs on the clock's own sample, then 99 samples low.
    Pulse clock() {
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        const Pulse p{f.output(U::BEAT_OUTPUT) > 5.f, f.output(U::EOC_OUTPUT) > 5.f};
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(99);
        return p;
    }
    std::vector<int> beatClocks(int clocks) {
        std::vector<int> out;
        for (int i = 0; i < clocks; ++i)
            if (clock().beat) out.push_back(i);
        return out;
    }
    void trigger(int input) {
        f.setInput(input, 10.f);
        f.run(1);
        f.setInput(input, 0.f);
        f.run(1);
    }
};

TEST_F(UlvaneTest, ForwardRhythmAndEndOfCycleOnRepeat) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 0.375f);
    std::vector<int> beats, eocs;
    for (int i = 0; i < 24; ++i) {
        const Pulse p = clock();
        if (p.beat) beats.push_back(i);
        if (p.eoc) eocs.push_back(i);
    }
    EXPECT_EQ(beats, (std::vector<int>{0, 2, 5, 8, 10, 13, 16, 18, 21}));
    EXPECT_EQ(eocs, (std::vector<int>{8, 16}));
}

TEST_F(UlvaneTest, ReversePlaysBackwardsAndLastFiresOnStepZero) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 0.375f);
    f.setParam(U::REVERSE_PARAM, 1.f);
    ulvane().eocMode.index = 2;
    std::vector<int> beats, eocs;
    for (int i = 0; i < 16; ++i) {
        const Pulse p = clock();
        if (p.beat) beats.push_back(i);
        if (p.eoc) eocs.push_back(i);
    }
    // Steps 7, 6, ..., 0: hits on steps 5, 2 and 0.
    EXPECT_EQ(beats, (std::vector<int>{2, 5, 7, 10, 13, 15}));
    EXPECT_EQ(eocs, (std::vector<int>{7, 15}));
}

TEST_F(UlvaneTest, SwitchingDirectionReplaysTheBoundaryStep) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    for (int i = 0; i < 3; ++i) clock();  // steps 0, 1, 2
    EXPECT_EQ(ulvane().position, 3u);
    f.setParam(U::REVERSE_PARAM, 1.f);
    clock();
    EXPECT_EQ(ulvane().position, 2u) << "reverse plays step 2 again";
}

TEST_F(UlvaneTest, SyncRestartsWithoutEndOfCycle) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 1.f);
    for (int i = 0; i < 3; ++i) clock();
    trigger(U::SYNC_INPUT);
    EXPECT_EQ(ulvane().position, 0u);
    const Pulse p = clock();
    EXPECT_TRUE(p.beat);
    EXPECT_FALSE(p.eoc) << "a restart in mid-cycle is not a repeat";
    EXPECT_EQ(ulvane().position, 1u);

    // Sync and clock in the same sample: the clock plays step 0.
    clock();
    f.setInput(U::SYNC_INPUT, 10.f);
    f.setInput(U::CLOCK_INPUT, 10.f);
    f.run(1);
    EXPECT_EQ(ulvane().position, 1u);
    // The Sync button restarts the same way.
    f.setInput(U::CLOCK_INPUT, 0.f);
    f.run(1);
    f.setParam(U::SYNC_PARAM, 1.f);
    f.run(1);
    f.setParam(U::SYNC_PARAM, 0.f);
    EXPECT_EQ(ulvane().position, 0u);
}

TEST_F(UlvaneTest, RandomCvAppliesBeforeTheClockOfTheSameSample) {
    f.setParam(U::HITS_PARAM, 0.f);
    for (int round = 0; round < 8; ++round) {
        ulvane().randomizationMask = 1u << U::RANDOMIZE_INVERT;
        f.setInput(U::RANDOM_CV_INPUT, 10.f);
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        // With no hits, the beat is exactly the invert switch the randomize just set.
        EXPECT_EQ(f.output(U::BEAT_OUTPUT) > 5.f, f.param(U::INVERT_PARAM) > 0.5f);
        f.setInput(U::RANDOM_CV_INPUT, 0.f);
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(100);
    }
}

TEST_F(UlvaneTest, MaskedRandomizeTouchesOnlySelectedParameters) {
    f.setParam(U::LENGTH_PARAM, 5.f);
    f.setParam(U::HITS_PARAM, 0.25f);
    f.setParam(U::SHIFT_PARAM, 3.f);
    f.setParam(U::UNUSED_PARAM, 0.75f);
    ulvane().randomizationMask = 0;
    f.randomize();
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 5.f);
    EXPECT_EQ(f.param(U::HITS_PARAM), 0.25f);
    EXPECT_EQ(f.param(U::SHIFT_PARAM), 3.f);
    EXPECT_EQ(f.param(U::UNUSED_PARAM), 0.75f) << "the host's own randomize is replaced";

    ulvane().randomizationMask = 1u << U::RANDOMIZE_HITS;
    bool hitsChanged = false;
    for (int i = 0; i < 4; ++i) {
        f.randomize();
        hitsChanged |= f.param(U::HITS_PARAM) != 0.25f;
    }
    EXPECT_TRUE(hitsChanged);
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 5.f);
    EXPECT_EQ(f.param(U::SHIFT_PARAM), 3.f);
    EXPECT_EQ(f.param(U::UNUSED_PARAM), 0.75f);
    EXPECT_EQ(f.param(U::SYNC_PARAM), 0.f);
}

TEST_F(UlvaneTest, CvAndLengthChanges) {
    f.setParam(U::LENGTH_PARAM, 1.f);
    f.setParam(U::LENGTH_CV_PARAM, 1.f);
    f.setInput(U::LENGTH_CV_INPUT, 5.f);
    EXPECT_EQ(ulvane().getDisplayData().length, 32u);
    f.setInput(U::LENGTH_CV_INPUT, -5.f);
    f.setParam(U::LENGTH_PARAM, 32.f);
    EXPECT_EQ(ulvane().getDisplayData().length, 1u);
    f.disconnectInput(U::LENGTH_CV_INPUT);

    // Turning Length below the position restarts the cycle as a first step.
    f.setParam(U::LENGTH_PARAM, 16.f);
    ulvane().eocMode.index = 1;
    for (int i = 0; i < 10; ++i) clock();
    f.setParam(U::LENGTH_PARAM, 4.f);
    EXPECT_EQ(ulvane().getDisplayData().position, 0u) << "the display shows step 0";
    EXPECT_TRUE(clock().eoc);
    EXPECT_EQ(ulvane().position, 1u);
    f.setParam(U::REVERSE_PARAM, 1.f);
    f.setParam(U::LENGTH_PARAM, 16.f);
    for (int i = 0; i < 5; ++i) clock();
    f.setParam(U::LENGTH_PARAM, 4.f);
    ulvane().position = 9;
    EXPECT_TRUE(clock().eoc);
    EXPECT_EQ(ulvane().position, 3u) << "reverse restarts on step L - 1";
}

TEST_F(UlvaneTest, GatesOverrideTheirSwitches) {
    f.setParam(U::REVERSE_PARAM, 1.f);
    f.setParam(U::INVERT_PARAM, 0.f);
    f.setInput(U::REVERSE_CV_INPUT, 0.3f);
    f.setInput(U::INVERT_CV_INPUT, 0.f);
    f.run(1);
    EXPECT_FALSE(ulvane().playedReverse) << "a patched low gate wins over the switch";
    f.setInput(U::INVERT_CV_INPUT, 5.f);
    f.run(1);
    EXPECT_TRUE(ulvane().playedInvert);
    f.disconnectInput(U::REVERSE_CV_INPUT);
    f.run(1);
    EXPECT_TRUE(ulvane().playedReverse);
}

TEST_F(UlvaneTest, InvertWithoutHitsPlaysEveryStepAndHoldStaysHigh) {
    f.setParam(U::HITS_PARAM, 0.f);
    f.setParam(U::INVERT_PARAM, 1.f);
    f.setParam(U::LENGTH_PARAM, 5.f);
    EXPECT_EQ(beatClocks(10).size(), 10u);
    ulvane().beatMode.index = 2;
    clock();
    for (int i = 0; i < 5; ++i) {
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        EXPECT_GT(f.output(U::BEAT_OUTPUT), 5.f);
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(50);
        EXPECT_GT(f.output(U::BEAT_OUTPUT), 5.f);
    }
}

TEST_F(UlvaneTest, StateJson) {
    json_t* saved = json_loads(R"({"beat": 2, "eoc": 1})", 0, nullptr);
    ulvane().randomizationMask = 3;
    ulvane().dataFromJson(saved);
    json_decref(saved);
    EXPECT_EQ(ulvane().beatMode.index, 2);
    EXPECT_EQ(ulvane().eocMode.index, 1);
    EXPECT_EQ(ulvane().randomizationMask, 255u);

    ulvane().randomizationMask = 0x15;
    json_t* data = f.dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(data), R"({"beat":2,"eoc":1,"randomization_mask":21})")
        << "no panel, nothing loaded: no \"widget\"";
    json_decref(data);

    auto copy = f.roundTrip();
    auto& restored = copy->as<U>();
    EXPECT_EQ(restored.beatMode.index, 2);
    EXPECT_EQ(restored.eocMode.index, 1);
    EXPECT_EQ(restored.randomizationMask, 0x15u);
}

TEST_F(UlvaneTest, LoadedThemeSurvivesSavingWithoutAPanel) {
    json_t* saved = json_loads(R"({"widget": {"theme": "Light", "follow_rack": false}})", 0, nullptr);
    ulvane().dataFromJson(saved);
    json_decref(saved);
    json_t* data = f.dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(json_object_get(data, "widget")),
              R"({"follow_rack":false,"theme":"Light"})");
    json_decref(data);
    auto copy = f.roundTrip();
    json_t* again = copy->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(json_object_get(again, "widget")),
              R"({"follow_rack":false,"theme":"Light"})");
    json_decref(again);
}

TEST_F(UlvaneTest, ResetKeepsModesAndMask) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    for (int i = 0; i < 3; ++i) clock();
    ulvane().beatMode.index = 1;
    ulvane().randomizationMask = 7;
    f.reset();
    EXPECT_EQ(ulvane().position, 0u);
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 32.f);
    EXPECT_EQ(ulvane().beatMode.index, 1);
    EXPECT_EQ(ulvane().randomizationMask, 7u);
}

TEST_F(UlvaneTest, QuantitiesShowAndTakePlayedValues) {
    rack::engine::ParamQuantity* length = ulvane().paramQuantities[U::LENGTH_PARAM];
    rack::engine::ParamQuantity* hits = ulvane().paramQuantities[U::HITS_PARAM];
    rack::engine::ParamQuantity* shift = ulvane().paramQuantities[U::SHIFT_PARAM];
    f.setParam(U::LENGTH_PARAM, 16.f);
    hits->setDisplayValueString("5");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.3125f);
    EXPECT_EQ(hits->getDisplayValueString(), "5 / 16");
    hits->setDisplayValueString("50%");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.5f);
    hits->setDisplayValueString("many");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.5f);
    length->setDisplayValueString("-3");
    EXPECT_EQ(length->getDisplayValueString(), "1");
    length->setDisplayValueString("10");
    shift->setDisplayValueString("31");
    EXPECT_EQ(shift->getDisplayValueString(), "1") << "shift 31 wraps on length 10";

    // With a CV present, typing sets the knob so that the module plays the typed value.
    f.setParam(U::LENGTH_CV_PARAM, 1.f);
    f.setInput(U::LENGTH_CV_INPUT, 1.f);  // +6.2 steps
    length->setDisplayValueString("20");
    EXPECT_EQ(ulvane().readLength(), 20u);
    EXPECT_EQ(length->getDisplayValueString(), "20");
}

TEST_F(UlvaneTest, PreviewWithoutModule) {
    const U::DisplayData preview = U::getDisplayData(nullptr);
    EXPECT_EQ(preview, (U::DisplayData{32, 16, 0, 0, false, false}));
}

}  // namespace
