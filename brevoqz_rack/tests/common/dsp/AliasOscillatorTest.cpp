#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dsp/OscillatorChoiceNames.h"
#include "OscillatorTestSupport.h"
#include "dsp/AliasOscillator.h"
#include "dsp/SineOscillator.h"

using osctest::OscillatorRig;
using AO = AliasOscillator;

namespace {

// An Alias slot at its defaults, retriggered (phase 0), neutral character, rendered without drift.
struct AliasRig : OscillatorRig {
    AliasRig() : OscillatorRig(ot_alias) {
        slot().retrigger.value.b = true;
        storage->getPatch().character.value.i = 1;
        syncValues();
        osc().init(60.f, false, false);
    }
    AO& alias() { return static_cast<AO&>(osc()); }
    void restart(bool display = false) { osc().init(60.f, display, false); }
    // One block; returns the bytes each sample of voice 0 was made from, taken back from the output
    // of a single uncrushed voice at gain 1.
    void block(float pitch = 60.f, bool stereo = false) {
        left.clear();
        right.clear();
        render(1, pitch, stereo);
    }
    // The top phase bytes of voice 0 over the next block, from its phase and step.
    std::vector<uint8_t> phaseBytes(float pitch = 60.f) {
        const uint32_t start = alias().phase[0];
        block(pitch);
        const uint32_t step = (alias().phase[0] - start) / 16u;
        std::vector<uint8_t> t;
        for (uint32_t k = 0; k < 16; ++k) t.push_back(static_cast<uint8_t>((start + k * step) >> 24));
        return t;
    }
};

float sampleOf(int byte) {
    return static_cast<float>(byte - 127) * 0.003921569f;
}

}  // namespace

TEST(AliasOscillator, ControlsDefaultsAndExtraConfig) {
    AliasRig rig;
    const struct {
        const char* name;
        int ctrltype;
        float value;
    } expected[] = {{"Shape", ctl_alias_wave, 0},
                    {"Wrap", ctl_percent, 0},
                    {"Mask", ctl_alias_mask, 0},
                    {"Threshold", ctl_alias_threshold, 0.5f},
                    {"Bitcrush", ctl_bitcrush_bits, 8},
                    {"Unison Detune", ctl_unison_detune, 0.2f},
                    {"Unison Voices", ctl_unison_voices, 1}};
    for (int i = 0; i < 7; ++i) {
        const Parameter& p = rig.param(i);
        EXPECT_STREQ(p.get_name(), expected[i].name);
        EXPECT_EQ(p.ctrltype, expected[i].ctrltype) << i;
        const float v = p.valtype == valtype_int ? static_cast<float>(p.value.i) : p.value.f;
        EXPECT_FLOAT_EQ(v, expected[i].value) << i;
    }
    EXPECT_EQ(rig.param(AO::ao_wave).max_value.i, 17);
    EXPECT_EQ(rig.param(AO::ao_wave).user_data, &AO::waveRemapper());
    EXPECT_EQ(rig.param(AO::ao_threshold).user_data, &ALWAYS255COUNTEDSET);
    EXPECT_EQ(rig.param(AO::ao_threshold).default_value.f, 0.5f);
    EXPECT_FLOAT_EQ(rig.param(AO::ao_unison_detune).default_value.f, 0.1f);  // the type's own default
    EXPECT_EQ(rig.param(AO::ao_mask).deform_type, 0);
    EXPECT_EQ(rig.slot().extra_config_count, 16);
    for (int h = 0; h < 16; ++h) EXPECT_FLOAT_EQ(rig.slot().extra_config_data[h], 1.f / float(h + 1));
    rig.setInt(AO::ao_wave, 10);
    EXPECT_EQ(rig.param(AO::ao_wave).get_display(), "TX 2 Wave");
}

