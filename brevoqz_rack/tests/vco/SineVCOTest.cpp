// The Sine VCO on its real oscillator: its switches, the retrigger style and the character change
// what it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "VCOTestSupport.h"
#include "dsp/SineOscillator.h"

using namespace vlk::brevoqz_rack;
using vco::VCO;
using zazivi::testing::ModuleFixture;

namespace {

using Settings = std::vector<std::pair<int, float>>;
using M = VCO<ot_sine>;
/** The module's knob of an engine parameter. */
constexpr int knobOf(int engineParam) {
    return int(M::OSC_PARAM_0) + engineParam;
}

struct SineVCOTest : ::testing::Test {
    vcotest::VCOWorld world;

    /** The left output over 960 samples after 480 of settling, of a fresh module with these
     * settings. Voices start at phase 0 and there is no drift, so runs compare sample for sample. */
    std::vector<float> play(const Settings& settings) {
        ModuleFixture f(world.model<ot_sine>());
        f.setParam(M::RETRIGGER_STYLE, 1.f);
        for (const auto& [id, v] : settings) f.setParam(id, v);
        f.run(480);
        std::vector<float> out(960);
        for (float& s : out) {
            f.run(1);
            s = f.output(M::OUTPUT_L);
        }
        return out;
    }
};

float rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return float(std::sqrt(sum / x.size()));
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0.f;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

}  // namespace

TEST_F(SineVCOTest, TheEntryGivesTheRealSineOscillator) {
    ModuleFixture f(world.model<ot_sine>());
    f.run(8);
    auto& m = f.as<M>();
    EXPECT_NE(dynamic_cast<SineOscillator*>(m.oscillators[0]), nullptr);
    EXPECT_EQ(m.paramQuantities[41]->name, "Enable Low Cut");
    EXPECT_EQ(m.paramQuantities[43]->name, "Enable Vintage Feedback");
    const auto base = play({});
    EXPECT_GT(rms(base), 2.f);  // a 5 V sine
    EXPECT_EQ(base, play({}));  // the comparisons below rest on this
}

TEST_F(SineVCOTest, CutSwitchesBringTheirKnobsIn) {
    const auto base = play({});
    const struct {
        const char* what;
        int knob;
        float setting;
        int onOff;
    } cases[] = {
        {"low cut at its top", knobOf(SineOscillator::sine_lowcut), 1.f, 41},
        {"high cut at its bottom", knobOf(SineOscillator::sine_highcut), 0.f, 42},
    };
    for (const auto& c : cases) {
        const auto off = play({{c.knob, c.setting}});
        const auto on = play({{c.knob, c.setting}, {c.onOff, 1.f}});
        EXPECT_EQ(off, base) << c.what;  // switched off, the knob does nothing
        EXPECT_LT(rms(on), 0.2f * rms(base)) << c.what;
    }
}

TEST_F(SineVCOTest, VintageFeedbackChangesTheFeedbackSound) {
    const int feedback = knobOf(SineOscillator::sine_feedback);
    const auto base = play({});
    const auto modern = play({{feedback, 0.8f}});
    const auto vintage = play({{feedback, 0.8f}, {43, 1.f}});
    EXPECT_GT(largestDifference(modern, base), 0.5f);
    EXPECT_GT(largestDifference(vintage, modern), 0.5f);
    EXPECT_EQ(play({{43, 1.f}}), base);  // without feedback the switch has nothing to change
}

TEST_F(SineVCOTest, CharacterShapesTheTone) {
    // A high note, where the three characters' filters differ most.
    const int pitch = M::PITCH;
    const auto warm = play({{pitch, 4.f}, {M::CHARACTER, 0.f}});
    const auto neutral = play({{pitch, 4.f}, {M::CHARACTER, 1.f}});
    const auto bright = play({{pitch, 4.f}, {M::CHARACTER, 2.f}});
    EXPECT_LT(rms(warm), 0.9f * rms(neutral));
    EXPECT_GT(rms(bright), 1.1f * rms(neutral));
}

TEST_F(SineVCOTest, RetriggerStyleDecidesTheStartingPhase) {
    // The oscillator's own block after each of four Reset edges: from phase 0 they match, from a
    // random phase they do not (two random phases can fall close together, four hardly all).
    for (const bool zeroPhase : {true, false}) {
        ModuleFixture f(world.model<ot_sine>());
        auto& m = f.as<M>();
        f.setParam(M::RETRIGGER_STYLE, zeroPhase ? 1.f : 0.f);
        f.setInput(M::RETRIGGER, 0.f);
        std::vector<float> blocks[4];
        for (auto& block : blocks) {
            f.run(8 * 37);
            f.setInput(M::RETRIGGER, 5.f);
            f.run(1);  // the block that sees the edge
            block.assign(std::begin(m.oscillators[0]->outputLeft), std::end(m.oscillators[0]->outputLeft));
            f.run(7);
            f.setInput(M::RETRIGGER, 0.f);
        }
        float spread = 0.f;
        for (const auto& block : blocks) {
            if (zeroPhase) {
                EXPECT_EQ(block, blocks[0]);
            }
            spread = std::max(spread, largestDifference(blocks[0], block));
        }
        if (!zeroPhase) {
            EXPECT_GT(spread, 0.01f);
        }
    }
}

TEST_F(SineVCOTest, UnisonDetuneItemsChangeTheSpread) {
    const int voices = knobOf(SineOscillator::sine_unison_voices);
    const float three = 0.005f + 0.99f * 2.f / 15.f;
    const auto relative = play({{voices, three}});
    const auto extended = play({{voices, three}, {M::EXTEND_UNISON, 1.f}});
    const auto absolute = play({{voices, three}, {M::ABSOLUTE_UNISON, 1.f}});
    EXPECT_GT(largestDifference(extended, relative), 0.1f);
    EXPECT_GT(largestDifference(absolute, relative), 0.1f);
    EXPECT_NE(play({{voices, three}}), play({}));  // three voices are heard as such
}
