// The four-lane wave digital filter elements: leaves, inverter and adaptors, alone and in small
// circuits whose voltages are known.
#include <gtest/gtest.h>

#include "dsp/effects/kest/WDFAdaptors.h"
#include "dsp/effects/kest/WDFLeaves.h"

namespace {

using namespace kestdsp::WDF_SSE;
using zazivi::simd::lane;

Lanes lanes(float a, float b, float c, float d) {
    return _mm_setr_ps(a, b, c, d);
}

void expectLanes(Lanes v, float a, float b, float c, float d, float tolerance = 0.f) {
    const float want[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        if (tolerance == 0.f)
            EXPECT_EQ(lane(v, i), want[i]) << "lane " << i;
        else
            EXPECT_NEAR(lane(v, i), want[i], tolerance) << "lane " << i;
    }
}

TEST(WDFLeaves, ReflectAsTheirElements) {
    Resistor r(470.f);
    r.incident(lanes(1, -2, 3, 1e6f));
    expectLanes(r.reflected(), 0, 0, 0, 0);
    expectLanes(r.R, 470, 470, 470, 470);
    expectLanes(r.G, 1 / 470.f, 1 / 470.f, 1 / 470.f, 1 / 470.f, 1e-7f);

    ResistiveCurrentSource source(1000.f);
    source.Is = lanes(1e-3f, -2e-3f, 0, 0.5f);
    expectLanes(source.reflected(), 2 * 1000 * 1e-3f, 2 * 1000 * -2e-3f, 0, 2 * 1000 * 0.5f);

    ResistiveVoltageSource voltage;
    expectLanes(voltage.R, 1e-9f, 1e-9f, 1e-9f, 1e-9f);
    EXPECT_STREQ(ResistiveCurrentSource().type, "Resistive Current");
    EXPECT_EQ(lane(ResistiveCurrentSource().R, 0), 1e9f);
}

TEST(WDFLeaves, CapacitorReflectsItsLastIncidentWave) {
    Capacitor bilinear(1e-6f, 48000.f, 1.f);
    expectLanes(bilinear.reflected(), 0, 0, 0, 0);
    bilinear.incident(lanes(0.5f, -1, 2, 0));
    expectLanes(bilinear.reflected(), 0.5f, -1, 2, 0);
    EXPECT_NEAR(lane(bilinear.R, 0), 1 / (2 * 1e-6 * 48000), 1e-4 / (2 * 1e-6 * 48000));

    // alpha 0.4: 0.7 of the incident wave now, plus 0.3 of the last reflected wave next time
    Capacitor damped(1e-6f, 48000.f, 0.4f);
    damped.incident(lanes(1, 1, 1, 1));
    const float first = lane(damped.reflected(), 0);
    EXPECT_FLOAT_EQ(first, 0.7f);
    damped.incident(lanes(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(lane(damped.reflected(), 0), 0.3f * first);
}

TEST(WDFAdaptors, EqualPortsSplitTheirCoefficientsEvenly) {
    WDFParallelT<Resistor, Resistor> parallel;
    parallel.port1 = std::make_unique<Resistor>(100.f);
    parallel.port2 = std::make_unique<Resistor>(100.f);
    parallel.connect();
    expectLanes(parallel.port1Reflect, 0.5f, 0.5f, 0.5f, 0.5f, 1e-4f);
    expectLanes(parallel.port2Reflect, 0.5f, 0.5f, 0.5f, 0.5f, 1e-4f);
    expectLanes(parallel.R, 50, 50, 50, 50, 50e-4f);
    EXPECT_EQ(parallel.port1->next, &parallel);

    WDFSeriesT<Resistor, Resistor> series;
    series.port1 = std::make_unique<Resistor>(100.f);
    series.port2 = std::make_unique<Resistor>(100.f);
    series.connect();
    expectLanes(series.port1Reflect, 0.5f, 0.5f, 0.5f, 0.5f, 1e-4f);
    expectLanes(series.R, 200, 200, 200, 200);
}

TEST(WDFAdaptors, InverterNegatesBothWays) {
    PolarityInverterT<ResistiveVoltageSource> inverter;  // builds its source
    ASSERT_NE(inverter.port1, nullptr);
    inverter.port1->Vs = lanes(1, -2, 0.5f, 0);
    inverter.connect();
    expectLanes(inverter.reflected(), -1, 2, -0.5f, 0);
    inverter.incident(lanes(3, 4, -5, 0));
    expectLanes(inverter.port1->a, -3, -4, 5, 0);
}

// A source of 1 V behind 1 ohm across a 3 ohm load: the load sees 0.75 V, in both adaptor kinds.
TEST(WDFAdaptors, DividerCircuitsGiveTheLoadVoltage) {
    WDFParallelT<ResistiveVoltageSource, Resistor> parallel;
    parallel.port1->value = lanes(1, 1, 1, 1);
    parallel.port1->calcImpedance();
    parallel.port1->Vs = lanes(1, 2, -1, 0);
    parallel.port2 = std::make_unique<Resistor>(3.f);
    parallel.connect();
    parallel.incident(parallel.reflected());  // an open circuit at the root reflects what it receives
    expectLanes(parallel.port2->voltage(), 0.75f, 1.5f, -0.75f, 0, 1e-3f);
    expectLanes(parallel.port1->voltage(), 0.75f, 1.5f, -0.75f, 0, 1e-3f);

    WDFSeriesT<ResistiveVoltageSource, Resistor> series;
    series.port1->value = lanes(1, 1, 1, 1);
    series.port1->calcImpedance();
    series.port1->Vs = lanes(1, 2, -1, 0);
    series.port2 = std::make_unique<Resistor>(3.f);
    series.connect();
    series.incident(_mm_sub_ps(_mm_setzero_ps(), series.reflected()));  // a short circuit negates it
    expectLanes(series.port2->voltage(), -0.75f, -1.5f, 0.75f, 0, 1e-3f);
    expectLanes(series.port1->voltage(), 0.75f, 1.5f, -0.75f, 0, 1e-3f);
}

TEST(WDFAdaptors, ImpedanceChangesPropagateToTheTop) {
    WDFSeriesT<Resistor, WDFParallelT<Resistor, Resistor>> top;
    top.port1 = std::make_unique<Resistor>(10.f);
    top.port2->port1 = std::make_unique<Resistor>(20.f);
    top.port2->port2 = std::make_unique<Resistor>(20.f);
    top.port2->connect();
    top.connect();
    EXPECT_NEAR(lane(top.R, 0), 20.f, 2e-3f);

    top.port2->port1->value = _mm_set1_ps(60.f);
    top.port2->port1->propagateImpedance();
    EXPECT_NEAR(lane(top.R, 2), 10.f + 15.f, 2e-3f);
}

int destroyed = 0;
struct CountedLeaf final : WDFNode {
    CountedLeaf() : WDFNode("Counted") {}
    ~CountedLeaf() override { ++destroyed; }
    void calcImpedance() override {}
    void incident(Lanes x) override { a = x; }
    Lanes reflected() override { return b; }
};

TEST(WDFAdaptors, DefaultConstructionBuildsAndDestructionFreesEveryNodeOnce) {
    destroyed = 0;
    {
        WDFSeriesT<CountedLeaf, WDFParallelT<CountedLeaf, CountedLeaf>> tree;
        ASSERT_NE(tree.port1, nullptr);
        ASSERT_NE(tree.port2->port2, nullptr);
        WDFParallelT<Resistor, CountedLeaf> partial;  // a resistor needs a value: left empty
        EXPECT_EQ(partial.port1, nullptr);
        EXPECT_NE(partial.port2, nullptr);
        detail::default_construct(partial.port2);  // replaces the leaf, destroying the old one
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 5);
}

}  // namespace
