#include <gtest/gtest.h>

#include <cmath>

#include "ParameterTestSupport.h"

using paramtest::typed;

namespace {
struct Entry {
    bool ok;
    pdata value;
    std::string error;
};

Entry enter(Parameter& p, const std::string& text) {
    Entry e{false, p.value, "untouched"};
    e.ok = p.set_value_from_string_onto(text, e.value, e.error);
    return e;
}

Entry enter(int ctype, const std::string& text) {
    Parameter p = typed(ctype);
    return enter(p, text);
}

void expectFloat(const Entry& e, float v, const std::string& text) {
    EXPECT_TRUE(e.ok) << text << ": " << e.error;
    EXPECT_NEAR(e.value.f, v, 1e-4f) << text;
}

void expectError(const Entry& e, const std::string& message, const std::string& text) {
    EXPECT_FALSE(e.ok) << text;
    EXPECT_EQ(e.error, message) << text;
}
}  // namespace

TEST(ParameterValueEntry, FloatKindsReadTheShownUnit) {
    const std::tuple<int, const char*, float> accepted[] = {
        {ctl_percent, "50", 0.5f},
        {ctl_freq_audible, "880", 12.f},
        {ctl_freq_audible, "A4", 0.f},
        {ctl_freq_audible, "A4 Hz", 0.f},
        {ctl_freq_audible, "a5 Hz", 12.f},
        {ctl_freq_audible, "Bb3 cutoff", -11.f},
        {ctl_freq_audible, "abc", -49.f},  // a note letter begins a note name: A flat 0
        {ctl_freq_audible, "0", -60.f},
        {ctl_envtime, "250 ms", -2.f},
        {ctl_envtime, "250MS", -2.f},
        {ctl_envtime, "0.25", -2.f},
        {ctl_amplitude, "-18", 0.5f},
        {ctl_amplitude, "-inf", 0.f},
        {ctl_compressor_ratio, "4", 4.f},
        {ctl_stereo_balance, "100.00 % (Right)", 1.f},
        {ctl_pitch_semitones_wide, "3/2", 7.01955f},
    };
    for (auto [t, text, v] : accepted) expectFloat(enter(t, text), v, text);
}

TEST(ParameterValueEntry, OutOfRangeNumbersNameTheLimitInTheShownUnit) {
    const std::tuple<int, const char*, const char*> refused[] = {
        {ctl_percent, "150", "Input can't be larger than 100 %!"},
        {ctl_percent, "-5", "Input can't be smaller than 0 %!"},
        {ctl_freq_audible, "30000", "Input can't be larger than 25087.7 Hz!"},
        {ctl_envtime, "40", "Input can't be larger than 32 s!"},
        {ctl_amplitude, "6", "Input can't be larger than 0 dB!"},
        {ctl_unison_voices, "20", "Input can't be larger than 16 !"},
        {ctl_vocoder_bands, "2", "Input can't be smaller than 4 !"},
        {ctl_midi_key, "200", "Input can't be larger than 127 !"},
        {ctl_pitchbend_range, "30", "Input can't be larger than 24 semitones!"},
        {ctl_compressor_ratio, "30", "Input can't be larger than 1 : 20 !"},
    };
    for (auto [t, text, message] : refused) expectError(enter(t, text), message, text);
}

TEST(ParameterValueEntry, UnipolarShownBipolarValuesReadZeroToHundredPercent) {
    struct Unipolar : ParameterDynamicBoolFunction {
        bool getValue(const Parameter*) const override { return false; }
    } unipolar;
    Parameter p = typed(ctl_percent_bipolar_dynamic);
    p.dynamic_bipolar = &unipolar;
    expectFloat(enter(p, "50"), 0.f, "50");
    expectError(enter(p, "-10"), "Input can't be smaller than 0 %!", "-10");
}

