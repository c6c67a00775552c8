#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <tuple>

#include "Parameter.h"
#include "skin/Skin.h"

namespace {
Parameter typed(int ctype) {
    Parameter p;
    p.set_type(ctype);
    return p;
}
}  // namespace

TEST(ParameterValueModel, IntegerPositionsUseTheHalfPercentMargins) {
    Parameter p;
    p.set_type(ctl_reverb_shape);  // integer 0..3
    p.value.i = 2;
    EXPECT_NEAR(p.get_value_f01(), 0.665f, 1e-6f);
    p.set_value_f01(0.665f);
    EXPECT_EQ(p.value.i, 2);
    p.set_value_f01(0.f);
    EXPECT_EQ(p.value.i, 0);
    p.set_value_f01(1.f);
    EXPECT_EQ(p.value.i, 3);
    EXPECT_NEAR(p.get_default_value_f01(), 0.005f, 1e-7f);
    EXPECT_FLOAT_EQ(p.value_to_normalized(2.f), 2.f / 3.f);
}

TEST(ParameterValueModel, PositionsThatAreNotNumbersLeaveAValueInRange) {
    // A NaN position (a broken modulation, a host glitch) must not reach the audio code.
    Parameter f = typed(ctl_percent_bipolar);
    f.set_value_f01(std::nanf(""));
    EXPECT_EQ(f.value.f, -1.f);
    Parameter i = typed(ctl_filter_type);
    i.set_value_f01(std::nanf(""));
    EXPECT_GE(i.value.i, 0);
    EXPECT_LE(i.value.i, 33);
    i.set_value_f01(1e30f);
    EXPECT_EQ(i.value.i, 33);
    EXPECT_EQ(i.get_display(true, std::nanf("")), "Off");
    EXPECT_EQ(i.get_display(true, 1e30f), "MULTI Tri-pole");
}

TEST(ParameterValueModel, BooleanPositionsSwitchAboveOneHalf) {
    Parameter p = typed(ctl_bool);
    p.set_value_f01(0.5f);
    EXPECT_FALSE(p.value.b);
    p.set_value_f01(0.51f);
    EXPECT_TRUE(p.value.b);
    EXPECT_EQ(p.get_value_f01(), 1.f);
}

TEST(ParameterValueModel, TypeZeroAndOutOfTableTypesAreUnnamedFullRangeIntegers) {
    for (int t : {0, -5, 164, 1000}) {
        Parameter p;
        std::snprintf(p.display_name, sizeof(p.display_name), "Named");
        p.set_type(t);
        EXPECT_EQ(p.ctrltype, t);
        EXPECT_STREQ(p.display_name, "-");
        EXPECT_EQ(p.valtype, valtype_int);
        EXPECT_EQ(p.min_value.i, INT_MIN);
        EXPECT_EQ(p.max_value.i, INT_MAX);
        EXPECT_FALSE(p.can_temposync() || p.can_extend_range() || p.can_be_absolute() || p.can_deactivate() ||
                     p.has_deformoptions() || p.is_bipolar());
        // Only type 0 answers 0; the others map their full range without overflowing.
        if (t == 0)
            EXPECT_EQ(p.get_value_f01(), 0.f);
        else
            EXPECT_NEAR(p.get_value_f01(), 0.5f, 1e-6f);
    }
}

TEST(ParameterValueModel, FullRangeIntegerPositionsStepAsWideIntegersDo) {
    // Steps below 2^31 and beyond it, on both sides of the range's ends.
    Parameter p = typed(1000);  // INT_MIN..INT_MAX
    auto wide = [](float x) {
        const double t = (static_cast<double>(x) - 0.005) * 1.0101010101010102 * 4294967295.0 + 0.5;
        const int64_t step =
            std::clamp<int64_t>(static_cast<int64_t>(t), -(int64_t{1} << 40), int64_t{1} << 40);
        return static_cast<int>(std::clamp<int64_t>(INT_MIN + step, INT_MIN, INT_MAX));
    };
    for (float x : {-1e6f, -0.5f, 0.f, 0.25f, 0.4999f, 0.5f, 0.5001f, 0.75f, 1.f, 3.f, 1e6f}) {
        p.set_value_f01(x);
        EXPECT_EQ(p.value.i, wide(x)) << x;
    }
}

