#include "TriggerInput.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

/** A source whose voltage the test sets. */
struct SetVoltage : VoltageSource {
    float volts = 0.f;
    float getVoltage() override { return volts; }
};

/** Feeds the voltages in turn and records which reads fired. */
std::vector<bool> feed(TriggerInput& trigger, SetVoltage& source, const std::vector<float>& volts) {
    std::vector<bool> fired;
    for (float v : volts) {
        source.volts = v;
        fired.push_back(trigger.isTriggered());
    }
    return fired;
}

}  // namespace

TEST(SimpleTrigger, RisesAbove1145mVAndRearmsBelow955mV) {
    SetVoltage source;
    SimpleTrigger trigger(source);
    EXPECT_EQ(trigger.state, SimpleTrigger::UNDECIDED);

    // Settle low, then walk around both thresholds.
    EXPECT_EQ(feed(trigger, source, {0.f, 1.14f, 1.15f, 5.f, 1.0f, 0.96f, 1.2f, 0.95f, 1.1f, 1.15f}),
              (std::vector<bool>{false, false, true, false, false, false, false, false, false, true}));
}

TEST(SimpleTrigger, ASourceAlreadyHighNeverFiresUntilItFallsAndRisesAgain) {
    SetVoltage source;
    SimpleTrigger trigger(source);
    EXPECT_EQ(feed(trigger, source, {10.f, 10.f, 10.f, 1.0f, 10.f}),
              (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(feed(trigger, source, {0.9f, 10.f}), (std::vector<bool>{false, true}));
}

TEST(SimpleTrigger, BetweenTheThresholdsTheFirstReadStaysUndecided) {
    SetVoltage source;
    SimpleTrigger trigger(source);
    EXPECT_FALSE(feed(trigger, source, {1.05f})[0]);
    EXPECT_EQ(trigger.state, SimpleTrigger::UNDECIDED);
    EXPECT_EQ(feed(trigger, source, {5.f, 0.f, 5.f}), (std::vector<bool>{false, false, true}));
}

TEST(SimpleTrigger, OnACounterFiresExactlyWhenTheCountReachesItsTarget) {
    CountTo counter(2);
    SimpleTrigger trigger(counter);
    NormalledTrigger passthrough(trigger);
    std::vector<bool> fired;
    for (int32_t count : {0, 1, 2, 1, 2, 2, 0}) {
        counter.count = count;
        fired.push_back(passthrough.isTriggered());
    }
    EXPECT_EQ(fired, (std::vector<bool>{false, false, true, false, true, false, false}));
}