TEST(AliasOscillator, WaveMenuOrderGroupsAndNames) {
    const auto& r = AO::waveRemapper();
    const std::vector<int> order{0, 1, 2, 3, 17, 9, 10, 11, 12, 13, 14, 15, 16, 4, 5, 8, 6, 7};
    EXPECT_EQ(r.totalIndexOrdering(), order);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(r.remapStreamedIndexToDisplayIndex(order[i]), int(i));
    EXPECT_EQ(r.remapStreamedIndexToDisplayIndex(40), 40);
    EXPECT_TRUE(r.hasGroupNames());
    EXPECT_FALSE(r.sortGroupNames());
    EXPECT_TRUE(r.useRemappedOrderingForGroupsIfNotSorted());
    EXPECT_TRUE(r.supportsTotalIndexOrdering());
    const struct {
        int wave;
        const char *name, *group;
    } cases[] = {{0, "Sine", ""},
                 {3, "Noise", ""},
                 {4, "This Alias Instance", "Memory From..."},
                 {5, "Oscillator Data", "Memory From..."},
                 {6, "Scene Data", "Memory From..."},
                 {7, "DAW Chunk Data", "Memory From..."},
                 {8, "Step Sequencer Data", "Memory From..."},
                 {9, "Audio In", ""},
                 {10, "TX 2", "Quadrant Shaping"},
                 {16, "TX 8", "Quadrant Shaping"},
                 {17, "Additive", ""},
                 {18, "ERROR", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(r.nameAtStreamedIndex(c.wave), c.name) << c.wave;
        EXPECT_EQ(r.groupNameAtStreamedIndex(c.wave), c.group) << c.wave;
    }
    EXPECT_EQ(ALWAYS255COUNTEDSET.getCountedSetSize(), 255);
}

TEST(AliasOscillator, TablesFollowTheirFormulasAndMatchOnEveryTarget) {
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(AO::alias_sinetable[i],
                  static_cast<uint8_t>(std::floor(127.5 + 127.5 * std::sin(2 * M_PI * i / 256))))
            << i;
    EXPECT_EQ(AO::alias_sinetable[64], 255);
    EXPECT_EQ(AO::alias_sinetable[192], 0);
    const auto& shaped = AO::shaped_sinetable();
    for (int r = 0; r < 7; ++r) {
        // Entry 0 is the shape at sine 0, cosine 1; entry 255 a full turn later.
        const float v = SineOscillator::valueFromSinAndCos(0.f, 1.f, r + 1);
        EXPECT_EQ(shaped[r][0], static_cast<uint8_t>((double(v) + 1.0) * 0.5 * 255.0)) << r;
    }
    EXPECT_TRUE(zazivi::testing::matchesPinned(
        "alias/shaped-sine-tables",
        zazivi::testing::FloatBitsDigest().addBytes(shaped.data(), sizeof(shaped)).value()));
}

TEST(AliasOscillator, DefaultSineAndTheBytePath) {
    // wrap, mask, threshold -> the byte read from the sine table for phase byte t.
    const auto tableByte = [](int t, float wrap, float mask, float threshold) {
        const float m = 1.f + 15.f * wrap;
        const auto mb = static_cast<uint8_t>(mask * 255.f), tb = static_cast<uint8_t>(threshold * 255.f);
        auto w = static_cast<uint8_t>(static_cast<unsigned>(static_cast<float>(t ^ mb) * m));
        if (w > tb) w = static_cast<uint8_t>(w + 127 - tb);
        return AO::alias_sinetable[255 - w];
    };
    const struct {
        float wrap, mask, threshold;
    } cases[] = {{0, 0, 0.5f}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0.5f}, {1, 0, 0.5f}, {0.3f, 0.4f, 0.2f}};
    for (const auto& c : cases) {
        AliasRig rig;
        rig.setFloat(AO::ao_wrap, c.wrap);
        rig.setFloat(AO::ao_mask, c.mask);
        rig.setFloat(AO::ao_threshold, c.threshold);
        for (int b = 0; b < 4; ++b) {
            const auto t = rig.phaseBytes(90.f);
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(rig.left[k], sampleOf(tableByte(t[k], c.wrap, c.mask, c.threshold)))
                    << c.wrap << " " << c.mask << " " << c.threshold << " k " << k;
        }
    }
    // Defaults: the threshold byte 127 leaves every byte in place, so the plain 8-bit sine plays.
    AliasRig rig;
    const auto t = rig.phaseBytes(90.f);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(rig.left[k], sampleOf(AO::alias_sinetable[255 - t[k]]));
}

