#include <gtest/gtest.h>

#include "filters/FilterTypeNames.h"
#include "filters/FilterUnits.h"

namespace {

using namespace vlk::filters;

FilterUnitFn unit(int type, int subtype) {
    return GetQFPtrFilterUnit(FilterType(type), subtype);
}

TEST(FilterUnitTable, MapsTypesAndSubtypesToUnits) {
    struct Case {
        int type, subtype;
        FilterUnitFn expected;
    };
    for (auto c : {Case{0, 0, nullptr},
                   Case{0, 2, nullptr},
                   Case{34, 0, nullptr},
                   Case{-1, 0, nullptr},
                   Case{1, 3, nullptr},
                   Case{1, 0, SVFLP12Aquad},
                   Case{1, 1, IIR12CFCquad},
                   Case{1, 2, IIR12Bquad},
                   Case{2, 0, SVFLP24Aquad},
                   Case{5, 1, IIR24CFCquad},
                   Case{6, 0, SVFBP12Aquad},
                   Case{23, 0, SVFBP24Aquad},
                   Case{23, 2, IIR24Bquad},
                   Case{7, 9, IIR12Bquad},
                   Case{26, 0, IIR12Bquad},
                   Case{24, 1, IIR24Bquad},
                   Case{8, 5, COMBquad_SSE2<4096>},
                   Case{25, 0, COMBquad_SSE2<4096>},
                   Case{9, 3, SNHquad},
                   Case{3, 0, LPMOOGquad<0>},
                   Case{3, 3, LPMOOGquad<3>},
                   Case{3, 4, nullptr}}) {
        EXPECT_EQ(unit(c.type, c.subtype), c.expected) << c.type << "/" << c.subtype;
    }
}

TEST(FilterTypeNames, NamesAndSubtypeLabels) {
    EXPECT_STREQ(filter_type_names[fut_tripole], "MULTI Tri-pole");
    EXPECT_STREQ(filter_menu_names[fut_reswarp_ap], "Resonance Warp Allpass");
    EXPECT_EQ(fut_subcount[fut_cutoffwarp_ap], 12);
    struct Case {
        int type, subtype;
        const char* label;
    };
    for (auto c : {Case{9, 0, "None"}, Case{8, 1, "100% Wet"}, Case{16, 5, "2 Stages Soft Clip"},
                   Case{33, 6, "High -> Low -> High Second"}, Case{33, 11, "High -> High -> High Third"},
                   Case{1, 2, "Clean"}, Case{10, 3, "Type 2 Compensated"}, Case{13, 4, "Extreme Saturation"},
                   Case{12, 0, "6 dB"}, Case{28, 7, "4 Stages Soft Clip"}, Case{24, 1, "Mild"},
                   // saved state may hold anything: no row past a table's end is read
                   Case{13, 5, "None"}, Case{1, -1, "None"}, Case{33, 12, "None"}, Case{40, 0, "None"},
                   Case{0, 0, "None"}}) {
        EXPECT_EQ(filterSubtypeLabel(FilterType(c.type), c.subtype), c.label) << c.type << "/" << c.subtype;
    }
}

}  // namespace
