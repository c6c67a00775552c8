// The effect modules' audio path: gathering and playing out in both modes, the per-block parameter
// writes with modulation, the stage switches, the clock, and each type's extra inputs, outputs and
// hooks. Every type runs its own effect; the tests judge what the loop adds around it (gathering,
// levels, channel routing), and for the Kest types (Dravik, KEST, Exciter, Spring Reverb) the sound
// the hooks steer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AllocationCounter.hpp"
#include "FXTestSupport.h"

using namespace vlk::brevoqz_rack;
using fx::FX;
using zazivi::testing::ModuleFixture;

namespace {

struct FXAudioPathTest : ::testing::Test {
    fxtest::FXWorld world;
    /** The value the effect reads for slot p this block. */
    template <int N>
    static pdata cell(FX<N>& m, int p) {
        return m.storage->getPatch().value_block[value_block_global_offset + m.fxStorage->p[p].id];
    }
};

/** Plays a sine of `volts` peak at `hz` into the Left input for `samples` samples; what output 0
 * (channel `channel`) carried after the first `settle` samples. */
std::vector<float> playSine(ModuleFixture& f, float volts, float hz, int samples, int settle = 0,
                            int channel = 0) {
    std::vector<float> out;
    for (int k = 0; k < samples; ++k) {
        f.setInput(0, volts * static_cast<float>(std::sin(2.0 * M_PI * hz * k / 48000.0)));
        f.run(1);
        if (k >= settle) out.push_back(f.output(0, channel));
    }
    return out;
}

float peak(const std::vector<float>& v) {
    float m = 0.f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

TEST_F(FXAudioPathTest, MonophonicPathSumsChannelsAndDelaysBySevenSamples) {
    ModuleFixture f(world.model(11));
    f.as<FX<11>>().params[9].setValue(0.f);  // Reverb 2 at Mix 0 passes its input unchanged
    f.connectOutput(0);
    f.connectOutput(1);
    // Three samples of 10 V in all (summed over four channels) leave seven samples later, on both
    // sides: Right follows Left while it is unpatched.
    std::vector<float> left, right;
    for (int k = 0; k < 16; ++k) {
        if (k == 0) f.setInputs(0, {1.f, 2.f, 3.f, 4.f});
        if (k == 3) f.setInputs(0, {0.f, 0.f, 0.f, 0.f});
        f.run(1);
        left.push_back(f.output(0));
        right.push_back(f.output(1));
    }
    for (int k = 0; k < 16; ++k) {
        const float expected = k >= 7 && k < 10 ? 10.f : 0.f;
        EXPECT_EQ(left[static_cast<size_t>(k)], expected) << k;
        EXPECT_EQ(right[static_cast<size_t>(k)], expected) << k;
    }
    EXPECT_EQ(f.outputChannels(0), 1);

    // Only output 0 patched: it carries the mean of both sides.
    f.disconnectOutput(1);
    f.setInput(0, 1.f);
    f.setInput(1, 3.f);
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(0), 2.f);
    EXPECT_EQ(f.outputChannels(1), 0);
}

TEST_F(FXAudioPathTest, PolyphonicPathRunsOneEffectPerChannelAndRestartsOnAChannelChange) {
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    m.polyphonicMode = true;
    m.params[9].setValue(0.f);  // Mix 0: every channel's effect passes its input unchanged
    f.connectOutput(0);
    f.connectOutput(1);
    f.setInputs(0, {1.f, 2.f});
    f.setInputs(1, {0.5f, 1.f, 1.5f});
    f.run(1);
    EXPECT_EQ(m.lastChannelCount, 3);
    for (int c = 0; c < 3; ++c) EXPECT_NE(m.polyEffects[static_cast<size_t>(c)], nullptr) << c;
    EXPECT_EQ(m.polyEffects[3], nullptr);
    f.run(15);
    EXPECT_EQ(f.outputChannels(0), 3);
    EXPECT_FLOAT_EQ(f.output(0, 1), 2.f);
    EXPECT_FLOAT_EQ(f.output(1, 2), 1.5f);
    EXPECT_EQ(f.output(0, 2), 0.f);

    Effect* third = m.polyEffects[2].get();
    f.setInputs(0, {1.f, 2.f});
    f.setInputs(1, {0.5f, 1.f});
    f.run(3);
    EXPECT_EQ(m.lastChannelCount, 2);
    EXPECT_EQ(m.polyEffects[2].get(), third);  // kept for a later return
    EXPECT_EQ(m.bufferPos, 3);
    EXPECT_EQ(f.outputChannels(1), 2);

    // Both inputs unpatched: one channel.
    f.disconnectInput(0);
    f.disconnectInput(1);
    f.run(1);
    EXPECT_EQ(m.lastChannelCount, 1);
    EXPECT_EQ(f.outputChannels(0), 1);
}

namespace {
/** Two polyphonic modules grown from one channel to four on the same sample, one after a block of
 * silence, the other after eight blocks of sound: the change makes the new channels' effects at
 * once, in process, so from that sample on the new channels of both play alike, whatever came before.
 * Nothing is allocated once the change is made. */
template <int N>
void checkChannelGrowth(fxtest::FXWorld& world) {
    SCOPED_TRACE(N);
    namespace counter = zazivi::runner::AllocationCounter;
    ASSERT_TRUE(counter::installed());
    ModuleFixture grown(world.model(N)), fresh(world.model(N));
    for (ModuleFixture* f : {&grown, &fresh}) {
        f->as<FX<N>>().polyphonicMode = true;
        f->connectOutput(0);
        f->connectOutput(1);
    }
    grown.setInputs(0, {0.5f});
    grown.run(64);
    fresh.setInputs(0, {0.f});
    fresh.run(8);
    auto input = [](int k) {
        std::vector<float> in(4);
        for (int c = 0; c < 4; ++c)
            in[static_cast<size_t>(c)] = 5.f * static_cast<float>(std::sin(0.01 * (c + 1) * k));
        return in;
    };
    for (ModuleFixture* f : {&grown, &fresh}) {
        f->setInputs(0, input(0));
        f->run(1);
    }
    for (ModuleFixture* f : {&grown, &fresh})
        for (int c = 0; c < 4; ++c)
            EXPECT_NE(f->as<FX<N>>().polyEffects[static_cast<size_t>(c)], nullptr) << c;
    counter::reset();
    std::vector<float> heard(4, 0.f);
    for (int k = 1; k < 4800; ++k) {
        for (ModuleFixture* f : {&grown, &fresh}) {
            f->setInputs(0, input(k));
            counter::Scope counting;
            f->run(1);
        }
        for (int c = 1; c < 4; ++c) {
            ASSERT_EQ(grown.output(0, c), fresh.output(0, c)) << k << " " << c;
            ASSERT_EQ(grown.output(1, c), fresh.output(1, c)) << k << " " << c;
        }
        for (int c = 0; c < 4; ++c)
            heard[static_cast<size_t>(c)] =
                std::max(heard[static_cast<size_t>(c)], std::fabs(grown.output(0, c)));
    }
    EXPECT_EQ(counter::count(), 0u) << "nothing is allocated once the effects are made";
    for (int c = 0; c < 4; ++c) EXPECT_GT(heard[static_cast<size_t>(c)], 0.f) << "channel " << c << " plays";
}
}  // namespace

TEST_F(FXAudioPathTest, NewChannelsGetTheirEffectsAtOnceOnAChannelChange) {
    checkChannelGrowth<2>(world);   // Reverb 1: 2 MiB of lines per channel
    checkChannelGrowth<24>(world);  // Bramblor: polyphonic from the start
    checkChannelGrowth<9>(world);
    checkChannelGrowth<15>(world);  // Dravik: its combs are sized when it is made
    checkChannelGrowth<27>(world);  // Spring Reverb: likewise its delay lines
}

namespace {
/** Polyphonic processing turned on from the interface side (the menu, a restored state, or the type
 * itself) makes there the effects of the channels the patched cable carries, and no more: neither
 * the switch nor a later change of channel count within them allocates in process. A cable of more
 * channels patched in afterwards brings its new channels' effects when it is patched. Each channel
 * plays an effect of its own. */
template <int N>
void checkModeSwitchMakesWhatTheCablesCarry(fxtest::FXWorld& world, const char* how, int channels) {
    SCOPED_TRACE(std::to_string(N) + " " + how + " " + std::to_string(channels));
    namespace counter = zazivi::runner::AllocationCounter;
    ASSERT_TRUE(counter::installed());
    ModuleFixture f(world.model(N));
    auto& m = f.as<FX<N>>();
    auto in = [](int n) { return std::vector<float>(static_cast<size_t>(n), 0.5f); };
    auto offered = [&m] { return std::count(m.effectOffered.begin(), m.effectOffered.end(), true); };
    f.connectOutput(0);
    f.connectOutput(1);
    f.setInputs(0, in(channels));
    f.run(64);
    if (std::string(how) == "menu") {
        m.setPolyphonicMode(true);
    } else if (std::string(how) == "state") {
        json_t* o = json_pack("{s:b}", "polyphonicMode", 1);
        m.readModuleSpecificJson(o);
        json_decref(o);
    }
    ASSERT_TRUE(m.polyphonicMode.load());
    EXPECT_EQ(offered(), channels);
    counter::reset();
    for (int n : {channels, 1, channels}) {
        f.setInputs(0, in(n));
        counter::Scope counting;
        f.run(64);
    }
    EXPECT_EQ(counter::count(), 0u);
    for (int c = 0; c < FX<N>::maxChannels; ++c)
        EXPECT_EQ(m.polyEffects[static_cast<size_t>(c)] != nullptr, c < channels) << c;

    f.disconnectInput(0);
    f.setInputs(0, in(4));
    EXPECT_EQ(offered(), 4);
    counter::reset();
    {
        counter::Scope counting;
        f.run(64);
    }
    EXPECT_EQ(counter::count(), 0u);
    for (int c = 0; c < 4; ++c)
        for (int d = c + 1; d < 4; ++d)
            EXPECT_NE(m.polyEffects[static_cast<size_t>(c)], m.polyEffects[static_cast<size_t>(d)]);
}
}  // namespace

TEST_F(FXAudioPathTest, PolyphonicProcessingTurnedOnFromThePanelMakesWhatTheCablesCarry) {
    checkModeSwitchMakesWhatTheCablesCarry<2>(world, "menu", 1);
    checkModeSwitchMakesWhatTheCablesCarry<27>(world, "menu", 3);
    checkModeSwitchMakesWhatTheCablesCarry<11>(world, "state", 1);
    checkModeSwitchMakesWhatTheCablesCarry<11>(world, "menu", 2);
    checkModeSwitchMakesWhatTheCablesCarry<24>(world, "type", 1);  // Bramblor: polyphonic from the start
    checkModeSwitchMakesWhatTheCablesCarry<24>(world, "type", 2);
}

// An effect made ahead when the mode turned on takes the rate in force when its channel takes it,
// as one made then would: Dravik's modulator and Plurator's follower, which their effects take
// from the rate when they are made, match those of an effect process made after the change.
TEST_F(FXAudioPathTest, AnEffectMadeAheadRunsAtTheRateOfTheMomentItsChannelTakesIt) {
    auto run = [&]<int N>(auto rateOf) {
        SCOPED_TRACE(N);
        ModuleFixture ahead(world.model(N)), later(world.model(N));
        for (ModuleFixture* f : {&ahead, &later}) {
            f->connectOutput(0);
            f->setInputs(0, {0.5f});
            f->run(64);
        }
        ahead.as<FX<N>>().setPolyphonicMode(true);
        const float before = rateOf(*ahead.as<FX<N>>().monoEffect);
        for (ModuleFixture* f : {&ahead, &later}) f->setSampleRate(96000.f);
        later.as<FX<N>>().polyphonicMode = true;
        for (ModuleFixture* f : {&ahead, &later}) f->run(64);
        const float taken = rateOf(*ahead.as<FX<N>>().polyEffects[0]);
        EXPECT_EQ(taken, rateOf(*later.as<FX<N>>().polyEffects[0]));
        EXPECT_NE(taken, before);
    };
    run.operator()<15>(
        [](Effect& e) { return static_cast<kestdsp::DravikEffect&>(e).modulator.sample_rate; });
    run.operator()<21>([](Effect& e) { return static_cast<PluratorEffect&>(e).followerCoefficient; });
}

TEST_F(FXAudioPathTest, FloatSlotsTakeModulationForOneBlockOthersOnlyTheKnob) {
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    int floatSlot = -1;
    for (int p = 0; p < FX<11>::nPar && floatSlot < 0; ++p)
        if (m.fxStorage->p[p].valtype == valtype_float && m.paramRange[p] > 0.f) floatSlot = p;
    ASSERT_GE(floatSlot, 0);
    m.params[floatSlot].setValue(0.5f);
    m.params[FX<11>::depthParamId(floatSlot, 1)].setValue(0.5f);
    f.setInput(6, 5.f);
    f.run(8);
    const Parameter& e = m.fxStorage->p[floatSlot];
    const float base = e.min_value.f + 0.5f * m.paramRange[floatSlot];
    EXPECT_FLOAT_EQ(m.monoModulation.modAmounts[floatSlot], 0.25f);
    EXPECT_FLOAT_EQ(m.modulationDisplayValue(floatSlot), 0.25f);
    EXPECT_FLOAT_EQ(e.value.f, base);  // the engine parameter holds the knob
    EXPECT_FLOAT_EQ(cell(m, floatSlot).f, std::fma(0.25f, m.paramRange[floatSlot], base));

    // Polyphonic: a one-channel modulation input serves every channel.
    m.polyphonicMode = true;
    f.setInputs(0, {1.f, 1.f, 1.f});
    f.run(8);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.modAssist.modAmounts[floatSlot][c], 0.25f) << c;
    EXPECT_FLOAT_EQ(m.modulationDisplayValue(floatSlot), 0.25f);