TEST(ParameterValueModel, SetTypeLeavesTheValueUntilBounded) {
    Parameter p = typed(ctl_freq_audible);
    p.value.f = 50.f;
    p.set_type(ctl_percent);
    EXPECT_EQ(p.value.f, 50.f);
    p.bound_value();
    EXPECT_EQ(p.value.f, 1.f);
}

TEST(ParameterValueModel, SetTypeDropsHooksUserDataAndMetadata) {
    struct Name : ParameterDynamicNameFunction {
        const char* getName(const Parameter*) const override { return "x"; }
    } name;
    struct Set : CountedSetUserData {
        int getCountedSetSize() const override { return 4; }
    } set;
    Parameter p = typed(ctl_morph);
    p.set_user_data(&set);
    ASSERT_EQ(p.user_data, &set);
    p.dynamic_name = &name;
    p.metadata = vlk::basic_blocks::params::ParamMetaData{}.asPercent();
    p.set_type(ctl_freq_audible);
    EXPECT_EQ(p.user_data, nullptr);
    EXPECT_EQ(p.dynamic_name, nullptr);
    EXPECT_FALSE(p.metadata.has_value());
}

TEST(ParameterValueModel, TempoSyncSnapsToPlainTripletAndDotted) {
    Parameter p = typed(ctl_envtime);
    p.temposync = true;
    const std::pair<float, float> cases[] = {
        {0.3333f, 0.4150375f}, {0.5371f, 0.5849625f}, {-0.77f, -1.f + 0.4150375f}, {2.1f, 2.f}};
    for (auto [in, out] : cases) {
        p.value.f = in;
        p.bound_value();
        EXPECT_FLOAT_EQ(p.value.f, out) << in;
    }
}

TEST(ParameterValueModel, VocoderBandsSnapToMultiplesOfFour) {
    Parameter p = typed(ctl_vocoder_bands);
    for (auto [in, out] : {std::pair{13, 12}, {21, 20}, {3, 4}, {20, 20}}) {
        p.value.i = in;
        p.bound_value();
        EXPECT_EQ(p.value.i, out) << in;
    }
}

TEST(ParameterValueModel, ForcedIntegerQuantisesByType) {
    struct Case {
        int type;
        float in, out;
        bool ext;
    };
    const Case cases[] = {
        {ctl_amplitude, 0.f, 0.f, false},  // minus infinity, clamped to the minimum
        {ctl_amplitude, 0.5f, std::pow(2.f, -1.f), false},
        {ctl_amplitude, -0.3f, 0.f, false},   // no decibel value: the minimum, not NaN
        {ctl_envtime, -6.395f, -8.f, false},  // 0.012 s rounds to 0 s
        {ctl_envtime, 0.1f, std::log2(1.1f), false},
        {ctl_percent, 0.12345f, 0.12f, false},
        {ctl_decibel, 3.7f, 3.f, false},
        {ctl_pitch_semitones, 2.6f, 3.f, false},
        {ctl_pitch_semitones, 2.6f, 2.6f, true},
        {ctl_lfo_rate, 1.3f, 1.f, false},  // 2.46 Hz to 2 Hz
        {ctl_alias_mask, 0.5f, 127.f / 255.f, false},
        {ctl_freq_audible, 3.4f, 3.f, false},
    };
    for (const auto& c : cases) {
        Parameter p = typed(c.type);
        p.set_extend_range(c.ext);
        p.value.f = c.in;
        p.bound_value(true);
        EXPECT_NEAR(p.value.f, c.out, 1e-5f) << c.type << " " << c.in;
    }
}

