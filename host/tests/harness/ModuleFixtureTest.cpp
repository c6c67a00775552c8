// The fixtures plug-in tests use: a lone module and a rack of them, both on the engine's path.
#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/RackFixture.hpp>

#include "Probe.hpp"

using rack::engine::Port;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;
using zazivi::testing::Probe;
using zazivi::testing::ProbeWidget;
using zazivi::testing::RackFixture;
using zazivi::testing::sameEvent;

namespace {

rack::plugin::Model* probeModel() {
    static std::unique_ptr<rack::plugin::Model> model(rack::createModel<Probe, ProbeWidget>("Probe"));
    return model.get();
}

enum { GAIN_PARAM };
enum { GAIN_IN };
enum { GAIN_OUT };

}  // namespace

TEST(ModuleFixture, ConnectingAndDisconnectingAreHeardAsPortEvents) {
    ModuleFixture f(probeModel());
    Probe& p = f.as<Probe>();
    ASSERT_EQ(p.portEvents.size(), 2u) << "a lone module's outputs count as patched";
    EXPECT_TRUE(sameEvent(p.portEvents[0], true, Port::OUTPUT, 0));
    EXPECT_TRUE(sameEvent(p.portEvents[1], true, Port::OUTPUT, 1));

    f.setInputs(0, {1.f, 2.f});
    f.setInput(0, 3.f, 3);
    f.disconnectInput(0);
    f.disconnectOutput(1);
    f.connectOutput(1);
    ASSERT_EQ(p.portEvents.size(), 6u);
    EXPECT_TRUE(sameEvent(p.portEvents[2], true, Port::INPUT, 0));
    EXPECT_TRUE(sameEvent(p.portEvents[3], false, Port::INPUT, 0));
    EXPECT_TRUE(sameEvent(p.portEvents[4], false, Port::OUTPUT, 1));
    EXPECT_TRUE(sameEvent(p.portEvents[5], true, Port::OUTPUT, 1));
}

TEST(ModuleFixture, AVoltageGivenByTheTestReachesTheNextStep) {
    ModuleFixture f(probeModel());
    f.setInputs(0, {1.f, -2.f, 3.f});
    f.setParam(0, 0.5f);
    f.run();
    EXPECT_EQ(f.outputChannels(1), 3);
    EXPECT_FLOAT_EQ(f.output(1, 1), -1.5f);
    f.setInput(0, 4.f);
    f.run();
    EXPECT_EQ(f.outputChannels(1), 1);
    EXPECT_FLOAT_EQ(f.output(1), 4.5f);
    EXPECT_FLOAT_EQ(f.module().inputs[0].getVoltage(1), 0.f) << "channels that went away read 0 V";
    EXPECT_EQ(f.frame(), 2);
}

TEST(ModuleFixture, TheRateIsTheEnginesForModuleAndHostAlike) {
    ModuleFixture f(probeModel(), 44100.f);
    Probe& p = f.as<Probe>();
    EXPECT_EQ(APP->engine->getSampleRate(), 44100.f);
    f.setSampleRate(96000.f);
    EXPECT_EQ(f.sampleRate(), 96000.f);
    EXPECT_EQ(p.rateEvents.back(), 96000.f);
    EXPECT_EQ(APP->engine->getSampleRate(), 96000.f) << "a module reading the engine sees the new rate";
    f.run();
    EXPECT_EQ(p.processRate, 96000.f);
    EXPECT_EQ(p.engineRateInProcess, 96000.f);
}

TEST(ModuleFixture, TwoFixturesAliveAtOnceRunOnTheirOwnEngines) {
    ModuleFixture first(probeModel(), 44100.f);
    auto second = std::make_unique<ModuleFixture>(probeModel(), 96000.f);
    first.run();
    EXPECT_EQ(first.as<Probe>().engineRateInProcess, 44100.f);
    second->run();
    EXPECT_EQ(second->as<Probe>().engineRateInProcess, 96000.f);
    auto copy = first.roundTrip();
    EXPECT_EQ(copy->sampleRate(), 44100.f);
    second.reset();
    first.run();
    EXPECT_EQ(first.as<Probe>().engineInProcess, &first.harness().engine());
}