    // An integer slot at full depth stays where its knob puts it.
    ModuleFixture v(world.model(10));
    auto& voc = v.as<FX<10>>();
    ASSERT_EQ(voc.fxStorage->p[5].valtype, valtype_int);
    voc.params[FX<10>::depthParamId(5, 0)].setValue(1.f);
    v.setInput(5, 10.f);
    v.run(8);
    EXPECT_EQ(cell(voc, 5).i, voc.fxStorage->p[5].value.i);
}

TEST_F(FXAudioPathTest, MonophonicAmountsFollowEveryMoveOfADepthOrAVoltage) {
    // The amounts are kept from block to block while nothing they are made of moves: each row is one
    // block, and a move of any one input must reach it.
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    const int slot = 0;
    ASSERT_EQ(m.fxStorage->p[slot].valtype, valtype_float);
    struct Row {
        float depth;
        float volts;  // NaN: unpatched
        float amount;
    };
    const Row rows[] = {{0.5f, 5.f, 0.25f},  {0.5f, 5.f, 0.25f},    {-0.5f, 5.f, -0.25f},
                        {-0.5f, 2.f, -0.1f}, {-0.5f, NAN, 0.f},     {-0.5f, 2.f, -0.1f},
                        {0.f, 2.f, 0.f},     {0.25f, -10.f, -0.25f}};
    for (const Row& r : rows) {
        m.params[FX<11>::depthParamId(slot, 2)].setValue(r.depth);
        if (std::isnan(r.volts))
            f.disconnectInput(7);
        else
            f.setInput(7, r.volts);
        f.run(8);
        EXPECT_FLOAT_EQ(m.monoModulation.modAmounts[slot], r.amount) << r.depth << " " << r.volts;
        EXPECT_FLOAT_EQ(m.modulationDisplayValue(slot), r.amount);
        EXPECT_FLOAT_EQ(m.monoModulation.values[slot], m.params[slot].getValue() + r.amount);
    }
}

