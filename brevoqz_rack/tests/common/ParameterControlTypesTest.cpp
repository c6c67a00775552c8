// The control-type table is stored data: every row the engine's oscillators, effects and saved values
// rely on is pinned, and a change to any of them shows as a changed line.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "Parameter.h"

namespace {

// The table is pinned as data: one line per control type, in tests/golden/control_types.txt, made
// from what set_type gives. ZAZIVI_RECORD_GOLDEN=1 writes the file anew.
const char* const kTableFile = "brevoqz_rack/tests/golden/control_types.txt";
constexpr int kTypes = 163;

const char* const kHeader =
    "# type valtype min max default kind unit scale base exponent_scale flags decimals extend_factor "
    "note_entry note_entry_limit rate_sign caps (T temposync, E extend, A absolute, D deactivate, "
    "F deform, B bipolar, b bipolar when extended, * bipolar only when extended and not absolute)";

std::string capsOf(Parameter& p) {
    std::string caps;
    if (p.can_temposync()) caps += 'T';
    if (p.can_extend_range()) caps += 'E';
    if (p.can_be_absolute()) caps += 'A';
    if (p.can_deactivate()) caps += 'D';
    if (p.has_deformoptions()) caps += 'F';
    const bool bipolar = p.is_bipolar();
    if (bipolar) caps += 'B';
    p.extend_range = true;
    const bool extended = p.is_bipolar();
    p.absolute = true;
    const bool extendedAbsolute = p.is_bipolar();
    if (!bipolar && extended && extendedAbsolute) caps += 'b';
    if (!bipolar && extended && !extendedAbsolute) caps += '*';
    if (!bipolar && !extended && extendedAbsolute) caps += '?';  // never expected: shows in the diff
    p.extend_range = false;
    p.absolute = false;
    return caps.empty() ? "-" : caps;
}

std::string rowOf(int type) {
    Parameter p;
    p.set_type(type);
    const ParameterDisplayInfo& d = p.display_info;
    const char valtype = p.valtype == valtype_float ? 'f' : p.valtype == valtype_int ? 'i' : 'b';
    auto value = [&](const pdata& v) {
        return p.valtype == valtype_float ? fmt::format("{:g}", v.f) : std::to_string(v.i);
    };
    const std::string unit = d.unit[0] ? d.unit : "-";
    return fmt::format("{} {} {} {} {} {} {} {:g} {:g} {:g} {:#x} {} {:g} {} {:g} {:g} {}", type, valtype,
                       value(p.min_value), value(p.max_value), value(p.default_value), p.display_kind, unit,
                       d.scale, d.base, d.exponent_scale, static_cast<uint64_t>(d.flags), d.decimals,
                       d.extend_factor, d.note_entry ? 1 : 0, d.note_entry_limit, d.rate_sign, capsOf(p));
}

}  // namespace

TEST(ParameterControlTypes, EveryRowMatchesThePinnedTable) {
    std::vector<std::string> rows;
    for (int type = 1; type <= kTypes; ++type) rows.push_back(rowOf(type));

    const std::string path = zazivi::testing::sourcePath(kTableFile);
    if (zazivi::testing::recordingGolden()) {
        std::ofstream out(path);
        out << kHeader << "\n";
        for (const auto& r : rows) out << r << "\n";
        ASSERT_TRUE(out.good()) << path;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> pinned;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') pinned.push_back(line);
    ASSERT_EQ(pinned.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], pinned[i]) << "control type " << i + 1;
}

// Relations the table's rows keep, beside the pinned values themselves.
TEST(ParameterControlTypes, NoteEntryRowsLimitAnOctaveAboveTheirMaximum) {
    for (int type = 1; type <= kTypes; ++type) {
        Parameter p;
        p.set_type(type);
        if (!(p.display_info.flags & 0x100)) continue;
        EXPECT_TRUE(p.display_info.note_entry) << type;
        EXPECT_FLOAT_EQ(p.display_info.note_entry_limit, 880.f * std::pow(2.f, p.max_value.f / 12.f)) << type;
    }
}

TEST(ParameterControlTypes, LabelsAbsoluteUnitsAndEditRates) {
    struct Labels {
        int type;
        const char *mn, *mx, *def;
    };
    const Labels labels[] = {
        {7, "-100.00 % (Left)", "100.00 % (Right)", "0.00 % (Stereo)"},
        {8, "-100.00 % (String 1)", "100.00 % (String 2)", "0.00 % (Strings 1+2)"},
        {157, "-100.00 % (Left)", "100.00 % (Right)", "0.00 % (Center)"},
        {55, "", "Forever", ""},
        {138, "Off", "On", ""},
        {1, "", "", ""},
    };
    for (const auto& l : labels) {
        Parameter p;
        p.set_type(l.type);
        EXPECT_STREQ(p.display_info.min_label, l.mn) << l.type;
        EXPECT_STREQ(p.display_info.max_label, l.mx) << l.type;
        EXPECT_STREQ(p.display_info.default_label, l.def) << l.type;
    }

    const std::tuple<int, const char*, float> absolute[] = {
        {17, "Hz", 10.f}, {79, "Hz", 0.16f}, {80, "Hz", 0.16f}, {20, "", 1.f}, {16, "", 1.f}};
    for (auto [t, unit, factor] : absolute) {
        Parameter p;
        p.set_type(t);
        EXPECT_STREQ(p.display_info.absolute_unit, unit) << t;
        EXPECT_FLOAT_EQ(p.display_info.absolute_factor, factor) << t;
    }

    for (int t = 0; t <= 164; ++t) {
        Parameter p;
        p.set_type(t);
        float rate = 1.f;
        if (t == 16 || t == 17 || t == 20 || t == 45 || t == 145)
            rate = 0.5f;
        else if (t == 63 || t == 64)
            rate = 0.33f;
        EXPECT_FLOAT_EQ(p.edit_rate, rate) << t;
        EXPECT_EQ(p.row_offset, 0) << t;
        EXPECT_FALSE(p.type_flag) << t;
    }
}
