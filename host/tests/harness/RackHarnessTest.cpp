// The harness every module runs on: port events, rates through the engine, neighbours in a row,
// cables with the engine's one-step delay, and the context it puts in force.
#include <gtest/gtest.h>

#include <zazivi/RackHarness.hpp>

#include "Probe.hpp"

using rack::engine::Port;
using zazivi::RackHarness;
using zazivi::testing::Probe;
using zazivi::testing::sameEvent;

namespace {

Probe& addProbe(RackHarness& h, int slot = RackHarness::kUnplaced) {
    return dynamic_cast<Probe&>(h.add(std::make_unique<Probe>(), slot));
}

}  // namespace

TEST(RackHarness, FedPortsAndHeldOutputsReachTheModuleAsPortEvents) {
    RackHarness h;
    Probe& p = addProbe(h);
    ASSERT_TRUE(h.feedInput(p, 1, 2));
    ASSERT_EQ(p.portEvents.size(), 1u);
    EXPECT_TRUE(sameEvent(p.portEvents[0], true, Port::INPUT, 1));
    EXPECT_EQ(p.inputs[1].getChannels(), 2);
    ASSERT_TRUE(h.feedInput(p, 1, 4));
    EXPECT_EQ(p.portEvents.size(), 1u) << "a new channel count is no new connection";
    ASSERT_TRUE(h.unfeedInput(p, 1));
    ASSERT_EQ(p.portEvents.size(), 2u);
    EXPECT_TRUE(sameEvent(p.portEvents[1], false, Port::INPUT, 1));
    EXPECT_FALSE(p.inputs[1].isConnected());

    ASSERT_TRUE(h.holdOutput(p, 0));
    ASSERT_TRUE(h.releaseOutput(p, 0));
    ASSERT_EQ(p.portEvents.size(), 4u);
    EXPECT_TRUE(sameEvent(p.portEvents[2], true, Port::OUTPUT, 0));
    EXPECT_TRUE(sameEvent(p.portEvents[3], false, Port::OUTPUT, 0));

    EXPECT_FALSE(h.feedInput(p, 2)) << "no such input";
    EXPECT_FALSE(h.holdOutput(p, -1)) << "no such output";
    Probe stranger;
    EXPECT_FALSE(h.feedInput(stranger, 0)) << "not a module of this harness";
}

TEST(RackHarness, CablesCarryEveryChannelOneStepLaterWhateverTheOrder) {
    RackHarness h;
    // The reader is processed before the writer: the delay is the cable's, not the order's.
    Probe& reader = addProbe(h);
    Probe& writer = addProbe(h);
    rack::engine::Cable* cable = h.connect(writer, 0, reader, 0);
    ASSERT_NE(cable, nullptr);
    ASSERT_EQ(writer.portEvents.size(), 1u);
    EXPECT_TRUE(sameEvent(writer.portEvents[0], true, Port::OUTPUT, 0));
    ASSERT_EQ(reader.portEvents.size(), 1u);
    EXPECT_TRUE(sameEvent(reader.portEvents[0], true, Port::INPUT, 0));
    h.holdOutput(reader, 1);

    for (int64_t frame = 0; frame < 4; ++frame) {
        h.step();
        EXPECT_FLOAT_EQ(writer.outputs[0].getVoltage(0), float(frame + 1));
        // The reader's output copies what reached its input: the writer's value of the step before.
        EXPECT_FLOAT_EQ(reader.outputs[1].getVoltage(0), float(frame)) << "step " << frame;
        if (frame > 0) {
            EXPECT_FLOAT_EQ(reader.outputs[1].getVoltage(2), float(frame) + 200.f);
        }
    }
    EXPECT_EQ(reader.inputs[0].getChannels(), 3);
    EXPECT_EQ(h.frame(), 4);

    EXPECT_FALSE(h.feedInput(reader, 0)) << "a cabled input is not fed by hand";
    EXPECT_EQ(h.connect(writer, 1, reader, 0), nullptr) << "an input takes one cable";
    h.feedInput(writer, 0);
    EXPECT_EQ(h.connect(reader, 0, writer, 0), nullptr) << "a fed input takes no cable";

    h.disconnect(cable);
    EXPECT_TRUE(sameEvent(reader.portEvents.back(), false, Port::INPUT, 0));
    EXPECT_TRUE(sameEvent(writer.portEvents.back(), false, Port::OUTPUT, 0));
    EXPECT_TRUE(h.cables().empty());
}