namespace {
template <int N>
void checkStageSwitches(fxtest::FXWorld& world) {
    ModuleFixture f(world.model(N));
    auto& m = f.as<FX<N>>();
    for (const fx::StageSwitch& s : FX<N>::Config::stageSwitches) {
        SCOPED_TRACE(std::to_string(N) + " param " + std::to_string(s.param));
        const Parameter& p = m.fxStorage->p[s.slot];
        m.params[s.param].setValue(0.5f);
        f.run(8);
        EXPECT_EQ(s.kind == fx::StageSwitch::ACTIVATE ? p.deactivated : !p.extend_range, true);
        m.params[s.param].setValue(0.51f);
        f.run(8);
        EXPECT_EQ(s.kind == fx::StageSwitch::ACTIVATE ? p.deactivated : !p.extend_range, false);
    }
}
}  // namespace

TEST_F(FXAudioPathTest, SwitchesTurnTheirStagesOnStrictlyAboveOneHalf) {
    checkStageSwitches<2>(world);
    checkStageSwitches<3>(world);
    checkStageSwitches<4>(world);
    checkStageSwitches<5>(world);
    checkStageSwitches<7>(world);
    checkStageSwitches<9>(world);
    checkStageSwitches<13>(world);
    checkStageSwitches<17>(world);
    checkStageSwitches<21>(world);
    checkStageSwitches<24>(world);
}

