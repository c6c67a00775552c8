#include <gtest/gtest.h>

#include <rack.hpp>

using rack::dsp::SchmittTrigger;

TEST(SchmittTrigger, SettlesFromUnknownWithoutAnEdge) {
    SchmittTrigger t;
    EXPECT_EQ(t.getState(), SchmittTrigger::UNKNOWN);
    EXPECT_FALSE(t.process(10.f, 0.45f, 0.55f));
    EXPECT_TRUE(t.isHigh());
    EXPECT_FALSE(t.process(10.f, 0.45f, 0.55f));
}

TEST(SchmittTrigger, FollowsHysteresis) {
    struct Step {
        float in;
        bool edge;
        SchmittTrigger::State state;
    };
    SchmittTrigger t;
    const Step steps[] = {
        {0.5f, false, SchmittTrigger::UNKNOWN},  // between thresholds: still undecided
        {0.f, false, SchmittTrigger::LOW},      {0.54f, false, SchmittTrigger::LOW},
        {0.55f, true, SchmittTrigger::HIGH},    {0.5f, false, SchmittTrigger::HIGH},
        {0.46f, false, SchmittTrigger::HIGH},   {0.45f, false, SchmittTrigger::LOW},
        {1.f, true, SchmittTrigger::HIGH},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(t.process(s.in, 0.45f, 0.55f), s.edge) << s.in;
        EXPECT_EQ(t.getState(), s.state) << s.in;
    }
    t.reset();
    EXPECT_FALSE(t.process(1.f, 0.45f, 0.55f)) << "reset returns to undecided";
}

TEST(DigitalHelpers, BooleanTriggerPulseAndDivider) {
    rack::dsp::BooleanTrigger b;
    EXPECT_FALSE(b.process(true)) << "starts high";
    EXPECT_FALSE(b.process(false));
    EXPECT_TRUE(b.process(true));

    rack::dsp::PulseGenerator p;
    p.trigger(1e-3f);
    int high = 0;
    while (p.process(1.f / 48000.f)) high++;
    EXPECT_NEAR(high, 48, 1);

    rack::dsp::ClockDivider d;
    d.setDivision(4);
    int fired = 0;
    for (int i = 0; i < 16; i++) fired += d.process();
    EXPECT_EQ(fired, 4);

    rack::dsp::SlewLimiter s;
    s.setRiseFall(10.f, 5.f);
    EXPECT_FLOAT_EQ(s.process(0.1f, 100.f), 1.f);
    EXPECT_FLOAT_EQ(s.process(0.1f, -100.f), 0.5f);
}
