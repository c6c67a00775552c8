// The parameter quantities: engine-bound texts, notes, decibels, envelope times, forwarding.
#include <gtest/gtest.h>

#include "BrevoPatch.h"
#include "FrameworkTestSupport.h"
#include "framework/ParamQuantities.h"

using namespace vlk::brevoqz_rack::modules;
using qztest::TestQZModule;

namespace {

/** Parameter 0 bound to an engine parameter, its depths (ids 3..6) to the same one. */
struct BoundModule : TestQZModule {
    Parameter* bound = nullptr;
    Parameter* brevoDisplayParameterForParamId(int id) override { return id == 0 ? bound : nullptr; }
    Parameter* brevoDisplayParameterForModulatorParamId(int id) override {
        return id >= DEPTH_BASE && id < DEPTH_BASE + 4 ? bound : nullptr;
    }
};

class BoundQuantityTest : public ::testing::Test {
  protected:
    BoundQuantityTest() {
        value = m.configParam<BrevoParameterParamQuantity>(0, 0.f, 1.f, 0.5f, "Plain");
        depth =
            m.configParamNoRand<BrevoParameterModulationQuantity>(TestQZModule::DEPTH_BASE, -1.f, 1.f, 0.f);
        depth->sourceLabel = "Mod 1";
    }
    void bind(Parameter& p) {
        m.bound = &p;
        value->setValue(p.get_value_f01());
    }
    BrevoPatch& patch() { return m.storage->getPatch(); }

    BoundModule m;
    BrevoParameterParamQuantity* value;
    BrevoParameterModulationQuantity* depth;
};

struct TimeQuantity : CTEnvTimeParamQuantity {
    bool synced = false;
    bool isTempoSync() override { return synced; }
    std::string getCalculatedName() override { return "Attack"; }
};

template <class Q>
Q* configure(TestQZModule& m, int id, float lo, float hi, float def) {
    return m.configParam<Q>(id, lo, hi, def, "Q");
}

}  // namespace

TEST_F(BoundQuantityTest, UnboundQuantitiesFallBackToTheHost) {
    EXPECT_EQ(value->getCalculatedName(), "Brevo Parameter");
    EXPECT_EQ(value->getLabel(), "Plain");
    EXPECT_EQ(value->getDisplayValueString(), "0.5");
    EXPECT_EQ(depth->getCalculatedName(), "Mod 1 to Unkown Brevo Parameter");
    EXPECT_EQ(depth->getLabel(), "#4 SOFTWARE ERROR");
}

TEST_F(BoundQuantityTest, NamesAndEntryComeFromTheEngineParameter) {
    Parameter& cutoff = patch().scenes[0].filters[0].cutoff;
    bind(cutoff);
    EXPECT_EQ(value->getLabel(), cutoff.get_name());
    EXPECT_EQ(value->getCalculatedName(), cutoff.get_name());
    m.snapCalculatedNames();
    EXPECT_EQ(value->name, cutoff.get_name());
    EXPECT_EQ(depth->name, std::string("Mod 1 to ") + cutoff.get_name());

    // A text without a number reads as 0 Hz: the lowest cutoff.
    value->setDisplayValueString("not a value");
    EXPECT_EQ(cutoff.value.f, cutoff.min_value.f);
    EXPECT_EQ(value->getValue(), cutoff.get_value_f01());

    char main[256], alt[256];
    cutoff.get_display(main, true, 0.25f);
    cutoff.get_display_alt(alt, true, 0.25f);
    ASSERT_NE(alt[0], 0) << "the cutoff shows a note name beside its frequency";
    EXPECT_EQ(value->getDisplayValueStringForValue(0.25f), std::string(main) + " (" + alt + ")");
}