TEST_F(FXAudioPathTest, TheExciterDrivesItsInputAndSoftClipsItsOutput) {
    ModuleFixture f(world.model(19));
    auto& m = f.as<FX<19>>();
    f.connectOutput(0);
    f.connectOutput(1);
    f.setInput(0, 3.75f);
    f.run(16);
    EXPECT_FLOAT_EQ(m.inputL[0][0], static_cast<float>(3.75 * 0.2 * static_cast<double>(0.666666f)));
    // What leaves is the effect's sample through the soft clip: x - 4/27 x^3 of 1.5 x, capped at 1.5.
    auto shaped = [](float y) {
        const double x = static_cast<double>(std::clamp(y * 1.5000015f, -1.5f, 1.5f));
        return 5.f * static_cast<float>(x - 4.0 / 27.0 * x * x * x);
    };
    EXPECT_EQ(f.output(0), shaped(m.outputL[0][0]));
    EXPECT_EQ(f.output(1), shaped(m.outputR[0][0]));

    // At the lowest mix, and with a held level the high band dies away: the dry path is left.
    m.params[4].setValue(0.f);
    f.run(64);
    EXPECT_NEAR(m.outputL[0][0], m.inputL[0][0], 1e-5f);
    EXPECT_NEAR(f.output(0), 3.4375f, 1e-4f);

    // Full drive and mix: the unrectified envelope runs far past full scale on a loud sine, and the
    // clip keeps every sample within 5 V; what leaves differs from the dry path.
    m.params[0].setValue(1.f);
    m.params[4].setValue(1.f);
    float largestBlock = 0.f;
    bool excited = false;
    for (int k = 0; k < 4800; ++k) {
        const float in = 10.f * static_cast<float>(std::sin(2.0 * M_PI * 3000.0 * k / 48000.0));
        f.setInput(0, in);
        f.run(1);
        ASSERT_TRUE(std::isfinite(f.output(0))) << k;
        ASSERT_LE(std::fabs(f.output(0)), 5.f) << k;
        largestBlock = std::max(largestBlock, std::fabs(m.outputL[0][m.bufferPos]));
        if (std::fabs(m.outputL[0][m.bufferPos] - m.inputL[0][m.bufferPos]) > 0.05f) excited = true;
    }
    EXPECT_GT(largestBlock, 1.f);
    EXPECT_TRUE(excited);
    f.setInput(0, -10.f);
    f.run(4800);
    EXPECT_NEAR(f.output(0), -5.f, 1e-3f);
}

TEST_F(FXAudioPathTest, PulsesAndTempoVoltagesSetTheTempoAndSyncTheRate) {
    ModuleFixture f(world.model(3));
    auto& m = f.as<FX<3>>();
    const Parameter& rate = m.fxStorage->p[3];
    ASSERT_TRUE(rate.can_temposync());
    auto pulse = [&] {
        f.setInput(4, 10.f);
        f.run(1);
        f.setInput(4, 0.f);
        f.run(23999);
    };
    // The input's first high level is not an edge; the first edge switches sync on at the tempo
    // held so far, and the next sets the tempo.
    const float held = m.storage->tempoSyncRatio;
    pulse();
    EXPECT_FALSE(rate.temposync);
    pulse();
    EXPECT_TRUE(rate.temposync);
    EXPECT_EQ(m.storage->tempoSyncRatio, held);
    pulse();
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, 1.f);
    f.disconnectInput(4);
    f.run(1);
    EXPECT_FALSE(rate.temposync);

    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    f.setInput(4, 1.f);
    f.run(1);
    EXPECT_TRUE(rate.temposync);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, 2.f);

    // A type without a clock leaves its clock input alone.
    ModuleFixture r(world.model(2));
    r.setInput(4, 10.f);
    r.run(10);
    EXPECT_EQ(r.as<FX<2>>().clockProc.samplesSincePulse, -1);
}

