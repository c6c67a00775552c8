#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "AllocationCounter.hpp"
#include "OscillatorTestSupport.h"
#include <rack/random.hpp>

// Every classic oscillator, rendered from a fixed start, gives the same bits on every target: the
// fingerprints were taken on one and are checked on all.
namespace {
// The fingerprints were recorded from this start value, not the usual offset basis.
uint64_t fingerprint(const std::vector<float>& a, const std::vector<float>& b) {
    return zazivi::testing::FloatBitsDigest(1469598103934665603ull).addAll(a).addAll(b).value();
}

// Inputs built from exact values only, so that no library function of a target shapes them.
std::vector<float> ramp(int n, float amplitude, int harmonic) {
    std::vector<float> f(n);
    for (int i = 0; i < n; ++i) f[i] = amplitude * (static_cast<float>((i * harmonic) % n) / n * 2.f - 1.f);
    return f;
}

uint64_t render(int type) {
    osctest::OscillatorRig rig(type, 0, 0, true);
    rig.slot().retrigger.value.b = true;
    osctest::buildWavetable(rig.slot().wavetable, 256,
                            {ramp(256, 0.5f, 1), ramp(256, 0.375f, 3), ramp(256, 0.25f, 5)}, wtf_int16);
    rig.spawn();
    // Three unison voices wherever the type offers them; a parameter moved on the way.
    if (type != ot_FM2 && type != ot_FM3 && type != ot_audioinput) rig.setInt(6, 3);
    rig.syncValues();
    for (int k = 0; k < 16; ++k) {
        rig.storage->audioIn[0][k] = static_cast<float>(k % 5) * 0.125f - 0.25f;
        rig.storage->audioIn[1][k] = static_cast<float>(k % 3) * 0.25f - 0.25f;
    }
    rack::random::seed(7);  // the drift sources draw from this thread's generator
    rig.osc().init(57.f, false, false);
    rig.render(40, 57.f, true, 0.f);
    rig.setFloat(0, 0.6f);
    rig.setFloat(1, 0.3f);
    rig.render(40, 57.5f, true, 0.f);
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = static_cast<float>(k % 4) * 0.5f - 0.75f;
    rig.osc().assign_fm(fm);
    rig.render(20, 57.f, true, 0.f, true, 0.3f);
    return fingerprint(rig.left, rig.right);
}
}  // namespace

TEST(OscillatorRendering, SameBitsOnEveryTarget) {
    struct Case {
        int type;
        const char* name;
    } cases[] = {
        {ot_classic, "classic"}, {ot_wavetable, "wavetable"},
        {ot_shnoise, "shnoise"}, {ot_audioinput, "audioinput"},
        {ot_FM3, "fm3"},         {ot_FM2, "fm2"},
        {ot_window, "window"},   {ot_modern, "modern"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(zazivi::testing::matchesPinned(std::string("oscillator/") + c.name, render(c.type)));
}

// A lone voice whose blocks switch between stereo and the left alone: its right side, copied from
// the left while they agree, stands as it would have been worked out when they part and after.
TEST(OscillatorRendering, ALoneVoiceSwitchingBetweenStereoAndLeftOnly) {
    for (const auto& [type, name] :
         {std::pair{ot_classic, "classic"}, std::pair{ot_wavetable, "wavetable"}}) {
        osctest::OscillatorRig rig(type, 0, 0, true);
        rig.slot().retrigger.value.b = true;
        osctest::buildWavetable(rig.slot().wavetable, 256, {ramp(256, 0.5f, 1), ramp(256, 0.375f, 3)},
                                wtf_int16);
        rig.spawn();
        rig.osc().init(57.f, false, false);
        for (const auto& [blocks, stereo] :
             {std::pair{9, true}, {3, false}, {7, true}, {1, false}, {5, true}})
            rig.render(blocks, 57.f, stereo, 0.f);
        EXPECT_TRUE(zazivi::testing::matchesPinned(std::string("oscillator/lone-voice-") + name,
                                                   fingerprint(rig.left, rig.right)))
            << name;
    }
}

// A VCO channel starts (init) and renders (process_block) on the audio thread: neither allocates.
TEST(OscillatorRendering, StartingAndRenderingAllocateNothing) {
    namespace counter = zazivi::runner::AllocationCounter;
    ASSERT_TRUE(counter::installed());
    for (int type :
         {ot_classic, ot_wavetable, ot_shnoise, ot_audioinput, ot_FM3, ot_FM2, ot_window, ot_modern}) {
        osctest::OscillatorRig rig(type, 1, 0, true);
        osctest::buildWavetable(rig.slot().wavetable, 256, {ramp(256, 0.5f, 1), ramp(256, 0.25f, 2)},
                                wtf_int16);
        rig.setInt(6, 4);
        rig.spawn();
        float fm[16] = {0.5f, -0.5f};
        rig.osc().assign_fm(fm);
        Oscillator& o = rig.osc();
        counter::reset();
        {
            counter::Scope counting;
            for (int restart = 0; restart < 2; ++restart) {
                o.init(60.f, restart == 1, true);
                for (int b = 0; b < 20; ++b) o.process_block(60.f + b, 0.5f, b & 1, b & 2, 0.3f);
            }
        }
        EXPECT_EQ(counter::count(), 0u) << osc_type_names[type];
    }
}