TEST_F(BoundQuantityTest, TempoSyncedParametersShowTheirOwnValueAndTheTempo) {
    Parameter& rate = patch().scenes[0].envelopes[0].attack;
    rate.temposync = true;
    bind(rate);
    m.storage->tempoSyncRatio = 1.f;
    const std::string shown = value->getDisplayValueStringForValue(0.9f);
    EXPECT_EQ(shown, value->getDisplayValueStringForValue(0.1f));
    char alt[256];
    rate.get_display_alt(alt, true, rate.get_value_f01());
    ASSERT_EQ(alt[0], 0) << "a tempo-synced rate has no alternative text";
    EXPECT_EQ(shown.substr(shown.size() - 11), " @ 120.0bpm") << shown;
    m.storage->tempoSyncRatio = 0.5f;
    EXPECT_EQ(value->getDisplayValueString().substr(shown.size() - 11), " @ 60.0bpm") << shown;
}

TEST_F(BoundQuantityTest, DepthTooltipsHaveFourLinesOrOneWhileAbbreviated) {
    bind(patch().scenes[0].filters[0].cutoff);
    depth->setValue(0.25f);
    const std::string full = depth->getDisplayValueString();
    ASSERT_EQ(std::count(full.begin(), full.end(), '\n'), 3) << full;
    EXPECT_NE(full.find(" @ 0v\n"), std::string::npos);
    EXPECT_NE(full.find(" @ 10v\n"), std::string::npos);
    EXPECT_EQ(full.substr(full.size() - 7), " @ -10v");
    depth->abbreviateDisplay = true;
    const std::string line = depth->getDisplayValueString();
    EXPECT_EQ(line, full.substr(0, full.find('\n')));
    EXPECT_EQ(depth->getLabel(), depth->getCalculatedName());

    // A text without a number is a change of 0 Hz: no depth.
    depth->setDisplayValueString("definitely not a depth");
    EXPECT_NEAR(depth->getValue(), 0.f, 1e-6f);
}

// A module whose modulation reaches float values only says so of a depth onto a choice, a switch
// or an unused slot (an integer over the whole int range, whose bounds read as float are NaN), in
// place of a range worked out from an integer's bits; a float parameter reads as before.
TEST_F(BoundQuantityTest, DepthsOntoValuesAModuleDoesNotModulateSayThat) {
    Parameter& cutoff = patch().scenes[0].filters[0].cutoff;
    bind(cutoff);
    depth->setValue(0.25f);
    const std::string onCutoff = depth->getDisplayValueString();
    depth->floatValuesOnly = true;
    EXPECT_EQ(depth->getDisplayValueString(), onCutoff);

    Parameter unused;
    unused.set_type(ctl_none);
    for (Parameter* p : {&patch().scenes[0].filters[0].type, &patch().scenes[0].mute_o1, &unused}) {
        SCOPED_TRACE(p->get_name());
        ASSERT_NE(p->valtype, valtype_float);
        bind(*p);
        depth->floatValuesOnly = true;
        EXPECT_EQ(depth->getDisplayValueString(), "cannot be modulated");
        depth->abbreviateDisplay = true;
        EXPECT_EQ(depth->getDisplayValueString(), "cannot be modulated");
        depth->abbreviateDisplay = false;
        depth->floatValuesOnly = false;
        EXPECT_NE(depth->getDisplayValueString(), "cannot be modulated");
    }
}

TEST(MidiNoteQuantity, FrequencyAndNoteNamesBothWays) {
    TestQZModule m(false);
    auto* q = configure<MidiNoteParamQuantity<69>>(m, 0, -60.f, 70.f, 0.f);
    EXPECT_EQ(q->getDisplayValueString(), "440.00 Hz (~A4)");
    q->setValue(-9.f);
    EXPECT_EQ(q->getDisplayValueString(), "261.63 Hz (~C4)");
    const struct {
        const char* text;
        float value;
    } cases[] = {{"880", 12.f},  {"a4", 0.f},  {"Bb2", -23.f}, {"G", -50.f},
                 {"C#3", -20.f}, {"0", -20.f}, {"-3", -20.f}};
    for (const auto& c : cases) {
        q->setDisplayValueString(c.text);
        EXPECT_FLOAT_EQ(q->getValue(), c.value) << c.text;
    }
    q->setDisplayValueString("10000000");  // clamped by the range
    EXPECT_EQ(q->getValue(), 70.f);
}