TEST(AliasOscillator, RampPulseAndCrush) {
    const struct {
        int wave, deform;
        float threshold, mask, bits;
        int (*byte)(int t);
    } cases[] = {
        {AO::aow_ramp, 0, 1.f, 0.f, 8.f, [](int t) { return t; }},
        {AO::aow_ramp, 0, 0.5f, 0.f, 8.f, [](int t) { return t > 127 ? 255 - t : t; }},
        {AO::aow_ramp, 1, 0.5f, 1.f, 8.f, [](int t) { return t > 127 ? 255 - t : t ^ 255; }},
        {AO::aow_pulse, 0, 0.5f, 0.f, 8.f, [](int t) { return t > 127 ? 255 : 0; }},
        {AO::aow_pulse, 0, 0.5f, 1.f, 8.f, [](int t) { return (t ^ 255) > 127 ? 255 : 0; }},
        // One bit: every byte but 255 lands on 0, 255 on one half.
        {AO::aow_pulse, 0, 0.5f, 0.f, 1.f, [](int t) { return t > 127 ? 255 : 127; }},
    };
    for (const auto& c : cases) {
        AliasRig rig;
        rig.setInt(AO::ao_wave, c.wave);
        rig.param(AO::ao_mask).deform_type = c.deform;
        rig.setFloat(AO::ao_threshold, c.threshold);
        rig.setFloat(AO::ao_mask, c.mask);
        rig.setFloat(AO::ao_bit_depth, c.bits);
        for (int b = 0; b < 8; ++b) {
            const auto t = rig.phaseBytes(100.f);
            for (int k = 0; k < 16; ++k) {
                float expected = sampleOf(c.byte(t[k]));
                if (c.bits == 1.f) expected = c.byte(t[k]) == 255 ? 0.5f : 0.f;
                ASSERT_EQ(rig.left[k], expected) << c.wave << " deform " << c.deform << " t " << int(t[k]);
            }
        }
    }
    // 7.99 bits already crushes: Q = 2^7.99, truncated toward zero.
    AliasRig rig;
    rig.setFloat(AO::ao_bit_depth, 7.99f);
    const auto t = rig.phaseBytes(90.f);
    const float q = powf(2.f, 7.99f);
    for (int k = 0; k < 16; ++k) {
        const float s = sampleOf(AO::alias_sinetable[255 - t[k]]);
        EXPECT_EQ(rig.left[k], static_cast<float>(static_cast<int>(s * q)) * (1.f / q));
    }
}

TEST(AliasOscillator, NoiseStepsByTheThresholdDivisorAndStartsFixedForTheDisplay) {
    std::vector<float> first;
    for (int run = 0; run < 2; ++run) {
        AliasRig rig;
        rig.setInt(AO::ao_wave, AO::aow_noise);
        rig.setFloat(AO::ao_threshold, 0.f);  // divisor 8
        rig.setFloat(AO::ao_mask, 1.f);       // no effect on noise
        rig.restart(true);
        EXPECT_EQ(rig.alias().noise[0].w, 73);
        rig.render(8, 60.f);
        if (run == 0)
            first = rig.left;
        else
            EXPECT_EQ(rig.left, first);
    }
    // The counter follows the phase byte; with divisor 8 the byte changes at most 32 times a cycle.
    AliasRig rig;
    rig.setInt(AO::ao_wave, AO::aow_noise);
    rig.setFloat(AO::ao_threshold, 0.f);
    rig.restart(true);
    int changes = 0;
    uint8_t last = rig.alias().noise[0].w;
    for (int b = 0; b < 64; ++b) {
        const auto t = rig.phaseBytes(40.f);
        EXPECT_EQ(rig.alias().noise[0].counter, t[15]);  // caught up with the last sample's byte
        if (rig.alias().noise[0].w != last) ++changes;
        last = rig.alias().noise[0].w;
        for (float x : rig.left) EXPECT_LE(std::fabs(x), 0.5f);
    }
    EXPECT_GT(changes, 0);
    // Wrap is a gain with clipping.
    AliasRig loud;
    loud.setInt(AO::ao_wave, AO::aow_noise);
    loud.setFloat(AO::ao_wrap, 1.f);
    loud.restart(true);
    loud.render(32, 80.f);
    for (float x : loud.left) {
        EXPECT_GE(x, sampleOf(0));
        EXPECT_LE(x, sampleOf(253));
    }
}

