// The UnisonHelper: voice layout and status, voice pitches and pans, the mono and stereo sums, the
// character filter and the cuts, drift.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "unisonhelper/UnisonHelper.h"
#include "UtilityTestSupport.h"

using vlk::brevoqz_rack::unisonhelper::UnisonHelper;
using zazivi::testing::ModuleFixture;

namespace {
enum { VOCT = 0, AUDIO_1 = 1, AUDIO_2 = 2, AUDIO_3 = 3, MOD_1 = 5 };
enum { LEFT = 0, RIGHT = 1, PITCH_1 = 2 };

// On a fixture's own engine every output counts as patched; a sub VCO is patched once its audio
// input is fed.
struct UnisonHelperTest : ::testing::Test, utiltest::UtilityWorld {
    ModuleFixture f{plugin.model("BrevoQZUnisonHelper")};
    UnisonHelper& m = f.as<UnisonHelper>();
    std::string status() { return m.statusText.get(); }
};
}  // namespace

TEST_F(UnisonHelperTest, ParametersAndPortsAreNamed) {
    EXPECT_EQ(m.paramQuantities.size(), 29u);
    EXPECT_EQ(m.paramQuantities[UnisonHelper::DETUNE]->getDisplayValueString(), "   10.00 cents");
    f.setParam(UnisonHelper::DETUNE_EXTEND, 1.f);
    EXPECT_EQ(m.paramQuantities[UnisonHelper::DETUNE]->getDisplayValueString(), "  120.00 cents");
    m.paramQuantities[UnisonHelper::DETUNE]->setDisplayValue(600.f);
    EXPECT_FLOAT_EQ(f.param(UnisonHelper::DETUNE), 0.5f);
    EXPECT_EQ(m.paramQuantities[9]->name, "Mod 1 to Detune");
    EXPECT_EQ(m.paramQuantities[24]->name, "Mod 4 to High Cut");
    EXPECT_EQ(m.paramQuantities[25]->name, "Show Mod 1");
    EXPECT_EQ(m.inputInfos[0]->name, "V/Oct for pre-unison source");
    EXPECT_EQ(m.inputInfos[4]->name, "Audio from Sub VCO 4");
    EXPECT_EQ(m.outputInfos[5]->name, "V/Oct to Sub VCO 4");
    EXPECT_TRUE(m.paramQuantities[UnisonHelper::VOICE_COUNT]->snapEnabled);
}

TEST_F(UnisonHelperTest, TwoChannelsOfThreeVoicesFillTheFirstSubVCO) {
    f.setInputs(VOCT, {1.f, 2.f});
    f.setInput(AUDIO_1, 0.f);
    f.run(10);
    EXPECT_EQ(status(), "2 in * 3 voices");
    EXPECT_FALSE(m.tooManyVoices.load());
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(m.slotInputChannel[0][s], s / 3) << s;
        EXPECT_EQ(m.slotVoice[0][s], s % 3) << s;
    }
    EXPECT_EQ(m.slotInputChannel[0][6], -1);
    EXPECT_EQ(m.subVCOChannelCount[0], 6);
    EXPECT_EQ(m.lastSubVCO, 0);
    EXPECT_EQ(f.outputChannels(PITCH_1), 4);  // this host's ports carry four channels
    const float d = 0.1f / 12.f;              // Detune 0.1 of +-100 cents
    EXPECT_NEAR(f.output(PITCH_1, 0), 1.f - d, 1e-6f);
    EXPECT_NEAR(f.output(PITCH_1, 1), 1.f, 1e-6f);
    EXPECT_NEAR(f.output(PITCH_1, 2), 1.f + d, 1e-6f);
    EXPECT_NEAR(f.output(PITCH_1, 3), 2.f - d, 1e-6f);
    EXPECT_EQ(f.outputChannels(LEFT), 2);
}