TEST(RackHarness, AHeldOutputStaysPatchedWhenItsCableGoes) {
    RackHarness h;
    Probe& a = addProbe(h);
    Probe& b = addProbe(h);
    h.holdOutput(a, 0);
    h.disconnect(h.connect(a, 0, b, 0));
    EXPECT_TRUE(a.outputs[0].isConnected());
    EXPECT_TRUE(a.portEvents.back().connecting);
}

TEST(RackHarness, RemovingAModuleTakesItsCablesAndNeighboursAlong) {
    RackHarness h;
    Probe& a = addProbe(h, 0);
    Probe& b = addProbe(h, 1);
    h.connect(b, 0, a, 0);
    h.remove(b);
    EXPECT_FALSE(a.inputs[0].isConnected());
    EXPECT_TRUE(sameEvent(a.portEvents.back(), false, Port::INPUT, 0));
    EXPECT_EQ(a.rightExpander.module, nullptr);
    EXPECT_EQ(a.rightExpander.moduleId, -1);
    EXPECT_TRUE(h.cables().empty());
    EXPECT_EQ(h.modules(), std::vector<rack::engine::Module*>{&a});
    EXPECT_EQ(h.engine().getNumModules(), 1u);
}

TEST(RackHarness, ModulesInNeighbouringSlotsAreEachOthersExpanders) {
    RackHarness h;
    Probe& a = addProbe(h, 0);
    Probe& b = addProbe(h, 1);
    Probe& c = addProbe(h, 2);
    EXPECT_EQ(a.leftExpander.module, nullptr);
    EXPECT_EQ(a.rightExpander.module, &b);
    EXPECT_EQ(b.leftExpander.module, &a);
    EXPECT_EQ(b.rightExpander.module, &c);
    EXPECT_EQ(c.leftExpander.module, &b);
    EXPECT_EQ(b.rightExpander.moduleId, c.id) << "the ids a patch saves";
    EXPECT_EQ(a.expanderEvents, std::vector<uint8_t>{1});
    EXPECT_EQ(h.nextFreeSlot(), 3);

    // A gap parts two modules; both hear of it.
    c.expanderEvents.clear();
    b.expanderEvents.clear();
    ASSERT_TRUE(h.place(c, 4));
    EXPECT_EQ(b.rightExpander.module, nullptr);
    EXPECT_EQ(c.leftExpander.module, nullptr);
    EXPECT_EQ(b.expanderEvents, std::vector<uint8_t>{1});
    EXPECT_EQ(c.expanderEvents, std::vector<uint8_t>{0});

    EXPECT_FALSE(h.place(c, 0)) << "a taken slot";
    EXPECT_THROW(h.add(std::make_unique<Probe>(), 1), std::invalid_argument);
    EXPECT_EQ(h.modules().size(), 3u);
    ASSERT_TRUE(h.place(a, 3));  // now c's left neighbour, b alone at 1
    EXPECT_EQ(c.leftExpander.module, &a);
    EXPECT_EQ(a.rightExpander.module, &c);
    EXPECT_EQ(a.leftExpander.module, nullptr);
    EXPECT_EQ(b.leftExpander.module, nullptr);
    EXPECT_EQ(h.slotOf(a), 3);

    ASSERT_TRUE(h.place(a, RackHarness::kUnplaced));
    EXPECT_EQ(c.leftExpander.module, nullptr);
    ASSERT_TRUE(h.place(a, 0));
    ASSERT_TRUE(h.place(c, -1));
    EXPECT_EQ(a.leftExpander.module, &c) << "slots left of 0 are slots too";
    EXPECT_EQ(a.rightExpander.module, &b);
}