TEST(AliasOscillator, UnisonGainsPanAndDetune) {
    const struct {
        int n;
        std::vector<float> offset, left, right;
    } cases[] = {
        {1, {0}, {1}, {1}},
        {2, {-1, 1}, {0, 2 / std::sqrt(2.f)}, {2 / std::sqrt(2.f), 0}},
        {3,
         {-1, 0, 1},
         {0, 1 / std::sqrt(3.f), 2 / std::sqrt(3.f)},
         {2 / std::sqrt(3.f), 1 / std::sqrt(3.f), 0}},
    };
    for (const auto& c : cases) {
        AliasRig rig;
        rig.param(AO::ao_unison_voices).value.i = c.n;
        rig.restart();
        EXPECT_EQ(rig.alias().voiceCount, c.n);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_FLOAT_EQ(rig.alias().unisonOffset[i], c.offset[i]) << c.n << " " << i;
            EXPECT_NEAR(rig.alias().gainLeft[i], c.left[i], 1e-6) << c.n << " " << i;
            EXPECT_NEAR(rig.alias().gainRight[i], c.right[i], 1e-6) << c.n << " " << i;
        }
    }
    // Absolute detune (extended value 0.5): two voices 8 Hz either side of the note at any pitch.
    for (float pitch : {45.f, 69.f, 100.f}) {
        AliasRig rig;
        rig.param(AO::ao_unison_voices).value.i = 2;
        rig.param(AO::ao_unison_detune).absolute = true;
        rig.setFloat(AO::ao_unison_detune, 0.5f);
        rig.restart();
        rig.block(pitch);
        const double hzPerStep = 1.0 / (rig.storage->sampleRateOversampledInv * 4294967296.0);
        const double f = double(rig.storage->note_to_pitch(pitch)) * 8.17579891564371;
        EXPECT_NEAR(double(rig.alias().phase[0] / 16u) * hzPerStep, f - 8.0, 0.01) << pitch;
        EXPECT_NEAR(double(rig.alias().phase[1] / 16u) * hzPerStep, f + 8.0, 0.01) << pitch;
    }
    // Frequencies at or below 1 Hz play at 1 Hz.
    AliasRig low;
    low.block(-200.f);
    const double oneHz = low.storage->sampleRateOversampledInv * 4294967296.0;
    EXPECT_EQ(low.alias().phase[0], 16u * static_cast<uint32_t>(static_cast<int64_t>(oneHz)));
}

TEST(AliasOscillator, VoiceCountsOutsideTheRangeStayInsideTheArrays) {
    AliasRig many;
    many.param(AO::ao_unison_voices).value.i = 40;
    many.restart();
    EXPECT_EQ(many.alias().voiceCount, AO::max_unison);
    many.render(4, 60.f, true);
    for (float x : many.left) EXPECT_TRUE(std::isfinite(x));

    AliasRig none;
    none.param(AO::ao_unison_voices).value.i = 0;
    none.restart();
    none.render(2, 60.f, true);
    for (float x : none.left) EXPECT_EQ(x, 0.f);
    for (float x : none.right) EXPECT_EQ(x, 0.f);
}

TEST(AliasOscillator, MonoFoldsAndShapesOutOfRangeKeepTheLastBlock) {
    // Mono: the right array keeps the unfolded right sum, the left holds (L + R) / 2.
    AliasRig one;
    const auto t = one.phaseBytes(72.f);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(one.alias().outputRight[k], sampleOf(AO::alias_sinetable[255 - t[k]]));
        EXPECT_EQ(one.left[k], one.alias().outputRight[k]);  // (L + R) / 2 of one voice at gains 1
    }

    float before[16];
    std::copy(std::begin(one.alias().outputLeft), std::end(one.alias().outputLeft), before);
    one.setInt(AO::ao_wave, 18);
    one.block();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(one.alias().outputLeft[k], before[k]);
    one.setInt(AO::ao_wave, 256);  // the low 8 bits: the sine
    one.block();
    EXPECT_NE(one.alias().outputLeft[3], before[3]);
}

