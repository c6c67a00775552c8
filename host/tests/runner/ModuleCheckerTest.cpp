#include "ModuleChecker.hpp"

#include "AllocationCounter.hpp"
#include "CheckWaivers.hpp"
#include "TestModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace zazivi::runner {
namespace {

using rack::engine::Module;

struct Follower : Module {
    Follower() { config(1, 2, 1, 0); }
    void process(const ProcessArgs&) override {
        outputs[0].setChannels(inputs[0].getChannels());
        for (int c = 0; c < 4; ++c)
            outputs[0].setVoltage(inputs[0].getPolyVoltage(c) * params[0].getValue(), c);
    }
};

struct Loud : Follower {
    void process(const ProcessArgs&) override { outputs[0].setVoltage(15.f); }
};

// NaN once its input passes 5 V: the 0 V and unpatched runs pass, the +10 V run does not.
struct Unstable : Follower {
    void process(const ProcessArgs&) override {
        float in = inputs[0].getVoltage();
        outputs[0].setVoltage(in > 5.f ? std::log(5.f - in) : 0.f);
    }
};

struct Allocating : Follower {
    int64_t frames = 0;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        if (++frames > 48000) scratch.push_back(1.f);  // grows on the audio thread
    }
    std::vector<float> scratch;
};

struct BrokenByReset : Follower {
    bool broken = false;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        if (broken) outputs[0].setVoltage(NAN);
    }
    void onReset() override { broken = true; }
};

struct Forgetful : Follower {
    int count = 0;
    void process(const ProcessArgs& args) override {
        Follower::process(args);
        ++count;
    }
    json_t* dataToJson() override {
        json_t* j = json_object();
        json_object_set_new(j, "count", json_integer(count));
        return j;
    }
    // Forgets to read "count" back.
};

// Writes a record of its run that it never reads back, in a fixed shape.
struct ForgetfulCount : Forgetful {
    json_t* dataToJson() override {
        json_t* j = Forgetful::dataToJson();
        json_t* inner = json_object();
        json_object_set_new(inner, "count", json_array());
        json_array_append_new(json_object_get(inner, "count"), json_integer(count));
        json_object_set_new(j, "nested", inner);
        return j;
    }
};

// The same record, whose shape changes with the run: only while something was counted.
struct ForgetfulCountShape : Forgetful {
    json_t* dataToJson() override {
        json_t* j = Forgetful::dataToJson();
        if (count == 0) json_object_set_new(j, "count", json_string("none"));
        return j;
    }
};

struct Throwing : Follower {
    Throwing() { throw std::runtime_error("no memory for the delay line"); }
};

class ModuleCheckerTest : public ::testing::Test {
  protected:
    ModuleCheckerTest() { plugin.slug = "Test"; }
    CheckResult check(rack::plugin::Model& m) { return ModuleChecker(CheckOptions{0.25, 1}).check(m); }
    static bool mentions(const CheckResult& r, const std::string& text) {
        for (const auto& f : r.failures)
            if (f.find(text) != std::string::npos) return true;
        return false;
    }
    rack::plugin::Plugin plugin;
};

TEST_F(ModuleCheckerTest, AWellBehavedModulePasses) {
    testing::TestModel<Follower> model(plugin, "Follower");
    CheckResult r = check(model);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_EQ(r.name, "Test/Follower");
}

TEST_F(ModuleCheckerTest, EachFaultIsNamed) {
    testing::TestModel<Loud> loud(plugin, "Loud");
    testing::TestModel<BrokenByReset> reset(plugin, "BrokenByReset");
    testing::TestModel<Forgetful> forgetful(plugin, "Forgetful");
    testing::TestModel<Throwing> throwing(plugin, "Throwing");
    testing::TestModel<Unstable> unstable(plugin, "Unstable");

    CheckResult r = check(loud);
    EXPECT_TRUE(mentions(r, "output 0 reached 15 V at 0.0000 s with unpatched inputs")) << r.failures.at(0);

    r = check(unstable);
    EXPECT_EQ(r.failures.at(0), "output 0 went non-finite at 0.0000 s with every input at +10 V");

    r = check(reset);
    EXPECT_TRUE(mentions(r, "went non-finite")) << r.failures.at(0);
    EXPECT_TRUE(mentions(r, "after onReset"));

    r = check(forgetful);
    EXPECT_TRUE(mentions(r, "differs at .data.count")) << r.failures.at(0);

    r = check(throwing);
    EXPECT_TRUE(mentions(r, "creating and destroying at 44100 Hz threw: no memory for the delay line"))
        << r.failures.at(0);
}

TEST_F(ModuleCheckerTest, AWaivedStateMemberIsComparedByShapeOnly) {
    plugin.slug = "ZaziviTest";
    testing::TestModel<ForgetfulCount> waived(plugin, "ForgetfulCount");
    testing::TestModel<ForgetfulCountShape> reshaped(plugin, "ForgetfulCountShape");
    testing::TestModel<Forgetful> plain(plugin, "Forgetful");

    CheckResult r = check(waived);
    EXPECT_TRUE(r.passed()) << (r.failures.empty() ? "" : r.failures[0]);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.back().find("never read back"), std::string::npos);

    r = check(reshaped);
    EXPECT_TRUE(mentions(r, "differs at .data.count (changed kind after restoring)"))
        << (r.failures.empty() ? "passed" : r.failures[0]);

    r = check(plain);  // the pattern is a prefix of the slug, not of this one
    EXPECT_TRUE(mentions(r, "differs at .data.count"));
}

TEST(CheckWaivers, APatternEndingInAStarNamesModelsByPrefix) {
    EXPECT_TRUE(waiverNamesModel("BrevoQZFX*", "BrevoQZFXChorus"));
    EXPECT_TRUE(waiverNamesModel("BrevoQZFX*", "BrevoQZFX"));
    EXPECT_FALSE(waiverNamesModel("BrevoQZFX*", "BrevoQZOSCClassic"));
    EXPECT_TRUE(waiverNamesModel("Gain", "Gain"));
    EXPECT_FALSE(waiverNamesModel("Gain", "Gains"));
    EXPECT_TRUE(waiverNamesModel(nullptr, "Anything"));
}

TEST_F(ModuleCheckerTest, CountsAllocationsOnTheAudioThreadAfterTheFirstSecond) {
    ASSERT_TRUE(AllocationCounter::installed()) << "the test links the allocation hooks";
    testing::TestModel<Allocating> model(plugin, "Allocating");
    CheckResult r = ModuleChecker(CheckOptions{1.0, 1}).check(model);
    EXPECT_TRUE(mentions(r, "process allocated on the heap"))
        << (r.failures.empty() ? "passed" : r.failures[0]);
}

TEST(AllocationCounter, CountsOnlyTheCountingThread) {
    ASSERT_TRUE(AllocationCounter::installed());
    AllocationCounter::reset();
    std::vector<int>* v = nullptr;
    {
        AllocationCounter::Scope scope;
        v = new std::vector<int>(10);
    }
    delete new int(3);                          // not counted: counting is off
    EXPECT_EQ(AllocationCounter::count(), 2u);  // the vector and its buffer
    delete v;
}

}  // namespace
}  // namespace zazivi::runner
