#include "dsp/effects/SlotTableEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;

TEST(SlotTableEffects, SetUpTheirSlotLayouts) {
    struct Case {
        int type, slot;
        const char* name;
        int ctrltype, row;
        float value;
    };
    for (auto c : {Case{5, 11, "Model", 104, -11, 0.f}, Case{5, 2, "Bandwidth", 51, 1, 2.f},
                   Case{16, 5, "1 kHz", 126, 1, 0.f}, Case{11, 9, "Mix", 1, 7, 0.33f},
                   Case{17, 0, "Frequency 1", 128, 1, -18.6305f}, Case{23, 5, "Gap", 153, 3, 1.f},
                   Case{26, 3, "Frequency", 38, 3, -6.6304898f}, Case{7, 2, "Time", 52, 3, -8.f},
                   Case{20, 5, "Type", 147, 5, 2.f}, Case{14, 11, "Param 10", 1, 0, NAN},
                   Case{15, 11, "Gain", 27, 7, 0.f}}) {
        EffectRig rig(c.type);
        const Parameter& p = rig.p(c.slot);
        EXPECT_STREQ(p.get_name(), c.name) << c.type;
        EXPECT_EQ(p.ctrltype, c.ctrltype) << c.type;
        EXPECT_EQ(p.row_offset, c.row) << c.type;
        if (std::isnan(c.value)) continue;
        if (p.valtype == valtype_int)
            EXPECT_EQ(p.value.i, static_cast<int>(c.value)) << c.type;
        else
            EXPECT_FLOAT_EQ(p.value.f, c.value) << c.type;
    }
}

TEST(SlotTableEffects, WriteFlagsDefaultsAndLimitsAsTheirEffects) {
    EffectRig tape(23);
    EXPECT_FLOAT_EQ(tape.p(5).default_value.f, 10.f);  // stored at 1 while its default is 10
    EXPECT_FLOAT_EQ(tape.p(5).min_value.f, 1.f);
    EXPECT_FLOAT_EQ(tape.p(5).max_value.f, 50.f);
    EXPECT_EQ(tape.p(0).deform_type, 1);

    EffectRig midSide(26);
    EXPECT_TRUE(midSide.p(1).deactivated);
    EXPECT_FLOAT_EQ(midSide.p(4).value.f, 70.f);

    EffectRig vocoder(10);
    EXPECT_EQ(vocoder.p(4).ctrltype, ctl_none);

    EffectRig plurator(21);
    plurator.p(2).set_extend_range(true);
    plurator.fx->init_default_values();
    EXPECT_FALSE(plurator.p(2).extend_range);
}

}  // namespace