TEST_F(UnisonHelperTest, TooManyVoicesMutesUntilTheChainHasRoom) {
    f.setInputs(VOCT, {0.f, 0.f});
    f.setInput(AUDIO_1, 1.f, 4);
    f.setParam(UnisonHelper::VOICE_COUNT, 9.f);
    f.run(10);
    EXPECT_EQ(status(), "too many voices");
    EXPECT_TRUE(m.tooManyVoices.load());
    EXPECT_EQ(f.output(LEFT), 0.f);
    f.setInput(AUDIO_3, 1.f);  // sub VCO 3 without sub VCO 2: the chain still ends at 1
    f.run(9);
    EXPECT_TRUE(m.tooManyVoices.load());
    f.setInput(AUDIO_2, 1.f);
    f.run(9);
    EXPECT_EQ(status(), "2 in * 9 voices");
    EXPECT_FALSE(m.tooManyVoices.load());
    EXPECT_EQ(m.lastSubVCO, 1);
    EXPECT_NE(f.output(LEFT), 0.f);
}

TEST_F(UnisonHelperTest, MissingCablesAreNamedInTheStatus) {
    f.run(10);
    EXPECT_EQ(status(), "no v/oct input");
    f.setInput(VOCT, 0.f);
    f.run(10);
    EXPECT_EQ(status(), "VCO1 not connected");
    f.setInput(AUDIO_1, 0.f);
    f.run(10);
    EXPECT_EQ(status(), "1 in * 3 voices");
}

TEST_F(UnisonHelperTest, VoicesSpreadOverTheDetuneRange) {
    f.setInput(VOCT, 0.f);
    f.setInput(AUDIO_1, 0.f);
    f.setParam(UnisonHelper::VOICE_COUNT, 2.f);
    f.setParam(UnisonHelper::DETUNE, 1.f);
    f.run(10);
    EXPECT_NEAR(f.output(PITCH_1, 0), -1.f / 12.f, 1e-6f);
    EXPECT_NEAR(f.output(PITCH_1, 1), 1.f / 12.f, 1e-6f);
    f.setParam(UnisonHelper::DETUNE_EXTEND, 1.f);
    f.run(1);
    EXPECT_NEAR(f.output(PITCH_1, 0), -1.f, 1e-6f);
    EXPECT_NEAR(f.output(PITCH_1, 1), 1.f, 1e-6f);
    // A negative modulated detune mirrors the spread.
    f.setParam(UnisonHelper::depthParamId(0, 0), -1.f);
    f.setInput(MOD_1, 20.f);  // 1 - 1 x 20 x 0.1 = -1
    f.run(9);
    EXPECT_NEAR(f.output(PITCH_1, 0), 1.f, 1e-6f);

    f.setParam(UnisonHelper::VOICE_COUNT, 1.f);
    f.run(1);
    EXPECT_EQ(f.output(PITCH_1, 0), 0.f);
}

TEST_F(UnisonHelperTest, PansAlternateAndGrowTowardTheEnds) {
    const float five[] = {1.f, -0.5f, 0.f, 0.5f, -1.f};
    for (int v = 0; v < 5; ++v) EXPECT_FLOAT_EQ(UnisonHelper::voicePan(v, 5), five[v]) << v;
    const float four[] = {1.f, -1.f / 3.f, 1.f / 3.f, -1.f};
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(UnisonHelper::voicePan(v, 4), four[v]) << v;
    const float three[] = {1.f, 0.f, -1.f};
    for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(UnisonHelper::voicePan(v, 3), three[v]) << v;
    EXPECT_EQ(UnisonHelper::voicePan(0, 1), 0.f);
}

TEST_F(UnisonHelperTest, MonoSumsPlainAndStereoPansEachVoice) {
    f.setInput(VOCT, 0.f);
    f.setParam(UnisonHelper::VOICE_COUNT, 2.f);
    f.setInputs(AUDIO_1, {1.f, 3.f});
    f.disconnectOutput(RIGHT);
    f.run(10);
    EXPECT_FLOAT_EQ(f.output(LEFT), 4.f);
    f.connectOutput(RIGHT);
    f.run(1);
    // Voice 0 fully right, voice 1 fully left, each at 2 / sqrt(2).
    EXPECT_FLOAT_EQ(f.output(LEFT), 3.f * std::sqrt(2.f));
    EXPECT_FLOAT_EQ(f.output(RIGHT), 1.f * std::sqrt(2.f));
}

