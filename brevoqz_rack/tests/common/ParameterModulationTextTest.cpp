#include <gtest/gtest.h>

#include "ParameterTestSupport.h"

using paramtest::typed;
using Mode = Parameter::ModulationDisplayMode;

namespace {
std::string depthText(const Parameter& p, float depth, bool bipolar, Mode mode,
                      ModulationDisplayInfoWindowStrings* info = nullptr) {
    char txt[256] = "unchanged";
    p.get_display_of_modulation_depth(txt, depth, bipolar, mode, info);
    return txt;
}

struct Depth {
    float value;
    bool valid;
    std::string error;
};

Depth typedDepth(Parameter& p, const std::string& text) {
    Depth d{0.f, false, "untouched"};
    d.value = p.calculate_modulation_value_from_string(text, d.error, d.valid);
    return d;
}

void expectInfo(const ModulationDisplayInfoWindowStrings& info, const char* base, const char* upper,
                const char* lower, const char* upChange, const char* lowChange) {
    EXPECT_EQ(info.baseText, base);
    EXPECT_EQ(info.upperValueText, upper);
    EXPECT_EQ(info.lowerValueText, lower);
    EXPECT_EQ(info.upperChangeText, upChange);
    EXPECT_EQ(info.lowerChangeText, lowChange);
}
}  // namespace

TEST(ParameterModulationDisplay, LinearPercent) {
    Parameter p = typed(ctl_percent, 0.5f);
    EXPECT_EQ(depthText(p, 0.25f, false, Parameter::DepthOnly), "25.00 %");
    EXPECT_EQ(depthText(p, 0.25f, false, Parameter::DepthSummary), "25.00 %");
    EXPECT_EQ(depthText(p, 0.25f, true, Parameter::DepthSummary), "+/- 25.00 %");
    ModulationDisplayInfoWindowStrings info;
    EXPECT_EQ(depthText(p, 0.25f, true, Parameter::RangeAndInfo, &info), "25.00 < 50.00 > 75.00 %");
    expectInfo(info, "50.00 %", "75.00", "25.00", "+25.00", "-25.00");
    EXPECT_EQ(depthText(p, 0.25f, false, Parameter::RangeAndInfo, &info), "50.00 > 75.00 %");
    expectInfo(info, "50.00 %", "75.00", "", "+25.00", "");
    EXPECT_EQ(depthText(p, -0.25f, true, Parameter::DepthSummary), "-/+ 25.00 %");
    EXPECT_EQ(depthText(p, -0.25f, true, Parameter::RangeAndInfo, &info), "75.00 < 50.00 > 25.00 %");
    EXPECT_EQ(info.upperChangeText, "-25.00");
    EXPECT_EQ(info.lowerChangeText, "+25.00");
    EXPECT_EQ(depthText(p, 0.25f, false, static_cast<Mode>(3)), "unchanged");
}

TEST(ParameterModulationDisplay, ExtendedAndAbsoluteLinear) {
    Parameter semis = typed(ctl_pitch_semitones, 1.f);
    semis.set_extend_range(true);
    EXPECT_EQ(depthText(semis, 2.f, false, Parameter::RangeAndInfo), "12.00 > 14.00 semitones");
    Parameter pitch = typed(ctl_osc_pitch, 1.f);
    pitch.absolute = true;
    EXPECT_EQ(depthText(pitch, 2.f, false, Parameter::DepthOnly), "20.00 Hz");
}

