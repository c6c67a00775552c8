#include <gtest/gtest.h>

#include "ParameterTestSupport.h"

using paramtest::typed;

namespace {
std::string shown(int ctype, float v) {
    return typed(ctype, v).get_display();
}
}  // namespace

TEST(ParameterDisplay, TextsByControlTypeToTheCharacter) {
    struct Case {
        int type;
        float v;
        const char* text;
    };
    const Case cases[] = {
        {ctl_none, 5, "-"},
        {ctl_percent, 0.5f, "50.00 %"},
        {ctl_stereo_balance, -1.f, "-100.00 % (Left)"},
        {ctl_stereo_balance, 0.f, "0.00 % (Stereo)"},
        {ctl_stereo_balance, 1.f, "100.00 % (Right)"},
        {ctl_stereo_balance, -0.8f, "-80.00 %"},
        {ctl_freq_audible, 3.f, "523.25 Hz"},
        {ctl_envtime, -6.7f, "9.6 ms"},
        {ctl_envtime, 0.f, "1.00 s"},
        {ctl_envtime, -8.f, "0.0 ms"},  // the minimum shows its display value 0
        {ctl_envtime_with_forever, 5.f, "Forever"},
        {ctl_amplitude, 0.f, "-inf dB"},
        {ctl_amplitude, 0.5f, "-18.00 dB"},
        {ctl_pitch_semitones, 2.f, "2.00 semitones"},
        {ctl_unison_voices, 1, "1 voice"},
        {ctl_unison_voices, 2, "2 voices"},
        {ctl_midi_key, 60, "C4"},
        {ctl_midi_key, 0, "C-1"},
        {ctl_midi_key, 61, "C#4"},
        {ctl_ventoria_param, 0.5f, "0.500 "},
        {ctl_compressor_ratio, 4.f, "1 : 4.00"},
        {ctl_off_on, 0.7f, "On"},
        {ctl_fm_ratio, 3.f, "C : 3.00"},
        {ctl_fm_ratio_int, 3, "C : 3"},
        {ctl_pitchbend_range, 2, "2 semitones"},
        {ctl_reverb_shape, 1, "Type 2"},
        {ctl_env_shape, 1, "Quadratic"},
        {ctl_env_attack_shape, 2, "Concave"},
        {ctl_fm_routing, 3, "2 > 1 < 3"},
        {ctl_filter_type, 33, "MULTI Tri-pole"},
        {ctl_waveshaper_type, 42, "Soft Single Fold"},
        {ctl_play_mode, 4, "Mono (Single Trigger & Fingered Portamento)"},
        {ctl_osc_type, 11, "Alias"},
        {ctl_fx_type, 27, "Spring Reverb"},
        {ctl_lfo_shape, 7, "Step Sequencer"},
        {ctl_alias_wave, 17, "Additive"},
        {ctl_granular_quality, 2, "16k 8-bit Stereo"},
        {ctl_sine_shape, 3, "Wave 4 (TX 4)"},
        {ctl_ringmod_shape, 28, "Audio In"},
        {ctl_ringmod_shape, 20, "Wave 21"},
        {ctl_sine_behavior, 0, "Legacy (<v1.6.2)"},
        {ctl_vocoder_bands, 16, "16 bands"},
        {ctl_distortion_model, 5, "OJD"},
        {ctl_phaser_stages, 1, "Legacy (4 stages)"},
        {ctl_phaser_stages, 8, "8"},
        {ctl_string_exciter, 14, "Audio In"},
        {ctl_korrel_engine, 15, "Analog Hi-Hat"},
        {ctl_ensemble_stages, 6, "BBD 4096 Stages"},
        {ctl_midside_matrix, 2, "M-S > L-R"},
        {ctl_granular_mode, 1, "Pitch Shifter"},
        {ctl_octave, -2, "-2"},
        {ctl_dynamics_release, 0.5f, "100.00 ms"},
        {ctl_bool_mute, 0, "Off"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.type, c.v), c.text) << "type " << c.type << " at " << c.v;
}

TEST(ParameterDisplay, ExtendedAbsoluteAndTempoSyncedForms) {
    Parameter ratio = typed(ctl_fm_ratio, 8.f);
    ratio.set_extend_range(true);
    EXPECT_EQ(ratio.get_display(), "C : 1 / 16.50");
    Parameter absRatio = typed(ctl_fm_ratio, 16.f);
    absRatio.absolute = true;
    EXPECT_EQ(absRatio.get_display(), "440.00 Hz");

    Parameter bend = typed(ctl_pitchbend_range);
    bend.set_extend_range(true);
    bend.value.i = 150;
    EXPECT_EQ(bend.get_display(), "1.50 semitones");

    Parameter pitch = typed(ctl_osc_pitch, 1.f);
    pitch.absolute = true;
    EXPECT_EQ(pitch.get_display(), "10.00 Hz");

    Parameter env = typed(ctl_envtime, 0.f);
    env.temposync = true;
    EXPECT_EQ(env.get_display(), "1/2 note");
    Parameter rate = typed(ctl_lfo_rate, -7.f);
    rate.temposync = true;
    EXPECT_EQ(rate.get_display(), "64 whole notes");
    rate.value.f = 1.f;
    EXPECT_EQ(rate.get_display(), "1/4 note");
}

TEST(ParameterDisplay, TempoSyncNotation) {
    Parameter p;
    const std::pair<float, const char*> cases[] = {{0.f, "1/2 note"},
                                                   {-1.f, "1/4 note"},
                                                   {1.f, "whole note"},
                                                   {2.f, "double whole note"},
                                                   {-2.f + 0.5849625f, "1/8 dotted"},
                                                   {-2.f + 0.4150375f, "1/4 triplet"},
                                                   {1.5849625f, "whole dotted"},
                                                   {1.4150375f, "double whole triplet"},
                                                   {4.f, "8 whole notes"},
                                                   {4.5849625f, "12 whole notes"},
                                                   {4.2f, "13 whole triplets"},
                                                   {0.4150375f, "whole triplet"}};
    for (auto [v, text] : cases) EXPECT_EQ(p.tempoSyncNotationValue(v), text) << v;
}

