// The control-type table is stored data: every row is checked here against the numbers the engine's
// oscillators, effects and saved values rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Parameter.h"

namespace {
enum Kind : uint8_t {
    none = Parameter::display_none,
    lin = Parameter::display_linear,
    expo = Parameter::display_exponential,
    dB = Parameter::display_decibel,
    ext = Parameter::display_external,
};

struct Row {
    int type;
    char valtype;  // 'i', 'b' or 'f'
    float mn, mx, def;
    uint8_t kind;
    const char* unit;
    float scale;  // linear factor, or the base of the exponential kind
    uint64_t flags;
    int decimals;
    float extendFactor;
    const char* caps;  // T temposync, E extend, A absolute, D deactivate, F deform, B bipolar, b bipolar when
                       // extended, * bipolar only when extended and not absolute
};

constexpr float semis = 1.f / 12.f;

// clang-format off
const Row rows[] = {
    {1, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, ""},
    {2, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "D"},
    {3, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "F"},
    {4, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "EFb"},
    {5, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "B"},
    {6, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "DB"},
    {7, 'f', -1, 1, 0, lin, "%", 100, 0x7, 2, 1, "B"},
    {8, 'f', -1, 1, 0, lin, "%", 100, 0x7, 2, 1, "B"},
    {9, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "FB"},
    {10, 'f', -1, 1, 0, lin, "%", 100, 0x40, 2, 1, "B"},
    {11, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "Eb"},
    {12, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "Eb"},
    {13, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "FB"},
    {14, 'f', -1, 1, 0, lin, "%", 100, 0x40, 2, 1, "EB"},
    {15, 'i', -3, 3, 0, none, "", 1, 0, 2, 1, ""},
    {16, 'f', -7, 7, 0, lin, "", 1, 0xA0, 2, 12, "E"},
    {17, 'f', -7, 7, 0, lin, "", 1, 0xA0, 2, 12, "EA"},
    {18, 'f', -60, 60, 0, lin, "", 1, 0xA0, 2, 1, "B"},
    {19, 'f', -60, 60, 0, lin, "", 1, 0xA0, 2, 1, "E"},
    {20, 'f', 0, 32, 1, none, "", 1, 0, 2, 1, "EA*"},
    {21, 'i', 1, 32, 1, none, "", 1, 0, 2, 1, ""},
    {22, 'i', 0, 24, 2, none, "", 1, 0x20, 2, 1, "E"},
    {23, 'f', 0, 60, 0, lin, "", 1, 0xA0, 2, 1, ""},
    {24, 'f', 0, 1, 1, dB, "dB", 1, 0, 2, 1, ""},
    {25, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {26, 'f', -48, 48, 0, lin, "dB", 1, 0, 2, 3, "B"},
    {27, 'f', -24, 24, 0, lin, "dB", 1, 0, 2, 3, "B"},
    {28, 'f', -24, 24, 0, lin, "dB", 1, 0, 2, 5, "EB"},
    {29, 'f', -24, 24, 0, lin, "dB", 1, 0, 2, 2, "EB"},
    {30, 'f', -12, 12, 0, lin, "dB", 1, 0, 2, 3, "B"},
    {31, 'f', -48, 0, 0, lin, "dB", 1, 0, 2, 3, ""},
    {32, 'f', -48, 0, 0, lin, "dB", 1, 0, 2, 3, ""},
    {33, 'f', -96, 0, 0, lin, "dB", 1, 0, 2, 3, ""},
    {34, 'f', -48, 12, 0, lin, "dB", 1, 0, 2, 3, ""},
    {35, 'f', -48, 24, 0, lin, "dB", 1, 0, 2, 3, ""},
    {36, 'f', -48, 48, 0, lin, "dB", 1, 0, 2, 3, "EB"},
    {37, 'f', -48, 48, 0, lin, "dB", 1, 0, 2, 3, "DB"},
    {38, 'f', -60, 70, 3, expo, "Hz", 440, 0x100, 2, 1, ""},
    {39, 'f', -60, 70, 3, expo, "Hz", 440, 0x100, 2, 1, "D"},
    {40, 'f', -60, 70, -60, expo, "Hz", 440, 0x100, 2, 1, "D"},
    {41, 'f', -60, 70, 70, expo, "Hz", 440, 0x100, 2, 1, "D"},
    {42, 'f', -60, 70, 3, expo, "Hz", 440, 0x100, 2, 1, "E"},
    {43, 'f', -117.376f, 70, 3, expo, "Hz", 440, 0x100, 2, 1, "E"},
    {44, 'f', -60, 70, 3, expo, "Hz", 261.626f, 0x100, 2, 1, "E"},
    {45, 'f', -96, 96, 0, lin, "", 1, 0x20, 2, 1, "B"},
    {46, 'f', -72, 15, -72, expo, "Hz", 440, 0x100, 2, 1, "DF"},
    {47, 'f', -10, 10, 0, lin, "Hz", 10, 0, 2, 100, "EB"},
    {48, 'f', -10, 10, 0, lin, "Hz", 1, 0, 2, 100, "EB"},
    {49, 'f', -36, 36, -3, expo, "Hz", 440, 0x100, 2, 1, ""},
    {50, 'f', 0, 60, 49, expo, "Hz", 440, 0x100, 2, 1, ""},
    {51, 'f', 0, 5, 1, lin, "octaves", 1, 0, 2, 1, ""},
    {52, 'f', -8, 5, 0, expo, "s", 1, 0x208, 2, 1, "T"},
    {53, 'f', -8, 5, 0, expo, "s", 1, 0x208, 2, 1, "TF"},
    {54, 'f', -8, 5, 0, expo, "s", 1, 0x208, 2, 1, "TD"},
    {55, 'f', -8, 5, 0, expo, "s", 1, 0x20A, 2, 1, "T"},
    {56, 'i', 0, 2, 0, none, "", 1, 0, 2, 1, ""},
    {57, 'i', 0, 2, 0, none, "", 1, 0, 2, 1, ""},
    {58, 'i', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {59, 'f', -11, -3, -6, expo, "s", 1, 0x208, 2, 1, ""},
    {60, 'f', -4, 6, 1, expo, "s", 1, 0x208, 2, 1, ""},
    {61, 'f', -8, 1, -2, expo, "s", 1, 0x208, 2, 1, "T"},
    {62, 'f', -8, 2, -8, expo, "s", 1, 0x208, 2, 1, "T"},
    {63, 'f', -7, 9, 0, expo, "Hz", 1, 0, 3, 1, "T"},
    {64, 'f', -7, 9, 0, expo, "Hz", 1, 0, 3, 1, "TD"},
    {65, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "FB"},
    {66, 'i', 0, 9, 0, none, "", 1, 0, 2, 1, ""},
    {67, 'i', 0, 2, 0, none, "", 1, 0, 2, 1, ""},
    {68, 'f', 0, 2, 0, lin, "cents", 100, 0, 2, 6, "E"},
    {69, 'i', 0, 11, 0, none, "", 1, 0, 2, 1, ""},
    {70, 'i', 0, 29, 0, none, "", 1, 0, 2, 1, ""},
    {71, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {72, 'i', 0, 7, 0, none, "", 1, 0, 2, 1, ""},
    {73, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {74, 'i', 0, 33, 0, none, "", 1, 0, 2, 1, "D"},
    {75, 'i', 0, 15, 0, none, "", 1, 0, 2, 1, ""},
    {76, 'i', 0, 42, 0, none, "", 1, 0, 2, 1, "D"},
    {77, 'i', 0, 8, 0, none, "", 1, 0, 2, 1, ""},
    {78, 'i', 1, 16, 1, none, "", 1, 0, 2, 1, ""},
    {79, 'f', 0, 1, 0.1f, lin, "cents", 100, 0x80, 2, 12, "EA"},
    {80, 'f', -1, 1, 0, lin, "cents", 100, 0, 2, 12, "EAB"},
    {81, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {82, 'i', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {83, 'i', 0, 5, 0, none, "", 1, 0, 2, 1, ""},
    {84, 'i', 2, 64, 16, none, "", 1, 0, 2, 1, ""},
    {85, 'i', 0, 127, 60, none, "", 1, 0, 2, 1, ""},
    {86, 'i', 0, 127, 60, none, "", 1, 0, 2, 1, ""},
    {87, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {88, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {89, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {90, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {91, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {92, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {93, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {94, 'b', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {95, 'i', 0, 2, 1, none, "", 1, 0, 2, 1, ""},
    {96, 'f', 0, 120, 90, lin, "º", 1, 0, 2, 1, ""},
    {97, 'i', 0, 2, 1, none, "", 1, 0, 2, 1, ""},
    {98, 'i', 0, 27, 0, none, "", 1, 0, 2, 1, ""},
    {99, 'i', 0, 28, 0, none, "", 1, 0, 2, 1, ""},
    {100, 'i', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {101, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, ""},
    {102, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "E"},
    {103, 'i', 4, 20, 20, none, "", 1, 0, 2, 1, ""},
    {104, 'i', 0, 7, 0, none, "", 1, 0, 2, 1, ""},
    {105, 'f', 0, 127, 60, lin, "", 1, 0x20, 2, 1, ""},
    {106, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {107, 'i', 0, 5, 0, none, "", 1, 0, 2, 1, ""},
    {108, 'f', 1, 4, 4, lin, "Voices", 1, 0, 2, 1, ""},
    {109, 'f', 0, 12, 0, lin, "", 1, 0x20, 2, 12, ""},
    {110, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 4, "EFB"},
    {111, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 4, "E"},
    {112, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 4, "EFB"},
    {113, 'f', -11, -3, -6, expo, "s", 1, 0x208, 2, 1, ""},
    {114, 'f', 0, 2, 0, lin, "%", 100, 0, 2, 1, ""},
    {115, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "D"},
    {116, 'f', 0, 1.5874f, 0, dB, "dB", 1, 0, 2, 1, ""},
    {117, 'i', 1, 16, 4, none, "", 1, 0, 2, 1, ""},
    {118, 'f', 0, 1, 1, lin, "%", 100, 0, 2, 1, "Eb"},
    {119, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {120, 'i', 0, 10, 0, none, "", 1, 0, 2, 1, "D"},
    {121, 'f', 0, 1, 0, ext, "", 1, 0, 3, 1, ""},
    {122, 'f', 0, 1, 0, ext, "", 1, 0, 3, 1, "B"},
    {123, 'i', 0, 1, 0, ext, "", 1, 0, 3, 1, ""},
    {124, 'f', 0, 1, 1, dB, "dB", 1, 0, 2, 1, "D"},
    {125, 'f', 0, 1, 0.5f, none, "", 1, 0, 2, 1, ""},
    {126, 'f', -24, 24, 0, lin, "dB", 1, 0, 2, 3, "DB"},
    {127, 'f', -12, 12, 0, lin, "dB", 1, 0, 2, 3, "DB"},
    {128, 'f', -34.4936f, -6.6305f, -18.6305f, expo, "Hz", 440, 0x100, 2, 1, "E"},
    {129, 'f', -6.6305f, 21.2327f, 8.03822f, expo, "Hz", 440, 0x100, 2, 1, "E"},
    {130, 'f', 21.2327f, 49.0958f, 35.9013f, expo, "Hz", 440, 0x100, 2, 1, "E"},
    {131, 'i', 0, 3, 1, none, "", 1, 0, 2, 1, ""},
    {132, 'f', -8, 5, 0, expo, "s", 1, 0x208, 2, 1, "TD"},
    {133, 'f', 0, 1, 0.75f, lin, "%", 100, 0, 2, 1, "E"},
    {134, 'f', 1, 20, 10, none, "", 1, 0, 2, 1, ""},
    {135, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {136, 'i', 0, 3, 0, none, "", 1, 0, 2, 1, ""},
    {137, 'f', -48, 48, 0, lin, "", 1, 0xA0, 2, 1, "B"},
    {138, 'f', 0, 1, 0, none, "%", 100, 0, 2, 1, ""},
    {139, 'f', 0, 1, 0.5f, expo, "ms", 1, 0, 2, 1, ""},
    {140, 'f', 0, 1, 0.5f, expo, "ms", 10, 0, 2, 1, ""},
    {141, 'f', 0, 127, 60, expo, "Hz", 8.1758f, 0x100, 2, 1, ""},
    {142, 'f', -1, 1, 0, lin, "%", 100, 0, 2, 1, "FB"},
    {143, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "E"},
    {144, 'i', 0, 14, 0, none, "", 1, 0, 2, 1, ""},
    {145, 'f', -6.64386f, 4.32193f, 0, expo, "Hz", 1, 0, 3, 1, ""},
    {146, 'i', 0, 15, 0, none, "", 1, 0, 2, 1, ""},
    {147, 'i', 0, 6, 0, none, "", 1, 0, 2, 1, ""},
    {148, 'f', 1.5f, 100, 40, lin, "kHz", 1, 0, 2, 1, ""},
    {149, 'i', 0, 17, 0, none, "", 1, 0, 2, 1, ""},
    {150, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "F"},
    {151, 'f', 1, 8, 8, lin, "bits", 1, 0, 2, 1, ""},
    {152, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "DF"},
    {153, 'f', 0, 500, 50, lin, "μm", 1, 0, 2, 1, ""},
    {154, 'f', 1, 50, 30, lin, "ips", 1, 0, 2, 1, "D"},
    {155, 'f', 0, 1, 0, lin, "%", 100, 0, 2, 1, "Eb"},
    {156, 'i', 0, 2, 0, none, "", 1, 0, 2, 1, ""},
    {157, 'f', -1, 1, 0, lin, "%", 100, 0x7, 2, 1, "B"},
    {158, 'f', 0, 1, 0.5f, expo, "s", 0.5f, 0x200, 2, 1, ""},
    {159, 'f', 0, 1, 1, dB, "dB", 1, 0, 2, 1, "F"},
    {160, 'f', -24, 24, 0, lin, "dB", 1, 0, 2, 3, "EFB"},
    {161, 'i', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
    {162, 'i', 0, 3, 1, none, "", 1, 0, 2, 1, ""},
    {163, 'i', 0, 1, 0, none, "", 1, 0, 2, 1, ""},
};
// clang-format on

bool has(const char* caps, char c) {
    return std::string(caps).find(c) != std::string::npos;
}

// Exponential rows read shown = base * 2^(exponent_scale * value).
float exponentScaleOf(int type) {
    switch (type) {
        case 139:
        case 140:
            return 6.64386f;
        case 158:
            return 3.16993f;
        case 52:
        case 53:
        case 54:
        case 55:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 113:
        case 132:
        case 145:
            return 1.f;
        default:
            return semis;
    }
}
}  // namespace

TEST(ParameterControlTypes, EveryRowOfTheTable) {
    ASSERT_EQ(std::size(rows), 163u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ASSERT_EQ(r.type, static_cast<int>(i) + 1);
        Parameter p;
        p.set_type(r.type);
        SCOPED_TRACE("control type " + std::to_string(r.type));

        switch (r.valtype) {
            case 'f':
                ASSERT_EQ(p.valtype, valtype_float);
                EXPECT_FLOAT_EQ(p.min_value.f, r.mn);
                EXPECT_FLOAT_EQ(p.max_value.f, r.mx);
                EXPECT_FLOAT_EQ(p.default_value.f, r.def);
                break;
            default:
                ASSERT_EQ(p.valtype, r.valtype == 'i' ? valtype_int : valtype_bool);
                EXPECT_EQ(p.min_value.i, static_cast<int>(r.mn));
                EXPECT_EQ(p.max_value.i, static_cast<int>(r.mx));
                EXPECT_EQ(p.default_value.i, static_cast<int>(r.def));
                break;
        }

        EXPECT_EQ(p.display_kind, r.kind);
        EXPECT_STREQ(p.display_info.unit, r.unit);
        EXPECT_EQ(p.display_info.flags, r.flags);
        EXPECT_EQ(p.display_info.decimals, r.decimals);
        EXPECT_FLOAT_EQ(p.display_info.extend_factor, r.extendFactor);
        if (r.kind == expo) {
            EXPECT_FLOAT_EQ(p.display_info.base, r.scale);
            EXPECT_FLOAT_EQ(p.display_info.exponent_scale, exponentScaleOf(r.type));
            EXPECT_FLOAT_EQ(p.display_info.scale, 1.f);
        } else {
            EXPECT_FLOAT_EQ(p.display_info.scale, r.scale);
            EXPECT_FLOAT_EQ(p.display_info.base, 1.f);
        }

        // Note entry belongs to the frequency rows (flag 0x100), with a limit an octave above the maximum.
        const bool noteEntry = (r.flags & 0x100) != 0;
        EXPECT_EQ(p.display_info.note_entry, noteEntry);
        if (noteEntry)
            EXPECT_FLOAT_EQ(p.display_info.note_entry_limit, 880.f * std::pow(2.f, r.mx / 12.f));
        else if (r.type == 63 || r.type == 64 || r.type == 145)
            EXPECT_FLOAT_EQ(p.display_info.note_entry_limit, 4096.f);
        else
            EXPECT_FLOAT_EQ(p.display_info.note_entry_limit, -1.f);
        EXPECT_FLOAT_EQ(p.display_info.rate_sign,
                        (r.type == 63 || r.type == 64 || r.type == 145) ? -1.f : 1.f);

        EXPECT_EQ(p.can_temposync(), has(r.caps, 'T'));
        EXPECT_EQ(p.can_extend_range(), has(r.caps, 'E'));
        EXPECT_EQ(p.can_be_absolute(), has(r.caps, 'A'));
        EXPECT_EQ(p.can_deactivate(), has(r.caps, 'D'));
        EXPECT_EQ(p.has_deformoptions(), has(r.caps, 'F'));
        EXPECT_EQ(p.is_bipolar(), has(r.caps, 'B'));
        p.extend_range = true;
        EXPECT_EQ(p.is_bipolar(), has(r.caps, 'B') || has(r.caps, 'b') || has(r.caps, '*'));
        p.absolute = true;
        EXPECT_EQ(p.is_bipolar(), has(r.caps, 'B') || has(r.caps, 'b'));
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