TEST(ParameterModulationDisplay, Exponential) {
    Parameter freq = typed(ctl_freq_audible, 0.f);
    EXPECT_EQ(depthText(freq, 12.f, false, Parameter::DepthOnly), "440.00 Hz");
    EXPECT_EQ(depthText(freq, 12.f, true, Parameter::DepthSummary), "+440.00 Hz");
    ModulationDisplayInfoWindowStrings info;
    EXPECT_EQ(depthText(freq, 12.f, true, Parameter::RangeAndInfo, &info), "220.00 < 440.00 > 880.00 Hz");
    EXPECT_EQ(info.lowerChangeText, "-220.00");
    EXPECT_EQ(depthText(freq, -12.f, false, Parameter::DepthSummary), "-220.00 Hz");

    Parameter env = typed(ctl_envtime, -1.f);
    EXPECT_EQ(depthText(env, 1.f, false, Parameter::DepthOnly), "0.50 s");
    EXPECT_EQ(depthText(env, 1.f, false, Parameter::RangeAndInfo, &info), "500.0 > 1000.00 ms");
    EXPECT_EQ(info.upperChangeText, "+500.00");

    Parameter porta = typed(ctl_portamento_time, -8.f);
    EXPECT_EQ(depthText(porta, 1.f, true, Parameter::RangeAndInfo, &info), "0.00 < 0.0 > 7.81 ms");
    EXPECT_EQ(info.lowerChangeText, "0.00");

    Parameter forever = typed(ctl_envtime_with_forever, 4.f);
    EXPECT_EQ(depthText(forever, 1.5f, true, Parameter::RangeAndInfo, &info), "5.66 < 16.00 > 45.25 s");
    expectInfo(info, "16.00 s", "Forever", "5.66", "Forever", "-10.34");
    EXPECT_EQ(depthText(forever, 1.5f, true, Parameter::DepthSummary), "Forever");
    forever.value.f = 2.f;
    EXPECT_EQ(depthText(forever, 2.f, false, Parameter::DepthSummary), "+12.00 s");

    Parameter rate = typed(ctl_lfo_rate, 0.f);
    EXPECT_EQ(depthText(rate, 1.f, false, Parameter::DepthOnly), "1.000 Hz");
    depthText(rate, 13.f, false, Parameter::RangeAndInfo, &info);
    EXPECT_EQ(info.upperValueText, "4096.000");
}

TEST(ParameterModulationDisplay, TempoSyncedDepthsInPercent) {
    Parameter env = typed(ctl_envtime, 0.f);
    env.temposync = true;
    EXPECT_EQ(depthText(env, 1.f, false, Parameter::DepthOnly), "100.00 %");
    EXPECT_EQ(depthText(env, 1.f, true, Parameter::DepthSummary), "+/- 100.00 %");
    EXPECT_EQ(depthText(env, -0.5f, true, Parameter::DepthSummary), "+/- -50.00 %");
    ModulationDisplayInfoWindowStrings info;
    EXPECT_EQ(depthText(env, 1.f, false, Parameter::RangeAndInfo, &info), "1/2 note > 100.00 %");
    expectInfo(info, "1/2 note", "100.00 %", "-100.00 %", "100.00 %", "-100.00 %");

    Parameter rate = typed(ctl_lfo_rate, 1.f);
    rate.temposync = true;
    depthText(rate, 1.f, false, Parameter::RangeAndInfo, &info);
    EXPECT_EQ(info.baseText, rate.get_display());
}

TEST(ParameterModulationDisplay, DecibelsAndRatios) {
    Parameter amp = typed(ctl_amplitude, 0.5f);
    EXPECT_EQ(depthText(amp, 0.2f, false, Parameter::DepthOnly), "8.74 dB");
    EXPECT_EQ(depthText(amp, 0.2f, false, Parameter::RangeAndInfo), "-18.00 dB > -9.26 dB");
    amp.value.f = 0.f;
    ModulationDisplayInfoWindowStrings info;
    depthText(amp, 0.2f, false, Parameter::RangeAndInfo, &info);
    EXPECT_EQ(info.baseText, "-inf dB");
    EXPECT_EQ(depthText(amp, 0.2f, false, Parameter::DepthOnly), "150.21 dB");

    Parameter ratio = typed(ctl_fm_ratio, 2.f);
    EXPECT_EQ(depthText(ratio, 1.f, false, Parameter::DepthOnly), "C : 1.00");
    EXPECT_EQ(depthText(ratio, 1.f, true, Parameter::DepthSummary), "C : +/- 1.00");
    EXPECT_EQ(depthText(ratio, 1.f, true, Parameter::RangeAndInfo), "C: 2.00 +/- 1.00");
    EXPECT_EQ(depthText(ratio, -1.f, true, Parameter::RangeAndInfo), "C: 2.00 -/+ 1.00");
    ratio.set_extend_range(true);
    EXPECT_EQ(depthText(ratio, 1.f, false, Parameter::DepthOnly), "C : 30.03");
    depthText(ratio, 1.f, true, Parameter::RangeAndInfo, &info);
    EXPECT_EQ(info.baseText, "C : 1 / 28.12");
    EXPECT_EQ(info.upperValueText, "C : 3.91");
    EXPECT_EQ(info.lowerValueText, "C : 1/58.16");

    Parameter absRatio = typed(ctl_fm_ratio, 2.f);
    absRatio.absolute = true;
    EXPECT_EQ(depthText(absRatio, 1.f, false, Parameter::DepthOnly), "3.81 Hz");
    EXPECT_EQ(depthText(absRatio, 1.f, false, Parameter::RangeAndInfo, &info), "10.49 Hz 13.46 Hz 17.26 Hz");

    Parameter comp = typed(ctl_compressor_ratio, 10.f);
    EXPECT_EQ(depthText(comp, 2.f, false, Parameter::DepthOnly), "200.00");
    EXPECT_EQ(depthText(comp, 2.f, false, Parameter::DepthSummary), "1000.00 ... 1200.00 %");
    EXPECT_EQ(depthText(comp, 2.f, true, Parameter::DepthSummary), "800.00 ... 1200.00 %");
}