TEST_F(FXAudioPathTest, TheVocoderHandsItsSummedSidebandToTheEngine) {
    ModuleFixture f(world.model(10));
    auto& m = f.as<FX<10>>();
    f.setInputs(2, {1.f, 3.f});
    f.run(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(m.storage->audioInBaseRate[0][i], 0.8f);
        EXPECT_FLOAT_EQ(m.storage->audioInBaseRate[1][i], 0.8f);
    }
    f.disconnectInput(2);
    f.setInput(3, 2.f);
    f.run(8);
    EXPECT_EQ(m.storage->audioInBaseRate[0][7], 0.f);
    EXPECT_FLOAT_EQ(m.storage->audioInBaseRate[1][7], 0.4f);
}

TEST_F(FXAudioPathTest, TheRingModulatorsSidebandIsItsCarrierInBothModes) {
    for (bool poly : {false, true}) {
        SCOPED_TRACE(poly ? "polyphonic" : "monophonic");
        ModuleFixture f(world.model(13));
        auto& m = f.as<FX<13>>();
        m.polyphonicMode = poly;
        const Parameter& shape = m.fxStorage->p[0];
        f.setInput(3, 5.f);
        f.run(64);
        EXPECT_EQ(shape.value.i, shape.max_value.i);
        EXPECT_EQ(m.params[0].getValue(), 1.f);
        EXPECT_TRUE(m.typeState.sidebandConnected.load());
        EXPECT_NE(m.storage->audioIn[1][15], 0.f);  // the up-sampled carrier
        EXPECT_TRUE(fx::FXConfig<13>::carrierIsExternal(&m));
        f.disconnectInput(3);
        f.run(8);
        EXPECT_EQ(shape.value.i, 0);
        EXPECT_EQ(m.params[0].getValue(), 0.f);
        EXPECT_FALSE(fx::FXConfig<13>::carrierIsExternal(&m));
    }
}

TEST_F(FXAudioPathTest, ASidebandThatFallsSilentSettlesAtExactlyZero) {
    // A burst of noise, then 0 V on the still patched sideband: the up-sampler's state decays toward
    // zero through the range where ARM's four lanes flush denormals and x86's keep them; flushed
    // early, the carrier the effect reads settles at exactly zero on both.
    ModuleFixture f(world.model(13));
    auto& m = f.as<FX<13>>();
    uint32_t noise = 1;
    for (int k = 0; k < 6000; ++k) {
        noise = noise * 1664525u + 1013904223u;
        const float v = k < 400 ? static_cast<float>(noise >> 8) / 16777216.f * 10.f - 5.f : 0.f;
        f.setInput(2, v);
        f.setInput(3, -v);
        f.run(1);
    }
    ASSERT_TRUE(m.typeState.sidebandConnected.load());
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.storage->audioIn[side][i], 0.f) << side << " " << i;
}

TEST_F(FXAudioPathTest, KestFlipsAboveThreeVoltsOrWithItsButton) {
    ModuleFixture f(world.model(18));
    auto& m = f.as<FX<18>>();
    const Parameter& flip = m.fxStorage->p[2];
    f.setInput(9, 3.f);
    f.run(8);
    EXPECT_LT(flip.get_value_f01(), 0.5f);
    f.setInput(9, 3.01f);
    f.run(8);
    EXPECT_GT(flip.get_value_f01(), 0.5f);
    f.setInput(9, 0.f);
    m.params[60].setValue(1.f);
    f.run(8);
    EXPECT_GT(flip.get_value_f01(), 0.5f);

    // The effect squashes the peaks of one polarity past the threshold; the flip picks which.
    f.connectOutput(0);
    f.connectOutput(1);
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "plain");
        m.params[60].setValue(0.f);
        f.setInput(9, flipped ? 5.f : 0.f);
        const std::vector<float> out = playSine(f, 5.f, 200.f, 9600, 4800);
        const float top = *std::max_element(out.begin(), out.end());
        const float bottom = -*std::min_element(out.begin(), out.end());
        if (flipped)
            EXPECT_LT(bottom, 0.8f * top);
        else
            EXPECT_LT(top, 0.8f * bottom);
    }
}

TEST_F(FXAudioPathTest, FogwenFreezesFromItsGateAndHandsOneBlockTriggers) {
    ModuleFixture f(world.model(22));
    auto& m = f.as<FX<22>>();
    auto* effect = static_cast<FogwenEffect*>(m.monoEffect.get());
    const Parameter& freeze = m.fxStorage->p[8];
    f.setInput(9, 3.f);
    f.run(8);
    EXPECT_LT(freeze.get_value_f01(), 0.5f);
    f.setInput(9, 3.5f);
    f.run(8);
    EXPECT_GT(freeze.get_value_f01(), 0.5f);

    f.setInput(10, 0.55f);
    f.run(8);
    EXPECT_TRUE(effect->pendingTrigger);
    f.run(8);
    EXPECT_FALSE(effect->pendingTrigger);  // held high: no second edge
    f.setInput(10, 0.46f);
    f.run(8);
    f.setInput(10, 1.f);
    f.run(8);
    EXPECT_FALSE(effect->pendingTrigger);

    // "Randomize Engine" decides whether the host may randomise mode and quality.
    EXPECT_FALSE(m.paramQuantities[0]->randomizeEnabled);
    m.params[61].setValue(1.f);
    f.run(8);
    EXPECT_TRUE(m.paramQuantities[0]->randomizeEnabled);
    EXPECT_TRUE(m.paramQuantities[1]->randomizeEnabled);
    EXPECT_FALSE(m.paramQuantities[8]->randomizeEnabled);

    // Polyphonic with a mono trigger cable: every channel fires in the same block.
    m.polyphonicMode = true;
    f.setInputs(0, {0.f, 0.f});
    f.setInput(10, 0.f);
    f.run(8);
    f.setInput(10, 1.f);
    f.run(8);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(static_cast<FogwenEffect*>(m.polyEffects[static_cast<size_t>(c)].get())->pendingTrigger)
            << c;
}