TEST(RackHarness, UnplacedModulesKeepTheNeighboursTheirIdsName) {
    RackHarness h;
    Probe& a = addProbe(h);
    auto second = std::make_unique<Probe>();
    second->id = 70;
    second->leftExpander.moduleId = a.id;
    Probe& b = dynamic_cast<Probe&>(h.add(std::move(second)));
    EXPECT_EQ(b.leftExpander.module, &a);
}

TEST(RackHarness, AStateLoadedIntoTheRowKeepsTheNeighboursOfTheSlot) {
    RackHarness h;
    Probe& a = addProbe(h, 0);
    Probe& b = addProbe(h, 1);
    Probe& stray = addProbe(h);
    json_t* state = json_pack("{s:[{s:i, s:f}], s:I}", "params", "id", 0, "value", 3.0, "rightModuleId",
                              json_int_t(stray.id));
    h.loadState(a, state);
    json_decref(state);
    EXPECT_FLOAT_EQ(a.params[0].getValue(), 3.f);
    EXPECT_EQ(a.rightExpander.module, &b);
    EXPECT_EQ(a.rightExpander.moduleId, b.id);
}

TEST(RackHarness, ARateChangeReachesTheEngineAndEveryModule) {
    RackHarness h(44100.f);
    Probe& a = addProbe(h);
    Probe& b = addProbe(h);
    EXPECT_EQ(a.rateEvents, std::vector<float>{44100.f}) << "a new module hears the engine's rate";
    h.setSampleRate(96000.f);
    EXPECT_EQ(a.rateEvents.back(), 96000.f);
    EXPECT_EQ(b.rateEvents.back(), 96000.f);
    EXPECT_EQ(APP->engine->getSampleRate(), 96000.f);
    h.step();
    EXPECT_EQ(a.processRate, 96000.f);
    EXPECT_EQ(a.engineRateInProcess, 96000.f);
}

TEST(RackHarness, EachHarnessRunsInItsOwnContextAndScopesMayEndInAnyOrder) {
    rack::Context* before = rack::contextGet();
    auto older = std::make_unique<RackHarness>(44100.f);
    Probe& a = addProbe(*older);
    EXPECT_EQ(APP->engine, &older->engine());
    auto younger = std::make_unique<RackHarness>(96000.f);
    Probe& b = addProbe(*younger);
    EXPECT_EQ(APP->engine, &younger->engine()) << "the youngest harness is the host's";

    older->step();
    EXPECT_EQ(a.engineInProcess, &older->engine()) << "a step puts its own harness in force";
    EXPECT_EQ(a.engineRateInProcess, 44100.f);
    EXPECT_EQ(APP->engine, &younger->engine()) << "and gives it back";
    younger->step();
    EXPECT_EQ(b.engineInProcess, &younger->engine());

    older.reset();
    EXPECT_EQ(APP->engine, &younger->engine());
    younger.reset();
    EXPECT_EQ(rack::contextGet(), before) << "the context from before both comes back";
}

TEST(RackHarness, AModuleThatThrowsInItsConstructorLeavesNothingBehind) {
    struct Throws : rack::engine::Module {
        Throws() { throw std::runtime_error("no table"); }
    };
    struct ThrowsWidget : rack::app::ModuleWidget {
        explicit ThrowsWidget(Throws*) {}
    };
    std::unique_ptr<rack::plugin::Model> model(rack::createModel<Throws, ThrowsWidget>("Throws"));
    RackHarness h;
    EXPECT_THROW(h.create(*model), std::runtime_error);
    EXPECT_TRUE(h.modules().empty());
}