TEST(AliasOscillator, AdditiveTableAndItsRebuildCountdown) {
    AliasRig rig;
    rig.setInt(AO::ao_wave, AO::aow_additive);
    for (float& a : rig.slot().extra_config_data) a = 0.f;
    rig.block();
    for (uint8_t b : rig.alias().dynamicTable) EXPECT_EQ(b, 127);
    for (float x : rig.left) EXPECT_EQ(x, 0.f);

    // Harmonic 1 alone at full weight: entry i = 127 + floor((sine[i] - 127) * 127 / 256).
    rig.slot().extra_config_data[0] = 1.f;
    for (int b = 0; b < 20; ++b) rig.block();
    EXPECT_EQ(rig.alias().dynamicTable[64], 127);  // not rebuilt for 20 blocks
    rig.block();
    for (int i = 0; i < 256; ++i) {
        const int product = (int(AO::alias_sinetable[i]) - 127) * 127;
        EXPECT_EQ(rig.alias().dynamicTable[i], 127 + (product >> 8)) << i;
    }
    EXPECT_EQ(rig.alias().dynamicTable[64], 127 + 63);
    EXPECT_EQ(rig.alias().dynamicTable[192], 127 - 64);

    // NaN amplitudes weigh nothing.
    rig.slot().extra_config_data[1] = std::numeric_limits<float>::quiet_NaN();
    rig.alias().additiveCountdown = 0;
    rig.block();
    for (uint8_t b : rig.alias().dynamicTable) EXPECT_EQ(b, 127);

    // An Audio In block sends the next Additive block straight to a rebuild.
    rig.slot().extra_config_data[1] = 0.f;
    rig.setInt(AO::ao_wave, AO::aow_audiobuffer);
    rig.block();
    EXPECT_EQ(rig.alias().additiveCountdown, 0);
    rig.setInt(AO::ao_wave, AO::aow_additive);
    rig.block();
    EXPECT_EQ(rig.alias().dynamicTable[64], 127 + 63);
    EXPECT_EQ(rig.alias().additiveCountdown, 20);
}

TEST(AliasOscillator, AudioInFillsTheFirst64EntriesFromAnyInput) {
    AliasRig rig;
    // Before any table is built, the dynamic table is silence.
    for (uint8_t b : rig.alias().dynamicTable) EXPECT_EQ(b, 127);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        uint8_t byte;
    } cases[] = {{0.25f, 63}, {-0.5f, 128}, {0.f, 0}, {nan, 0}, {inf, 0}, {-inf, 0}, {1.f, 255}};
    for (int j = 0; j < 16; ++j) {
        rig.storage->audioIn[0][j] = cases[j % 7].in;
        rig.storage->audioIn[1][j] = cases[(j + 1) % 7].in;
    }
    rig.setInt(AO::ao_wave, AO::aow_audiobuffer);
    rig.block();
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(rig.alias().dynamicTable[4 * j], cases[j % 7].byte) << j;
        EXPECT_EQ(rig.alias().dynamicTable[4 * j + 2], cases[j % 7].byte) << j;
        EXPECT_EQ(rig.alias().dynamicTable[4 * j + 1], cases[(j + 1) % 7].byte) << j;
        EXPECT_EQ(rig.alias().dynamicTable[4 * j + 3], cases[(j + 1) % 7].byte) << j;
    }
    for (int i = 64; i < 256; ++i) EXPECT_EQ(rig.alias().dynamicTable[i], 127);
    for (float x : rig.left) EXPECT_TRUE(std::isfinite(x));
    // Huge inputs wrap as whole numbers do, the same on every target.
    for (int j = 0; j < 16; ++j) rig.storage->audioIn[0][j] = rig.storage->audioIn[1][j] = 3.0e30f;
    rig.block();
    EXPECT_EQ(rig.alias().dynamicTable[0], rig.alias().dynamicTable[1]);
}

TEST(AliasOscillator, MemoryWavesReadSnapshotsWithinTheirObjects) {
    for (int wave = AO::aow_mem_alias; wave <= AO::aow_mem_stepseqdata; ++wave) {
        AliasRig rig;
        rig.setInt(AO::ao_wave, wave);
        rig.param(AO::ao_unison_voices).value.i = 4;
        rig.restart();
        rig.render(16, 70.f, true);
        for (float x : rig.left) EXPECT_LE(std::fabs(x), 2.f) << wave;
    }
    // The DAW record is shorter than 256 bytes and zeroed: the wave reads zeros throughout.
    AliasRig daw;
    daw.setInt(AO::ao_wave, AO::aow_mem_dawextra);
    daw.render(4, 70.f);
    for (float x : daw.left) EXPECT_EQ(x, sampleOf(0));
}