TEST_F(FXAudioPathTest, TheKnockButtonKnocksTheFirstChannelATriggerEveryChannel) {
    ModuleFixture f(world.model(27));
    auto& m = f.as<FX<27>>();
    f.connectOutput(0);
    f.connectOutput(1);
    m.polyphonicMode = true;
    f.setInputs(0, {0.f, 0.f, 0.f, 0.f});
    f.run(8);
    // The button's one latch sees its press in the first channel's call: the later channels of the
    // block write 0, so the last one leaves the slot at 0.
    m.params[60].setValue(1.f);
    f.run(8);
    const Parameter& knock = m.fxStorage->p[6];
    EXPECT_LT(knock.get_value_f01(), 0.5f);
    // Silent inputs: only the first channel's spring rings from the press.
    auto rungFor = [&](int samples) {
        std::vector<float> rung(4, 0.f);
        for (int k = 0; k < samples; ++k) {
            f.run(1);
            for (int c = 0; c < 4; ++c)
                rung[static_cast<size_t>(c)] =
                    std::max(rung[static_cast<size_t>(c)], std::fabs(f.output(0, c)));
        }
        return rung;
    };
    std::vector<float> rung = rungFor(4800);
    EXPECT_GT(rung[0], 1e-3f);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(rung[static_cast<size_t>(c)], 0.f) << c;

    // A mono trigger reaches every channel's own latch, once per edge.
    f.setInput(9, 1.f);
    f.run(8);
    EXPECT_GT(knock.get_value_f01(), 0.5f);
    f.run(8);
    EXPECT_LT(knock.get_value_f01(), 0.5f);
    rung = rungFor(4800);
    for (int c = 1; c < 4; ++c) EXPECT_GT(rung[static_cast<size_t>(c)], 1e-3f) << c;
}

TEST_F(FXAudioPathTest, TheSpringReverbNeverLetsANonFiniteSampleOut) {
    // A non-finite input poisons the spring; the block that shows it restarts the effect, so the
    // output stays finite and the spring plays again once the input is sound.
    ModuleFixture f(world.model(27));
    f.connectOutput(0);
    f.connectOutput(1);
    f.setInput(0, 1.f);
    f.run(37);  // into a later block than the first
    f.setInput(0, NAN);
    for (int k = 0; k < 64; ++k) {
        f.run(1);
        ASSERT_TRUE(std::isfinite(f.output(0))) << k;
        ASSERT_TRUE(std::isfinite(f.output(1))) << k;
    }
    const std::vector<float> after = playSine(f, 2.f, 300.f, 4800);
    for (float x : after) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(peak(after), 0.5f);

    // Polyphonic: only the channel that blew up restarts; the others ring on.
    auto& m = f.as<FX<27>>();
    m.polyphonicMode = true;
    f.setInputs(0, {1.f, 1.f});
    f.run(8);
    f.run(4800);
    f.setInputs(0, {NAN, 0.f});
    f.run(8);
    f.setInputs(0, {0.f, 0.f});
    float ringing = 0.f;
    for (int k = 0; k < 64; ++k) {
        f.run(1);
        ASSERT_TRUE(std::isfinite(f.output(0, 0))) << k;
        ASSERT_TRUE(std::isfinite(f.output(1, 0))) << k;
        ringing = std::max(ringing, std::fabs(f.output(0, 1)));
    }
    EXPECT_GT(ringing, 1e-3f);
}

namespace {
/** A polyphonic module takes a non-finite sample on a channel in its effect's very first block: the
 * block that shows it restarts that channel's effect and leaves silent, the other channel plays on,
 * and the restarted channel then plays. */
template <int N>
void checkNonFiniteInANewChannelsFirstBlock(fxtest::FXWorld& world) {
    SCOPED_TRACE(N);
    ModuleFixture f(world.model(N));
    auto& m = f.as<FX<N>>();
    m.polyphonicMode = true;
    f.connectOutput(0);
    f.connectOutput(1);
    f.setInputs(0, {1.f, INFINITY});
    f.setInputs(1, {1.f, NAN});
    f.run(16);
    ASSERT_NE(m.polyEffects[1], nullptr);
    EXPECT_EQ(f.output(0, 1), 0.f);
    EXPECT_TRUE(std::isfinite(f.output(0, 0)));
    float second = 0.f;
    for (int k = 0; k < 4800; ++k) {
        const float x = static_cast<float>(std::sin(0.05 * k));
        f.setInputs(0, {x, x});
        f.setInputs(1, {x, x});
        f.run(1);
        for (int o : {0, 1})
            for (int c : {0, 1}) ASSERT_TRUE(std::isfinite(f.output(o, c))) << k << " " << o << " " << c;
        second = std::max(second, std::fabs(f.output(0, 1)));
    }
    EXPECT_GT(second, 0.f);
}
}  // namespace