TEST(ParameterModulationDisplay, MetadataRecordFormatsFirst) {
    Parameter p = typed(ctl_percent, 0.5f);
    p.metadata = vlk::basic_blocks::params::ParamMetaData{}.asPercent();
    EXPECT_EQ(depthText(p, 0.25f, false, Parameter::RangeAndInfo), "50.00 % > 75.00 %");
}

TEST(ParameterModulationEntry, LinearDepthsAreFractionsOfTheRange) {
    Parameter pct = typed(ctl_percent, 0.5f);
    Depth d = typedDepth(pct, "25");
    EXPECT_TRUE(d.valid);
    EXPECT_FLOAT_EQ(d.value, 0.25f);
    d = typedDepth(pct, "250");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "Input can't be larger than 100 %!");
    d = typedDepth(pct, "-250");
    EXPECT_EQ(d.error, "Input can't be smaller than -100 %!");

    Parameter bip = typed(ctl_percent_bipolar);
    EXPECT_FLOAT_EQ(typedDepth(bip, "50").value, 0.25f);
    EXPECT_EQ(typedDepth(bip, "300").error, "Input can't be larger than 200 %!");

    Parameter semis = typed(ctl_pitch_semitones);
    EXPECT_NEAR(typedDepth(semis, "2").value, 0.142857f, 1e-6f);
    EXPECT_EQ(typedDepth(semis, "20").error, "Input can't be larger than 14 semitones!");
    EXPECT_NEAR(typedDepth(semis, "3/2").value, 0.501396f, 1e-6f);

    Parameter pitch = typed(ctl_osc_pitch);
    pitch.absolute = true;
    EXPECT_NEAR(typedDepth(pitch, "20").value, 0.142857f, 1e-6f);
    EXPECT_EQ(typedDepth(pitch, "200").error, "Input can't be larger than 140 Hz!");
    Parameter detune = typed(ctl_unison_detune);
    detune.absolute = true;
    d = typedDepth(detune, "50");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "Input can't be larger than 16 Hz!");
}

TEST(ParameterModulationEntry, ExponentialDepthsAreChangesInTheShownUnit) {
    Parameter freq = typed(ctl_freq_audible, 0.f);
    const std::pair<const char*, float> ok[] = {{"440", 12.f / 130.f},
                                                {"-100", -0.034336f},
                                                {"N12", 12.f / 130.f},
                                                {"c1200", 12.f / 130.f},
                                                {"C100", 1.f / 130.f}};
    for (auto [text, v] : ok) {
        const Depth d = typedDepth(freq, text);
        EXPECT_TRUE(d.valid) << text;
        EXPECT_NEAR(d.value, v, 1e-5f) << text;
    }
    EXPECT_EQ(typedDepth(freq, "-500").error, "Input can't be smaller than -440 Hz!");
    EXPECT_EQ(typedDepth(freq, "60000").error, "Input can't be larger than 49735.4 Hz!");

    Parameter env = typed(ctl_envtime, 0.f);
    EXPECT_NEAR(typedDepth(env, "1").value, 1.f / 13.f, 1e-6f);
    EXPECT_EQ(typedDepth(env, "-1").error, "Input can't be smaller than -1 s!");
    EXPECT_EQ(typedDepth(env, "10000").error, "Input can't be larger than 8191 s!");
    env.temposync = true;
    EXPECT_NEAR(typedDepth(env, "50").value, 0.5f / 13.f, 1e-6f);

    Parameter rate = typed(ctl_lfo_rate, 0.f);
    EXPECT_EQ(typedDepth(rate, "5000").error, "Input can't be larger than 4095 Hz!");
}