TEST(ParameterDisplay, ExternalPositionsAreConvertedByValueType) {
    EXPECT_EQ(typed(ctl_lfo_shape).get_display(true, 0.25f), "Square");
    EXPECT_EQ(typed(ctl_percent).get_display(true, 0.25f), "25.00 %");
    EXPECT_EQ(typed(ctl_bool).get_display(true, 0.75f), "On");
    char buf[256];
    typed(ctl_percent, 1.f).get_display(buf);
    EXPECT_STREQ(buf, "100.00 %");
}

TEST(ParameterDisplay, ExternalFormatterFormatsOrFallsBackToLinear) {
    struct Formatter : ParameterExternalFormatter {
        bool formatValue(const Parameter*, float v, char* txt, int len) const override {
            std::snprintf(txt, len, "ext %.1f", v);
            return v > 0.2f;
        }
        bool stringToValue(const Parameter*, const char*, float&) const override { return false; }
    } fmtr;
    Parameter p = typed(ctl_ventoria_param, 0.5f);
    p.set_user_data(&fmtr);
    EXPECT_EQ(p.get_display(), "ext 0.5");
    p.value.f = 0.1f;
    EXPECT_EQ(p.get_display(), "0.100 ");
}

TEST(ParameterDisplay, AlternativeTexts) {
    char buf[256];
    typed(ctl_freq_audible, 0.4f).get_display_alt(buf);
    EXPECT_STREQ(buf, "~A4");
    typed(ctl_freq_middle_c, 2.f).get_display_alt(buf);
    EXPECT_STREQ(buf, "~D4");
    typed(ctl_alias_mask, 0.5f).get_display_alt(buf);
    EXPECT_STREQ(buf, "01111111");
    typed(ctl_alias_mask, 0.3f).get_display_alt(buf);
    EXPECT_STREQ(buf, "01001100");
    typed(ctl_lfo_rate, 1.f).get_display_alt(buf);
    EXPECT_STREQ(buf, "500.000 ms");
    typed(ctl_lfo_rate, -1.f).get_display_alt(buf);
    EXPECT_STREQ(buf, "2.000 s");
    typed(ctl_fm_ratio, 3.f).get_display_alt(buf);
    EXPECT_STREQ(buf, " ");
    typed(ctl_percent, 0.4f).get_display_alt(buf);
    EXPECT_STREQ(buf, "");

    struct Set : CountedSetUserData {
        int getCountedSetSize() const override { return 10; }
    } set;
    Parameter morph = typed(ctl_morph, 0.35f);
    morph.set_user_data(&set);
    morph.get_display_alt(buf);
    EXPECT_STREQ(buf, "4 / 10");
    morph.set_extend_range(true);
    morph.get_display_alt(buf);
    EXPECT_STREQ(buf, "4.15 / 10");
}

class ParameterDisplayWithStorage : public testing::Test {
  protected:
    std::unique_ptr<BrevoStorage> storage = paramtest::makeStorage();
    BrevoPatch& patch = storage->getPatch();
};

TEST_F(ParameterDisplayWithStorage, HighPrecisionAndMiddleCComeFromUserDefaults) {
    Parameter p = typed(ctl_percent, 0.5f);
    p.storage = storage.get();
    EXPECT_EQ(p.get_display(), "50.00 %");
    paramtest::setUserDefault(*storage, Brevo::Storage::highPrecisionReadouts, 1);
    EXPECT_EQ(p.get_display(), "50.000000 %");

    Parameter key = typed(ctl_midi_key, 60);
    key.storage = storage.get();
    paramtest::setUserDefault(*storage, Brevo::Storage::middleC, 2);
    EXPECT_EQ(key.get_display(), "C3");
}

TEST_F(ParameterDisplayWithStorage, SplitPointShowsChannelsInChannelSplit) {
    EXPECT_EQ(patch.splitkey.get_display(), "C4");
    patch.scenemode.value.i = 3;
    EXPECT_EQ(patch.splitkey.get_display(), "Channel 8");
}

TEST_F(ParameterDisplayWithStorage, FilterSubtypeFollowsItsUnitsType) {
    auto& unit = patch.scenes[1].filters[1];
    const std::tuple<int, int, const char*> cases[] = {{1, 1, "Driven"},
                                                       {0, 0, "None"},
                                                       {7, 2, "None"},
                                                       {13, 4, "Extreme Saturation"},
                                                       {16, 5, "2 Stages Soft Clip"},
                                                       {33, 9, "Low -> High -> Low, Third"},
                                                       {10, 3, "Type 2 Compensated"}};
    for (auto [type, sub, text] : cases) {
        unit.type.value.i = type;
        unit.subtype.value.i = sub;
        EXPECT_EQ(unit.subtype.get_display(), text) << type << "/" << sub;
    }
    EXPECT_EQ(typed(ctl_filter_subtype, 1).get_display(), "");  // no storage, no unit
}

TEST_F(ParameterDisplayWithStorage, KeysUnitUnderANonStandardTuningAppliedAfterModulation) {
    Parameter p = typed(ctl_pitch_semitones, 1.f);
    p.storage = storage.get();
    storage->tuningIsStandard = false;
    EXPECT_EQ(p.get_display(), "1.00 semitones");
    storage->tuningApplicationMode = 0;
    EXPECT_EQ(p.get_display(), "1.00 keys");
}