TEST_F(UnisonHelperTest, CharacterFilterAndCutsShapeTheSum) {
    f.setInput(VOCT, 0.f);
    f.setParam(UnisonHelper::VOICE_COUNT, 1.f);
    f.setInput(AUDIO_1, 1.f);
    f.disconnectOutput(RIGHT);
    f.run(10);
    EXPECT_FLOAT_EQ(f.output(LEFT), 1.f);
    f.setParam(UnisonHelper::CHARACTER, 0.f);  // Warm: a one-pole low-pass from rest
    f.run(1);
    EXPECT_LT(f.output(LEFT), 0.5f);
    f.setParam(UnisonHelper::CHARACTER, 1.f);
    f.run(1);
    EXPECT_FLOAT_EQ(f.output(LEFT), 1.f);  // Off passes the pair at once

    f.setParam(UnisonHelper::HIGH_CUT_ENABLED, 1.f);  // at 70 (about 25 kHz): above Nyquist, passes
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(LEFT), 1.f);
    f.setParam(UnisonHelper::LOW_CUT, 70.f);
    f.setParam(UnisonHelper::LOW_CUT_ENABLED, 1.f);  // above Nyquist: silence
    f.run(16);
    EXPECT_EQ(f.output(LEFT), 0.f);
    f.setParam(UnisonHelper::LOW_CUT, -60.f);
    f.setInput(AUDIO_1, 0.f);
    f.run(8);
    f.setInput(AUDIO_1, 1.f);
    f.run(48000);
    EXPECT_NEAR(f.output(LEFT), 0.f, 1e-3f);  // 13.75 Hz blocks DC
}

TEST_F(UnisonHelperTest, DriftMovesAllVoicesOfAChannelTogether) {
    f.setInput(VOCT, 0.f);
    f.setInput(AUDIO_1, 0.f);
    f.setParam(UnisonHelper::DETUNE, 0.f);
    f.run(4800);
    EXPECT_EQ(f.output(PITCH_1, 0), 0.f);
    f.setParam(UnisonHelper::DRIFT, 1.f);
    f.run(48000);
    const float a = f.output(PITCH_1, 0);
    EXPECT_NE(a, 0.f);
    EXPECT_LT(std::fabs(a), 0.5f);
    EXPECT_EQ(f.output(PITCH_1, 1), a);
    EXPECT_EQ(f.output(PITCH_1, 2), a);
}

// A non-finite voice or cutoff must not stay in the filters: the sum is finite again within a block.
TEST_F(UnisonHelperTest, RecoversFromNonFiniteVoicesAndCutoffs) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::nanf(""), inf, -inf}) {
        for (int port : {AUDIO_1, MOD_1}) {
            ModuleFixture g{plugin.model("BrevoQZUnisonHelper")};
            g.setInput(VOCT, 0.f);
            g.setParam(UnisonHelper::VOICE_COUNT, 1.f);
            g.setParam(UnisonHelper::CHARACTER, 0.f);
            g.setParam(UnisonHelper::LOW_CUT_ENABLED, 1.f);
            g.setParam(UnisonHelper::HIGH_CUT_ENABLED, 1.f);
            g.setParam(UnisonHelper::depthParamId(UnisonHelper::LOW_CUT, 0), 1.f);
            g.setInput(AUDIO_1, 1.f);
            g.setInput(MOD_1, 0.f);
            g.run(64);
            g.setInput(port, bad);
            g.run(40);
            g.setInput(port, port == AUDIO_1 ? 1.f : 0.f);
            g.run(64);
            EXPECT_TRUE(std::isfinite(g.output(LEFT)) && std::isfinite(g.output(RIGHT)))
                << bad << " on input " << port;
        }
    }
}