TEST(ParameterValueModel, ExtendedValuesByType) {
    Parameter ratio = typed(ctl_fm_ratio);
    ratio.set_extend_range(true);
    EXPECT_FLOAT_EQ(ratio.get_extended(8.f), -16.5f);
    EXPECT_FLOAT_EQ(ratio.get_extended(24.f), 16.5f);
    Parameter pct = typed(ctl_percent_extendable_deform);
    EXPECT_EQ(pct.get_extended(0.5f), 0.5f);
    pct.set_extend_range(true);
    EXPECT_EQ(pct.get_extended(0.5f), 0.f);
    EXPECT_EQ(pct.default_value.f, 0.5f);
    pct.clear_flags();
    EXPECT_EQ(pct.default_value.f, 0.f);
    Parameter fixed = typed(ctl_percent_extendable_fixed_default);
    fixed.set_extend_range(true);
    EXPECT_EQ(fixed.default_value.f, 0.f);
}

TEST(ParameterValueModel, WideExtendablePitchSwitchesBetweenSemitonesAndHertz) {
    Parameter p = typed(ctl_pitch_semitones_wide_extendable);
    p.set_extend_range(true);
    EXPECT_EQ(p.display_kind, Parameter::display_exponential);
    EXPECT_FLOAT_EQ(p.min_value.f, -117.3763f);
    p.value.f = -100.f;
    p.set_extend_range(false);
    EXPECT_EQ(p.value.f, -60.f);
    EXPECT_EQ(p.display_kind, Parameter::display_linear);
    EXPECT_STREQ(p.display_info.unit, "semitones");
}

TEST(ParameterValueModel, BipolarityFollowsTypeRangeAndAbsoluteMode) {
    Parameter ratio = typed(ctl_fm_ratio);
    EXPECT_FALSE(ratio.is_bipolar());
    ratio.set_extend_range(true);
    EXPECT_TRUE(ratio.is_bipolar());
    ratio.absolute = true;
    EXPECT_FALSE(ratio.is_bipolar());
    EXPECT_TRUE(typed(ctl_pan).is_bipolar());
    Parameter amp = typed(ctl_lfo_amplitude);
    EXPECT_FALSE(amp.is_bipolar());
    amp.set_extend_range(true);
    EXPECT_TRUE(amp.is_bipolar());

    struct Always : ParameterDynamicBoolFunction {
        bool getValue(const Parameter*) const override { return false; }
    } no;
    Parameter pan = typed(ctl_pan);
    pan.dynamic_bipolar = &no;
    EXPECT_FALSE(pan.is_bipolar());
}

TEST(ParameterValueModel, ControlTypeRowsSetRangeDefaultAndDisplay) {
    struct Row {
        int type;
        int valtype;
        float mn, mx, def;
        uint8_t kind;
    };
    const Row rows[] = {
        {ctl_percent, valtype_float, 0, 1, 0, Parameter::display_linear},
        {ctl_decibel_attenuation_large, valtype_float, -96, 0, 0, Parameter::display_linear},
        {ctl_freq_highpass, valtype_float, -72, 15, -72, Parameter::display_exponential},
        {ctl_send_level, valtype_float, 0, 1.5874f, 0, Parameter::display_decibel},
        {ctl_resonator_freq_mid, valtype_float, -6.6305f, 21.2327f, 8.03822f, Parameter::display_exponential},
        {ctl_ventoria_param, valtype_float, 0, 1, 0, Parameter::display_external},
        {ctl_compressor_ratio, valtype_float, 1, 20, 10, Parameter::display_none},
    };
    for (const auto& r : rows) {
        Parameter p = typed(r.type);
        EXPECT_EQ(p.valtype, r.valtype) << r.type;
        EXPECT_FLOAT_EQ(p.min_value.f, r.mn) << r.type;
        EXPECT_FLOAT_EQ(p.max_value.f, r.mx) << r.type;
        EXPECT_FLOAT_EQ(p.default_value.f, r.def) << r.type;
        EXPECT_EQ(p.display_kind, r.kind) << r.type;
    }
    const std::tuple<int, int, int, int> ints[] = {
        {ctl_string_exciter, 0, 14, 0},   {ctl_ensemble_stages, 0, 6, 0}, {ctl_alias_wave, 0, 17, 0},
        {ctl_polyphony_limit, 2, 64, 16}, {ctl_osc_route, 0, 2, 1},       {ctl_pitchbend_range, 0, 24, 2}};
    for (auto [t, mn, mx, def] : ints) {
        Parameter p = typed(t);
        EXPECT_EQ(p.valtype, valtype_int);
        EXPECT_EQ(p.min_value.i, mn) << t;
        EXPECT_EQ(p.max_value.i, mx) << t;
        EXPECT_EQ(p.default_value.i, def) << t;
    }
    EXPECT_FLOAT_EQ(typed(ctl_freq_audible).display_info.note_entry_limit,
                    880.f * std::pow(2.f, 70.f / 12.f));
    EXPECT_FLOAT_EQ(typed(ctl_lfo_rate).edit_rate, 0.33f);
    EXPECT_FLOAT_EQ(typed(ctl_osc_pitch).edit_rate, 0.5f);
    EXPECT_STREQ(typed(ctl_stereo_balance).display_info.min_label, "-100.00 % (Left)");
}

