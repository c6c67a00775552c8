// The String VCO on its real oscillator: the 2x switch and the AUDIO input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PeriodEstimate.h"
#include "VCOTestSupport.h"

using namespace vlk::brevoqz_rack;
using vco::VCO;
using zazivi::testing::ModuleFixture;

namespace {
using periodtest::periodOf;

struct VCOStringTest : ::testing::Test {
    vcotest::VCOWorld world;
};

std::vector<float> record(ModuleFixture& f, int samples) {
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) {
        f.run(1);
        out.push_back(f.output(VCO<ot_string>::OUTPUT_L));
    }
    return out;
}

double rms(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += double(v) * v;
    return x.empty() ? 0 : std::sqrt(s / double(x.size()));
}

}  // namespace

TEST_F(VCOStringTest, TheEntryPlaysTheRealStringAndTheTwoXSwitchKeepsThePitch) {
    EXPECT_EQ(vcotest::entrySlug(ot_string), "BrevoQZOSCString");
    // Middle C at 48 kHz: a period of about 183.5 host samples, at either internal rate.
    for (float twoX : {0.f, 1.f}) {
        ModuleFixture f(world.model<ot_string>());
        auto& m = f.as<VCO<ot_string>>();
        f.connectOutput(VCO<ot_string>::OUTPUT_L);
        f.setParam(VCO<ot_string>::ARBITRARY_SWITCH_0, twoX);
        const auto out = record(f, 9600);
        EXPECT_EQ(m.oscStorage->param[1].deform_type & 6, twoX > 0.5f ? 4 : 2);
        EXPECT_GT(rms(out), 0.05) << twoX;
        EXPECT_NEAR(periodOf(out, 960, 183.5), 183.5, 2.0) << twoX;
    }
}

TEST_F(VCOStringTest, TheAudioInputExcitesTheStrings) {
    ModuleFixture f(world.model<ot_string>());
    f.connectOutput(VCO<ot_string>::OUTPUT_L);
    f.setParam(VCO<ot_string>::OSC_PARAM_0, 1.f);  // the last exciter, "Audio In"
    const auto quiet = record(f, 2400);
    EXPECT_LT(rms(quiet), 1e-4);

    // A short burst of noise on the input sets both strings ringing at their own pitch.
    uint32_t noise = 1;
    for (int i = 0; i < 480; ++i) {
        noise = noise * 1664525u + 1013904223u;
        f.setInput(VCO<ot_string>::AUDIO_INPUT, static_cast<float>(noise >> 8) / 16777216.f * 10.f - 5.f);
        f.run(1);
    }
    f.disconnectInput(VCO<ot_string>::AUDIO_INPUT);
    const auto ringing = record(f, 2400);
    EXPECT_GT(rms(ringing), 0.01);
    EXPECT_NEAR(periodOf(ringing, 0, 183.5), 183.5, 2.0);
}

TEST_F(VCOStringTest, NoiseOnEveryInputCannotPumpTheStrings) {
    // Audio-rate noise on V/Oct and the modulation inputs sweeps the pitch-following loop filters
    // every block; the strings must stay as bounded as with still filters.
    rack::random::seed(1);
    ModuleFixture f(world.model<ot_string>());
    f.connectOutput(VCO<ot_string>::OUTPUT_L);
    f.randomize();
    uint32_t state = 12345;
    const auto noise = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (20.f / 4294967296.f) - 10.f;
    };
    double loudest = 0;
    for (int i = 0; i < 4800; ++i) {
        for (int in = 0; in < 7; ++in) f.setInput(in, noise());
        f.run(1);
        const float o = f.output(VCO<ot_string>::OUTPUT_L);
        loudest = std::isfinite(o) ? std::max(loudest, double(std::fabs(o))) : 1e30;
    }
    EXPECT_LT(loudest, 40.0);
}