TEST(DecibelQuantity, CubeLawDisplayAndEntry) {
    TestQZModule m(false);
    auto* q = configure<DecibelParamQuantity>(m, 0, 0.f, 2.f, 1.f);
    const struct {
        float value;
        const char* text;
    } shown[] = {{1.f, "0 dB"}, {0.5f, "-18 dB"}, {2.f, "18 dB"}, {0.00009f, "-inf dB"}};
    for (const auto& c : shown) {
        q->setValue(c.value);
        EXPECT_EQ(q->getDisplayValueString(), c.text);
    }
    const struct {
        const char* text;
        float value;
    } typed[] = {{"-18", 0.5f}, {"x -inf", 0.f}, {"24", 1.f}, {"18", 2.f}, {"words", 1.f}};
    for (const auto& c : typed) {
        q->setValue(0.3f);
        q->setDisplayValueString(c.text);
        EXPECT_NEAR(q->getValue(), c.value, 1e-5f) << c.text;
    }
}

TEST(EnvelopeTimeQuantity, LogSecondsAndTempoSync) {
    TestQZModule m(false);
    auto* q = configure<TimeQuantity>(m, 0, 0.f, 1.f, 0.5f);
    q->setValue(1.f);
    EXPECT_EQ(q->getDisplayValueString(), "10.0000 s");
    EXPECT_EQ(q->getLabel(), "Attack");
    q->setDisplayValueString("0");
    EXPECT_EQ(q->getValue(), 0.f);
    q->setDisplayValueString("100");
    EXPECT_FLOAT_EQ(q->getValue(), 1.f);
    q->setDisplayValueString("1");
    EXPECT_NEAR(q->getValue(), 8.f / 11.321928f, 1e-6f);
    q->synced = true;
    EXPECT_FALSE(q->getDisplayValueString().empty());
    EXPECT_EQ(q->getDisplayValueString().find(" s"), std::string::npos);
}

namespace {
struct SwappingQuantity : TypeSwappingParameterQuantity {
    int currentMode = 0;
    int mode() override { return currentMode; }
};
}  // namespace

TEST(TypeSwappingQuantity, ForwardsToTheModesImplementerOnTheOwnersParameter) {
    TestQZModule m(false);
    auto* q = configure<SwappingQuantity>(m, 1, -2.f, 2.f, 0.f);
    q->addImplementer<DecibelParamQuantity>(0);
    q->currentMode = 3;
    q->setValue(1.f);
    EXPECT_EQ(q->getDisplayValueString(), "");
    EXPECT_EQ(q->getLabel(), "");
    EXPECT_EQ(q->getCalculatedName(), "");
    q->setDisplayValueString("-18");
    EXPECT_EQ(q->getValue(), 1.f);

    q->currentMode = 0;
    EXPECT_EQ(q->getDisplayValueString(), "0 dB");
    q->setDisplayValueString("-18");
    EXPECT_NEAR(m.params[1].getValue(), 0.5f, 1e-5f);
    EXPECT_EQ(q->getLabel(), "#2");  // the implementer is unnamed
}

TEST(ModulateFromToQuantity, NamedAfterSourceAndTarget) {
    TestQZModule m(false);
    m.configParam(2, 0.f, 1.f, 0.f, "Attack");
    auto* q = configure<ModulateFromToParamQuantity>(m, 3, -1.f, 1.f, 0.f);
    q->fromIndex = 0;
    q->toParamId = 2;
    EXPECT_EQ(q->getCalculatedName(), "Mod 1 to Attack");
    EXPECT_EQ(q->getLabel(), "Mod 1 to Attack");
}