TEST(AliasOscillator, FMDepthGlidesFromItsFirstTarget) {
    AliasRig rig;
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = 0.25f;
    rig.osc().assign_fm(fm);
    rig.render(1, 60.f, false, 0.f, true, 1.f);
    EXPECT_FLOAT_EQ(rig.alias().fmDepth.value, 16.f);  // the first FM block starts at its target
    rig.render(1, 60.f, false, 0.f, true, 0.5f);
    EXPECT_NEAR(rig.alias().fmDepth.value, 2.f + 14.f * std::pow(0.996f, 16.f), 1e-3);
    // Without FM the glide still steps toward the last target.
    const float v = rig.alias().fmDepth.value;
    rig.render(1, 60.f);
    EXPECT_LT(rig.alias().fmDepth.value, v);

    // Ports may carry anything: NaN and huge modulators and depths stay defined.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
        for (float& x : fm) x = bad;
        rig.render(2, 60.f, true, 0.f, true, 1.f);
        rig.render(1, 60.f, true, 0.f, true, bad);
    }
    for (float x : rig.left) EXPECT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(rig.alias().fmDepth.value));

    // FM asked for with no modulator given plays without it.
    AliasRig bare;
    bare.render(1, 60.f, false, 0.f, true, 1.f);
    EXPECT_TRUE(std::isfinite(bare.left[15]));
}

TEST(AliasOscillator, EveryVariantRendersTheSameNumbersOnEveryTarget) {
    zazivi::testing::FloatBitsDigest digest;  // over the samples' bytes, as recorded
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = 0.02f * static_cast<float>(k) - 0.15f;
    for (int wave = 0; wave < AO::ao_n_waves; ++wave) {
        const bool memory = wave >= AO::aow_mem_alias && wave <= AO::aow_mem_stepseqdata;
        for (bool crush : {false, true})
            for (bool withFM : {false, true}) {
                AliasRig rig;
                rig.setInt(AO::ao_wave, wave);
                rig.setFloat(AO::ao_wrap, 0.2f);
                rig.setFloat(AO::ao_mask, 0.1f);
                rig.setFloat(AO::ao_threshold, 0.7f);
                rig.setFloat(AO::ao_bit_depth, crush ? 3.5f : 8.f);
                // Noise draws its start from the generator: the display start makes it repeatable.
                const bool display = wave == AO::aow_noise;
                rig.param(AO::ao_unison_voices).value.i = 3;
                rig.storage->getPatch().character.value.i = 2;
                rig.osc().init(60.f, display, false);
                for (int j = 0; j < 16; ++j)
                    rig.storage->audioIn[0][j] = rig.storage->audioIn[1][j] = 0.03f * j;
                rig.osc().assign_fm(fm);
                rig.render(24, 57.f, true, 0.f, withFM, 0.6f);
                for (float x : rig.left) ASSERT_TRUE(std::isfinite(x)) << wave;
                if (memory) continue;  // object bytes differ from run to run
                digest.addBytes(rig.left.data(), rig.left.size() * sizeof(float));
                digest.addBytes(rig.right.data(), rig.right.size() * sizeof(float));
            }
    }
    EXPECT_TRUE(zazivi::testing::matchesPinned("alias/every-variant", digest.value()));
}

TEST(AliasOscillator, InitSeedsPhasesFromTheStorageUnlessRetriggered) {
    AliasRig rig;
    rig.slot().retrigger.value.b = false;
    rig.param(AO::ao_unison_voices).value.i = 4;
    rig.restart();
    int nonzero = 0;
    for (int i = 0; i < 4; ++i) nonzero += rig.alias().phase[i] != 0;
    EXPECT_GT(nonzero, 0);
    rig.restart(true);  // display: one voice at phase 0
    EXPECT_EQ(rig.alias().voiceCount, 1);
    EXPECT_EQ(rig.alias().phase[0], 0u);

    // A scratch oscillator without values names its controls and renders silence.
    osctest::OscillatorBuffer buf;
    Oscillator* scratch = spawn_osc(ot_alias, nullptr, &rig.slot(), nullptr, buf.bytes);
    EXPECT_NE(dynamic_cast<AO*>(scratch), nullptr);
    scratch->init_ctrltypes(0, 0);
    scratch->init(60.f, false, true);
    scratch->process_block(60.f);
    EXPECT_EQ(scratch->outputLeft[5], 0.f);
    scratch->~Oscillator();
}