TEST(ParameterValueEntry, IntegerKindsReadNumbersNotesAndChoiceNames) {
    const std::tuple<int, const char*, int> accepted[] = {
        {ctl_unison_voices, "4 voices", 4}, {ctl_fm_routing, "2 > 1", 1},     {ctl_vocoder_bands, "13", 13},
        {ctl_midi_key, "C4", 60},           {ctl_midi_key, "c4", 60},         {ctl_midi_key, "C#4", 61},
        {ctl_midi_key, "Bb3", 58},          {ctl_filter_type, "lp 24 db", 2}, {ctl_osc_type, "Modern", 8},
    };
    for (auto [t, text, v] : accepted) {
        const Entry e = enter(t, text);
        EXPECT_TRUE(e.ok) << text << ": " << e.error;
        EXPECT_EQ(e.value.i, v) << text;
    }
}

TEST(ParameterValueEntry, AnIntegerTextWithoutANumberIsRefused) {
    // Text that is neither a number, a note nor a name writes no whole value.
    for (int t : {ctl_midi_key, ctl_split_point}) {
        const Entry e = enter(t, "hello");
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.error, "Input can't be smaller than 0 !");
    }
    EXPECT_FALSE(enter(ctl_midi_key, "abc").ok);  // letters that start like a note are not a note
}

TEST(ParameterValueEntry, AFloatTextWithoutANumberReadsAsZero) {
    // Zero in the shown unit: 0 %, the lowest frequency or time, 0 dB, a ratio of 0; where 0 lies
    // outside the range the limit is named.
    const std::tuple<int, const char*, float> accepted[] = {
        {ctl_percent, "abc", 0.f},       {ctl_percent, "", 0.f},      {ctl_freq_audible, "xyz", -60.f},
        {ctl_envtime, "abc", -8.f},      {ctl_amplitude, "abc", 1.f}, {ctl_fm_ratio, "abc", 0.f},
        {ctl_percent_bipolar, "x", 0.f},
    };
    for (auto [t, text, v] : accepted) expectFloat(enter(t, text), v, std::to_string(t) + " " + text);
    expectError(enter(ctl_compressor_ratio, "abc"), "Input can't be smaller than 1 : 1 !", "ratio abc");
    Parameter hz = typed(ctl_fm_ratio);
    hz.absolute = true;
    const Entry e = enter(hz, "xyz");  // 0 Hz: below the lowest frequency
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error.rfind("Input can't be smaller than ", 0), 0u) << e.error;
}

TEST(ParameterValueEntry, HugeNumbersNameTheUpperLimit) {
    // Numbers far beyond every range are refused on the side they lie on.
    expectError(enter(ctl_midi_key, "C99999999999"), "Input can't be larger than 127 !", "C99999999999");
    expectError(enter(ctl_midi_key, "C-99999999999"), "Input can't be smaller than 0 !", "C-99999999999");
    Parameter bend = typed(ctl_pitchbend_range);
    bend.set_extend_range(true);
    expectError(enter(bend, "1e37"), "Input can't be larger than 24 semitones!", "1e37");
    Parameter p;
    EXPECT_EQ(p.tempoSyncNotationValue(100.f), "2000000000 whole notes");
}

TEST(ParameterValueEntry, BooleansReadOnAndOffOnly) {
    Entry e = enter(ctl_bool, "on");
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.value.b);
    e = enter(ctl_bool, "OFF");
    EXPECT_TRUE(e.ok);
    EXPECT_FALSE(e.value.b);
    e = enter(ctl_bool, "yes");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error, "untouched");
}

TEST(ParameterValueEntry, ExtendedPitchBendCountsCents) {
    Parameter p = typed(ctl_pitchbend_range);
    p.set_extend_range(true);
    Entry e = enter(p, "1.5");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.value.i, 150);
    e = enter(p, "3/2");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.value.i, 702);
    expectError(enter(p, "30"), "Input can't be larger than 24 semitones!", "30");
    // A ratio that is no tone (a negative or zero term, letters) writes 200 cents.
    for (const char* text : {"-3/2", "x/y", "3/0"}) {
        e = enter(p, text);
        EXPECT_TRUE(e.ok) << text;
        EXPECT_EQ(e.value.i, 200) << text;
    }
}