// Identity and naming.

TEST(ParameterIdentity, AssignBuildsNamesAddressAndPosition) {
    ParameterIDCounter ids;
    Parameter p;
    p.assign(ids.next(), 4, "attack", "Attack", "", ctl_envtime, "feg.attack", 60, 34, 2, group_envelope, 1,
             true, 0x10, true);
    EXPECT_STREQ(p.full_name, "Filter EG Attack");
    EXPECT_STREQ(p.prefixed_name, "b_env2_attack");
    EXPECT_EQ(p.address, "/param/b_env2_attack");
    EXPECT_EQ(p.id, -1);
    EXPECT_TRUE(p.per_scene);
    EXPECT_TRUE(p.deactivated);
    EXPECT_EQ(p.value.f, 0.f);
    EXPECT_EQ(p.pos_x, 60);
    EXPECT_FALSE(p.has_connector);

    Parameter q;
    q.assign(ids.next(), 0, "pitch", "Pitch", "a/osc/1/pitch", ctl_osc_pitch, "osc.pitch", 0, 0, 1, group_osc,
             0);
    EXPECT_EQ(q.address, "/param/a/osc/1/pitch");
    EXPECT_STREQ(q.full_name, "Osc 1 Pitch");
}

TEST(ParameterIdentity, GroupLabelsAndPrefixes) {
    Parameter p;
    char fn[64];
    p.create_fullname("Attack", fn, group_envelope, 0);
    EXPECT_STREQ(fn, "Amp EG Attack");
    p.create_fullname("Rate", fn, group_lfo, 23);
    EXPECT_STREQ(fn, "Scene LFO 1 Rate");
    p.create_fullname("Rate", fn, group_lfo, 17);
    EXPECT_STREQ(fn, "LFO 1 Rate");
    p.create_fullname("Rate", fn, group_lfo, 17, "Mod 3");
    EXPECT_STREQ(fn, "Mod 3 Rate");
    p.create_fullname("Rate", fn, group_lfo, 17, "A very long LFO label");
    EXPECT_STREQ(fn, "A very long LFO Rate");  // a label keeps at most 15 characters
    p.create_fullname("Mix", fn, group_fx, 16);
    EXPECT_STREQ(fn, "N/A Mix");
    p.create_fullname("Mix", fn, group_fx, 5);
    EXPECT_STREQ(fn, "FX S2 Mix");
    p.create_fullname("Volume", fn, group_mix, 0);
    EXPECT_STREQ(fn, "Volume");

    char prefix[256];
    get_prefix(prefix, group_osc, 0, 1);
    EXPECT_STREQ(prefix, "a_osc1_");
    get_prefix(prefix, group_fx, 3, 0);
    EXPECT_STREQ(prefix, "fx4_");
    get_prefix(prefix, group_global, 0, 2);
    EXPECT_STREQ(prefix, "b_");
}