TEST(ModuleFixture, StateLoadsThroughTheEngine) {
    ModuleFixture f(probeModel());
    json_t* state = json_loads(R"({"params": [{"id": 0, "value": 2.5}], "leftModuleId": 9})", 0, nullptr);
    f.fromJson(state);
    json_decref(state);
    EXPECT_FLOAT_EQ(f.param(0), 2.5f);
    EXPECT_EQ(f.module().leftExpander.moduleId, 9);
    EXPECT_EQ(f.module().leftExpander.module, nullptr) << "no module 9 on this engine";
}

TEST(RackFixture, ModulesInARowAreNeighboursAndCablesCarryValuesOneStepLater) {
    PluginFixture plugin(&init, "ZaziviTest");
    RackFixture rack(44100.f);
    ModuleFixture& source = rack.add(probeModel());
    ModuleFixture& gain = rack.add(plugin.model("Gain"));
    ModuleFixture& last = rack.add(probeModel());
    EXPECT_EQ(rack.slotOf(gain), 1);
    EXPECT_EQ(source.module().rightExpander.module, &gain.module());
    EXPECT_EQ(gain.module().rightExpander.module, &last.module());
    EXPECT_TRUE(last.as<Probe>().portEvents.empty()) << "outputs in a rack start unpatched";

    gain.setParam(GAIN_PARAM, 2.f);
    rack.connect(source, 0, gain, GAIN_IN);
    rack.connect(gain, GAIN_OUT, last, 0);
    last.connectOutput(1);
    rack.run(3);
    // Frame 0 writes 1; two cables later, at frame 2, it reaches the last module doubled.
    EXPECT_FLOAT_EQ(gain.output(GAIN_OUT), 4.f);
    EXPECT_FLOAT_EQ(last.output(1), 2.f);
    EXPECT_EQ(last.outputChannels(1), 3);
    EXPECT_FLOAT_EQ(last.output(1, 2), 2.f * 201.f);

    rack.move(last, 5);
    EXPECT_EQ(gain.module().rightExpander.module, nullptr);
    EXPECT_EQ(last.as<Probe>().expanderEvents.back(), 0);
    rack.setSampleRate(48000.f);
    EXPECT_EQ(source.as<Probe>().rateEvents.back(), 48000.f);
    EXPECT_EQ(last.sampleRate(), 48000.f);

    rack.remove(gain);
    EXPECT_FALSE(last.module().inputs[0].isConnected());
    EXPECT_EQ(source.module().rightExpander.module, nullptr);
    rack.run();
    EXPECT_EQ(rack.frame(), 4);
}

TEST(RackFixture, PlacingMovingAndRemovingTellOnlyTheDirectNeighbours) {
    RackFixture rack;
    ModuleFixture& a = rack.add(probeModel());
    ModuleFixture& b = rack.add(probeModel());
    ModuleFixture& c = rack.add(probeModel());
    EXPECT_EQ(c.module().leftExpander.module, &b.module());
    b.as<Probe>().expanderEvents.clear();
    c.as<Probe>().expanderEvents.clear();

    // A module two places away hears nothing: whatever it found through its neighbour is its own
    // to check again.
    rack.remove(a);
    EXPECT_EQ(b.as<Probe>().expanderEvents, std::vector<uint8_t>{0});
    EXPECT_TRUE(c.as<Probe>().expanderEvents.empty());
    EXPECT_EQ(b.module().leftExpander.module, nullptr);

    ModuleFixture& d = rack.add(probeModel(), 0);  // the freed slot, beside b again
    EXPECT_EQ(rack.slotOf(d), 0);
    EXPECT_EQ(b.module().leftExpander.module, &d.module());
    rack.move(c, 4);
    EXPECT_EQ(b.module().rightExpander.module, nullptr);
    EXPECT_EQ(c.module().leftExpander.module, nullptr);
    rack.move(c, 2);
    EXPECT_EQ(c.module().leftExpander.module, &b.module());
}