TEST(ParameterModulationEntry, DecibelRatioAndPlainTypes) {
    Parameter amp = typed(ctl_amplitude, 0.5f);
    EXPECT_NEAR(typedDepth(amp, "6").value, 0.129961f, 1e-5f);
    EXPECT_EQ(typedDepth(amp, "-300").error, "Input can't be smaller than -192 dB!");
    EXPECT_EQ(typedDepth(amp, "40").error, "Input can't be larger than 28.5293 dB!");

    Parameter ratio = typed(ctl_fm_ratio, 2.f);
    EXPECT_FLOAT_EQ(typedDepth(ratio, "1").value, 0.03125f);
    Depth d = typedDepth(ratio, "40");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "Input is out of bounds!");
    // Everything before the number is dropped, a minus sign too.
    EXPECT_FLOAT_EQ(typedDepth(ratio, "-1").value, 0.03125f);
    EXPECT_FLOAT_EQ(typedDepth(ratio, "C : -1").value, 0.03125f);
    ratio.set_extend_range(true);
    const std::pair<const char*, float> ext[] = {{"2", 0.033299f},   {"1/2", -0.033299f},
                                                 {"3/2", 0.024974f}, {"2/0", 0.016649f},
                                                 {"-2", 0.033299f},  {"-2/0", 0.016649f}};
    for (auto [text, v] : ext) EXPECT_NEAR(typedDepth(ratio, text).value, v, 1e-6f) << text;
    ratio.set_extend_range(false);
    ratio.absolute = true;
    EXPECT_NEAR(typedDepth(ratio, "100").value, 0.267467f, 1e-6f);

    Parameter onOff = typed(ctl_off_on, 0.5f);
    EXPECT_FLOAT_EQ(typedDepth(onOff, "10").value, 0.1f);
    EXPECT_EQ(typedDepth(onOff, "200").error, "Input can't be larger than 100 %!");

    Parameter comp = typed(ctl_compressor_ratio, 10.f);
    EXPECT_NEAR(typedDepth(comp, "2").value, 0.105263f, 1e-6f);
    EXPECT_EQ(typedDepth(comp, "50").error, "Input can't be larger than 19 !");
}

TEST(ParameterModulationEntry, TextWithoutANumberReadsAsZero) {
    for (int t : {ctl_percent, ctl_freq_audible, ctl_amplitude, ctl_fm_ratio, ctl_compressor_ratio,
                  ctl_off_on, ctl_envtime}) {
        Parameter p = typed(t, t == ctl_fm_ratio ? 2.f : t == ctl_compressor_ratio ? 10.f : 0.5f);
        for (const char* text : {"abc", ""}) {
            const Depth d = typedDepth(p, text);
            EXPECT_TRUE(d.valid) << t << " " << text;
            EXPECT_NEAR(d.value, 0.f, 1e-6f) << t << " " << text;
        }
    }
    // The prefixed forms of a frequency with a number missing, and a tempo-synced time.
    Parameter freq = typed(ctl_freq_audible, 0.f);
    for (const char* text : {"N", "c"}) {
        const Depth d = typedDepth(freq, text);
        EXPECT_TRUE(d.valid) << text;
        EXPECT_EQ(d.value, 0.f) << text;
    }
    Parameter synced = typed(ctl_envtime, 0.f);
    synced.temposync = true;
    EXPECT_TRUE(typedDepth(synced, "x").valid);
    EXPECT_EQ(typedDepth(synced, "x").value, 0.f);
    // From silence, 0 dB of change is a small depth above nothing.
    Parameter silent = typed(ctl_amplitude, 0.f);
    const Depth d = typedDepth(silent, "abc");
    EXPECT_TRUE(d.valid);
    EXPECT_GT(d.value, 0.f);
    EXPECT_LT(d.value, 1e-3f);
}

TEST(ParameterModulationEntry, MetadataRoute) {
    Parameter p = typed(ctl_percent, 0.5f);
    p.metadata = vlk::basic_blocks::params::ParamMetaData{}.asPercent();
    Depth d = typedDepth(p, "25");
    EXPECT_TRUE(d.valid);
    EXPECT_FLOAT_EQ(d.value, 0.25f);
    d = typedDepth(p, "150");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "Maximum depth: 100 %");
    d = typedDepth(p, "abc");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "untouched");
}

TEST(ParameterModulationEntry, RatiosWhileTuningAppliesAfterModulationAreNotValid) {
    auto storage = paramtest::makeStorage();
    storage->tuningApplicationMode = 0;
    Parameter semis = typed(ctl_pitch_semitones);
    semis.storage = storage.get();
    Depth d = typedDepth(semis, "3/2");
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.error, "Ratios not allowed when tuning after modulation!");
    Parameter freq = typed(ctl_freq_audible);
    freq.storage = storage.get();
    d = typedDepth(freq, "T3/2");
    EXPECT_FALSE(d.valid);
}