TEST_F(FXAudioPathTest, ANonFiniteSampleInANewChannelsFirstBlockRestartsItsEffect) {
    checkNonFiniteInANewChannelsFirstBlock<24>(world);  // Bramblor: polyphonic from the start
    checkNonFiniteInANewChannelsFirstBlock<3>(world);
    checkNonFiniteInANewChannelsFirstBlock<11>(world);
}

TEST_F(FXAudioPathTest, DravikDistortsEachChannelOnItsOwnAndFollowsTheClock) {
    ModuleFixture f(world.model(15));
    auto& m = f.as<FX<15>>();
    f.connectOutput(0);
    f.connectOutput(1);
    m.params[0].setValue(1.f);  // full Drive
    const std::vector<float> mono = playSine(f, 2.f, 220.f, 9600, 4800);
    for (float x : mono) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(peak(mono), 0.1f);
    // Not a filtered copy of the sine: over whole periods, much of the energy lies off the fundamental.
    double inPhase = 0.0, quadrature = 0.0, energy = 0.0;
    for (size_t k = 0; k < mono.size(); ++k) {
        const double w = 2.0 * M_PI * 220.0 * static_cast<double>(k) / 48000.0;
        inPhase += std::sin(w) * mono[k];
        quadrature += std::cos(w) * mono[k];
        energy += static_cast<double>(mono[k]) * mono[k];
    }
    const double fundamental =
        2.0 * (inPhase * inPhase + quadrature * quadrature) / static_cast<double>(mono.size());
    EXPECT_LT(fundamental / energy, 0.99);

    // Polyphonic: a silent channel stays silent beside a driven one.
    m.polyphonicMode = true;
    f.setInputs(0, {0.f, 0.f});
    f.run(8);
    float silent = 0.f, driven = 0.f;
    for (int k = 0; k < 4800; ++k) {
        f.setInputs(0, {2.f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * k / 48000.0)), 0.f});
        f.run(1);
        driven = std::max(driven, std::fabs(f.output(0, 0)));
        silent = std::max(silent, std::fabs(f.output(0, 1)));
    }
    EXPECT_GT(driven, 0.1f);
    EXPECT_LT(silent, 1e-4f);

    // Clock pulses sync the modulator's rate.
    const Parameter& rate = m.fxStorage->p[8];
    ASSERT_TRUE(rate.can_temposync());
    for (int p = 0; p < 4; ++p) {
        f.setInput(4, 10.f);
        f.run(1);
        f.setInput(4, 0.f);
        f.run(23999);
    }
    EXPECT_TRUE(rate.temposync);
    EXPECT_TRUE(std::isfinite(f.output(0, 0)));
}

TEST_F(FXAudioPathTest, BramblorPublishesPitchAndEnvelope) {
    ModuleFixture f(world.model(24));
    auto& m = f.as<FX<24>>();
    m.polyphonicMode = false;
    f.connectOutput(0);
    f.connectOutput(2);
    f.connectOutput(3);
    // At 10 V the sine's first sample above zero passes the -24 dB threshold on about half its cycles.
    for (int i = 0; i < 24000; ++i) {
        f.setInput(0, 10.f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 48000.0)));
        f.run(1);
    }
    // 1 V per octave with 0 V at 261.63 Hz: the A above reads 0.75 V.
    EXPECT_NEAR(f.output(2), 0.75f, 0.01f);
    // Both outputs are the means of the two sides: the pitch's, and 10 x the envelope's.
    auto* b = static_cast<BramblorEffect*>(m.monoEffect.get());
    const int k = m.bufferPos;
    EXPECT_NEAR(f.output(2), -5.f + 0.5f * (b->detected_pitch[0][k] + b->detected_pitch[1][k]), 1e-5f);
    EXPECT_NEAR(f.output(3), 5.f * (b->envelope_level[0][k] + b->envelope_level[1][k]), 1e-5f);
    EXPECT_GT(f.output(3), 1.f);
}

// 10 ms of 3e38 V (finite, but five times the unit's largest float once it leaves in volts): every
// output stays finite, and the Envelope Follower, which summed two such levels, follows the
// ordinary input within a block of its return instead of some 3,000 samples later.
TEST_F(FXAudioPathTest, BramblorIsFiniteOneBlockAfterAHugeInput) {
    for (bool poly : {true, false}) {
        ModuleFixture f(world.model(24));
        f.as<FX<24>>().polyphonicMode = poly;
        for (int o : {0, 1, 2, 3}) f.connectOutput(o);
        for (int k = 0; k < 1440; ++k) {
            f.setInput(0, k < 480 ? 3e38f : (k / 24) % 2 ? 1.f : -1.f);
            f.run(1);
            for (int o : {0, 1, 2, 3})
                ASSERT_TRUE(std::isfinite(f.output(o))) << poly << " " << k << " " << o;
        }
        EXPECT_GT(f.output(3), 0.f) << poly;
    }
}