TEST(ParameterValueEntry, FrequencyRatioForms) {
    Parameter p = typed(ctl_fm_ratio);
    expectFloat(enter(p, "C : 3"), 3.f, "plain");
    expectError(enter(p, "C : 40"), "Input can't be larger than C : 32 !", "plain 40");
    p.set_extend_range(true);
    expectFloat(enter(p, "1/4"), 14.4516f, "1/4");
    expectFloat(enter(p, "C : 1 / 4"), 14.4516f, "C : 1 / 4");
    expectFloat(enter(p, "C : 3"), 17.0323f, "C : 3");
    expectError(enter(p, "C : 40"), "Input can't be larger than C : 32 !", "ext 40");
    p.set_extend_range(false);
    p.absolute = true;
    expectFloat(enter(p, "880"), 18.7826f, "880");
    expectFloat(enter(p, "A4"), 16.f, "A4");
}

TEST(ParameterValueEntry, MetadataReadsFirst) {
    Parameter p = typed(ctl_percent);
    p.metadata = vlk::basic_blocks::params::ParamMetaData{}.asPercent();
    expectFloat(enter(p, "25"), 0.25f, "25");
    expectError(enter(p, "150"), "0.00 % < val < 100.00 %", "150");
}

TEST(ParameterValueEntry, ErrorMessageModes) {
    std::string e;
    Parameter::set_error_message(e, "5", "Hz", Parameter::TooLarge);
    EXPECT_EQ(e, "Input can't be larger than 5 Hz!");
    Parameter::set_error_message(e, "5", "", Parameter::TooSmall);
    EXPECT_EQ(e, "Input can't be smaller than 5 !");
    Parameter::set_error_message(e, "plain", "Hz", Parameter::Plain);
    EXPECT_EQ(e, "plain");
}

TEST(ParameterValueEntry, NoteNamesToFrequencies) {
    Parameter p;
    EXPECT_EQ(p.get_freq_from_note_name("H4", 7.0), 7.0);
    EXPECT_NEAR(p.get_freq_from_note_name("Bb3", 0), 233.08, 0.01);
    EXPECT_NEAR(p.get_freq_from_note_name("bb3", 0), 233.08, 0.01);
    EXPECT_NEAR(p.get_freq_from_note_name("C4", 0), 261.63, 0.01);
    EXPECT_NEAR(p.get_freq_from_note_name("C-1", 0), 8.1758, 0.001);
}

class ParameterValueEntryWithStorage : public testing::Test {
  protected:
    std::unique_ptr<BrevoStorage> storage = paramtest::makeStorage();
    BrevoPatch& patch = storage->getPatch();
};

TEST_F(ParameterValueEntryWithStorage, ChannelSplitReadsChannels) {
    patch.scenemode.value.i = 3;
    for (const char* text : {"Channel 3", "3"}) {
        const Entry e = enter(patch.splitkey, text);
        EXPECT_TRUE(e.ok) << text;
        EXPECT_EQ(e.value.i, 23) << text;
    }
    expectError(enter(patch.splitkey, "Channel 17"), "Input can't be larger than 16 !", "17");
    expectError(enter(patch.splitkey, "Channel 0"), "Input can't be smaller than 1 !", "0");
    expectError(enter(patch.splitkey, "Channel 1e300"), "Input can't be larger than 16 !", "1e300");
}

TEST_F(ParameterValueEntryWithStorage, RatiosAreRefusedWhileTuningAppliesAfterModulation) {
    Parameter p = typed(ctl_pitch_semitones);
    p.storage = storage.get();
    storage->tuningApplicationMode = 0;
    expectError(enter(p, "3/2"), "Ratios not allowed when tuning after modulation!", "3/2");
}

TEST_F(ParameterValueEntryWithStorage, MiddleCShiftsTypedNotes) {
    paramtest::setUserDefault(*storage, Brevo::Storage::middleC, 2);
    Parameter key = typed(ctl_midi_key);
    key.storage = storage.get();
    const Entry e = enter(key, "C3");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.value.i, 60);
}