TEST(ParameterIdentity, LongNamesAreCut) {
    ParameterIDCounter ids;
    Parameter p;
    const std::string longName(100, 'n');
    p.assign(ids.next(), 0, longName.c_str(), longName.c_str(), "", ctl_percent, "", 0, 0);
    EXPECT_EQ(std::strlen(p.stream_name), 63u);
    EXPECT_EQ(std::strlen(p.display_name), 63u);
    p.set_name(longName.c_str());
    EXPECT_EQ(std::strlen(p.full_name), 63u);
}

TEST(ParameterIdentity, AssignKeepsIntegerValuesWithinTheNewRange) {
    ParameterIDCounter ids;
    Parameter p;
    p.value.i = 7;
    p.assign(ids.next(), 0, "x", "X", "", ctl_filter_config, "", 0, 0);  // 0..7
    EXPECT_EQ(p.value.i, 7);
    p.assign(ids.next(), 0, "x", "X", "", ctl_reverb_shape, "", 0, 0);  // 0..3
    EXPECT_EQ(p.value.i, 3);
}

TEST(ParameterIdentity, ConnectorFormTakesTheConnectorsTruncatedPosition) {
    ParameterIDCounter ids;
    Parameter p;
    p.assign(ids.next(), 0, "volume", "Volume", "", ctl_global_volume,
             Brevo::Skin::Connector::connectorByID("global.volume"));
    EXPECT_STREQ(p.connector_id, "global.volume");
    EXPECT_EQ(p.pos_x, 760);
    EXPECT_EQ(p.pos_y, 29);
    EXPECT_TRUE(p.has_connector);
}

TEST(ParameterIdentity, DynamicNameOnlyForTypesThatOfferIt) {
    struct Name : ParameterDynamicNameFunction {
        const char* getName(const Parameter*) const override { return "Dynamic"; }
    } name;
    Parameter p;
    p.set_type(ctl_freq_audible);
    std::snprintf(p.display_name, sizeof(p.display_name), "Cutoff");
    p.dynamic_name = &name;
    EXPECT_STREQ(p.get_name(), "Cutoff");
    p.set_type(ctl_lfo_phase);
    p.dynamic_name = &name;
    EXPECT_STREQ(p.get_name(), "Dynamic");
}

TEST(ParameterIdentity, UserDataIsAcceptedOnlyByTypesAndClassesThatUseIt) {
    struct Remap : ParameterDiscreteIndexRemapper {
        int remapStreamedIndexToDisplayIndex(int i) const override { return i; }
        std::string nameAtStreamedIndex(int) const override { return ""; }
        bool hasGroupNames() const override { return false; }
        std::string groupNameAtStreamedIndex(int) const override { return ""; }
        bool supportsTotalIndexOrdering() const override { return false; }
        std::vector<int> totalIndexOrdering() const override { return {}; }
    } remap;
    struct Set : CountedSetUserData {
        int getCountedSetSize() const override { return 3; }
    } set;

    Parameter p;
    p.set_type(ctl_percent);
    testing::internal::CaptureStdout();
    p.set_user_data(&remap);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting userdata on a non-supporting param ignored\n");
    EXPECT_EQ(p.user_data, nullptr);

    p.set_type(ctl_filter_type);
    testing::internal::CaptureStdout();
    p.set_user_data(&set);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(p.user_data, nullptr);
    p.set_user_data(&remap);
    EXPECT_EQ(p.user_data, &remap);
}

TEST(ParameterIdentity, PromisesAreNumberedInChainOrder) {
    ParameterIDCounter ids;
    auto first = ids.next();
    auto second = ids.next();
    ids.resolve();
    EXPECT_EQ(first->value, 0);
    EXPECT_EQ(second->value, 1);
    EXPECT_EQ(ids.tail->value, 2);
}