// A change of channel count initialises every channel's effect again, which for Reverb 2 keeps its
// lines: the tail rings on through it at the level it had, beside a module whose count stayed.
TEST_F(FXAudioPathTest, AReverb2TailSurvivesAChannelCountChange) {
    ModuleFixture changed(world.model(11)), kept(world.model(11));
    for (ModuleFixture* f : {&changed, &kept}) {
        f->as<FX<11>>().polyphonicMode = true;
        f->connectOutput(0);
        f->connectOutput(1);
        f->setInputs(0, {0.f});
        f->run(16);
        ASSERT_NE(f->as<FX<11>>().polyEffects[0], nullptr);
        for (int k = 0; k < 4800; ++k) {
            f->setInputs(0, {2.f * static_cast<float>(std::sin(0.05 * k))});
            f->run(1);
        }
        f->setInputs(0, {0.f});
        f->run(64);
    }
    changed.setInputs(0, {0.f, 0.f});
    changed.run(8);
    auto level = [](ModuleFixture& f) {
        double e = 0.0;
        for (int k = 0; k < 4800; ++k) {
            f.run(1);
            e += static_cast<double>(f.output(0, 0)) * f.output(0, 0);
        }
        return std::sqrt(e / 4800.0);
    };
    const double after = level(changed), reference = level(kept);
    EXPECT_GT(reference, 1e-3);
    EXPECT_NEAR(after, reference, 0.05 * reference);
    EXPECT_NE(changed.as<FX<11>>().polyEffects[1], nullptr);
}

TEST_F(FXAudioPathTest, ReinitialisingWaitsForTheNextBlock) {
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    f.connectOutput(0);
    f.setInput(0, 1.f);
    f.run(11);
    m.requestReinitialise();
    f.run(5);  // the rest of the block runs untouched
    EXPECT_EQ(m.bufferPos, 0);
    EXPECT_TRUE(m.reinitRequested.load());
    f.run(1);
    EXPECT_FALSE(m.reinitRequested.load());
    EXPECT_EQ(m.bufferPos, 1);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(m.inputL[0][i], 0.f) << i;
        EXPECT_EQ(m.outputL[0][i], 0.f) << i;
    }
}

TEST_F(FXAudioPathTest, ModulationIsNotClampedAndANonFiniteAmountModulatesNothing) {
    // Four inputs at full depth move a slot by the sum of their voltages over 10 V times its range,
    // past four ranges when a module upstream sends more than 10 V; a non-finite amount leaves the
    // knob's value.
    ModuleFixture f(world.model(11));
    auto& m = f.as<FX<11>>();
    const int slot = 1;
    ASSERT_EQ(m.fxStorage->p[slot].valtype, valtype_float);
    m.params[slot].setValue(0.5f);
    for (int k = 0; k < 4; ++k) m.params[FX<11>::depthParamId(slot, k)].setValue(1.f);
    const Parameter& e = m.fxStorage->p[slot];
    const float range = m.paramRange[slot];
    const float base = e.min_value.f + 0.5f * range;
    struct Case {
        float volts, ranges;
    };
    for (Case c : {Case{10.f, 4.f}, Case{25.f, 10.f}, Case{-50.f, -20.f}, Case{1e30f, 4e29f},
                   Case{INFINITY, 0.f}, Case{NAN, 0.f}}) {
        for (int k = 0; k < 4; ++k) f.setInput(5 + k, c.volts);
        f.run(8);
        EXPECT_FLOAT_EQ(cell(m, slot).f, base + c.ranges * range) << c.volts;
    }
}

TEST_F(FXAudioPathTest, EveryEffectIsFiniteAgainOneBlockAfterANonFiniteOrHugeInput) {
    // One sample of NaN, infinity or 1e30 V on both audio inputs: the block that takes or gives a
    // non-finite sample restarts the effect and leaves silent, so nothing non-finite leaves the
    // module, and after a non-finite sample the effect plays on as one that never saw it (the same
    // level within 2x).
    auto rms = [](const std::vector<float>& v, size_t from) {
        double e = 0.0;
        for (size_t k = from; k < v.size(); ++k) e += static_cast<double>(v[k]) * v[k];
        return std::sqrt(e / static_cast<double>(v.size() - from));
    };
    const int types[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 24, 27, 28};
    for (int type : types) {
        for (float bad : {NAN, INFINITY, 1e30f}) {
            ModuleFixture f(world.model(type)), reference(world.model(type));
            for (ModuleFixture* m : {&f, &reference}) {
                m->connectOutput(0);
                m->connectOutput(1);
                playSine(*m, 2.f, 300.f, 1200);
            }
            f.setInput(0, bad);
            f.setInput(1, -bad);
            reference.setInput(0, 0.f);
            reference.setInput(1, 0.f);
            f.run(1);
            reference.run(1);
            f.setInput(1, 0.f);
            reference.setInput(1, 0.f);
            const std::vector<float> after = playSine(f, 2.f, 300.f, 9600);
            const std::vector<float> expected = playSine(reference, 2.f, 300.f, 9600);
            for (size_t k = 0; k < after.size(); ++k)
                ASSERT_TRUE(std::isfinite(after[k]))
                    << "type " << type << " after " << bad << " sample " << k;
            // A huge finite sample is the effect's to ring out at its own gain; only its finiteness
            // is the module's business.
            if (std::isfinite(bad)) continue;
            const double level = rms(after, 4800), expectedLevel = rms(expected, 4800);
            EXPECT_GE(level, 0.5 * expectedLevel) << "type " << type << " after " << bad;
            EXPECT_LT(level, 2.0 * expectedLevel + 1e-3) << "type " << type << " after " << bad;
        }
    }
}
