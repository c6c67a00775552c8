#include "dsp/effects/CoreEffect.h"

#include <gtest/gtest.h>

#include <regex>

#include "EffectTestSupport.h"
#include "effects/ParamRecords.h"

namespace {

using vlk::basic_blocks::params::ParamMetaData;
using namespace vlk::effects::core;

ParamMetaData probeRecord(int i) {
    switch (i) {
        case 0:
            return linearFloat("Level", -1.f, 2.f, 0.7f, "%");
        case 1: {
            ParamMetaData m;
            m.valueKind = ParamMetaData::NONE;
            return m;
        }
        case 2: {
            auto m = choiceInt("Shape", {"a", "b", "c", "d", "e", "f"}, 2);
            m.minValue = 0.9f;
            m.maxValue = 5.7f;
            return m;
        }
        case 3: {
            ParamMetaData m;  // no text conversion, and it claims sync
            m.name = "Amount";
            m.canTemposync = true;
            m.defaultValue = 0.25f;
            return m;
        }
        default:
            return linearFloat("", 0.f, 1.f, 0.f, "");
    }
}

// An effect that holds no core, with records that disagree with its slot types in chosen ways.
class Probe final : public CoreEffect {
  public:
    using CoreEffect::CoreEffect;
    void init() override { loaded += loadSlotValues() ? 1 : 0; }
    void init_ctrltypes() override {
        Effect::init_ctrltypes();
        fx_storage->p[0].set_type(ctl_percent);
        fx_storage->p[2].set_type(ctl_reverb_shape);
        fx_storage->p[3].set_type(ctl_percent);
        fx_storage->p[4].set_type(ctl_percent);
        fx_storage->p[4].set_name("Old");
        fx_storage->p[1].set_name("Keep");
        applyRecords(probeRecord, 5);
    }
    void init_default_values() override { storeRecordDefaults(probeRecord, 5); }
    const vlk::effects::core::Controls& coreControls() const { return controls; }
    int loaded = 0;
};

struct ProbeRig {
    BrevoStorage storage{brevotest::testConfig()};
    FxStorage& slot{storage.getPatch().fx_slots[0]};
    std::vector<pdata> values = std::vector<pdata>(storage.getPatch().parameter_list.size() + 1);
    Probe fx{&storage, &slot, values.data()};
    ProbeRig() { slot.type.value.i = 2; }
};

TEST(CoreEffect, ReportsEachDisagreementAsOneLineAndKeepsTheEngineRange) {
    ProbeRig rig;
    testing::internal::CaptureStdout();
    rig.fx.init_ctrltypes();
    const std::string out = std::regex_replace(testing::internal::GetCapturedStdout(),
                                               std::regex("CoreEffect\\.cpp:[0-9]+\n"), "CoreEffect.cpp:N\n");
    const std::string at = " brevoqz_rack/src/common/dsp/effects/CoreEffect.cpp:N\n";
    const std::string expected =
        "Metadata Mismatch (fx=Reverb 1 attr=Minimum Values): param[0]='Level'; param metadata value=-1 "
        "brevo value=0" +
        at +
        "Metadata Mismatch (fx=Reverb 1 attr=Maximum Values): param[0]='Level'; param metadata value=2 brevo "
        "value=1" +
        at +
        "Metadata Mismatch (fx=Reverb 1 attr=Maximum Values): param[2]='Shape'; param metadata value=5 brevo "
        "value=3" +
        at +
        "Metadata Mismatch (fx=Reverb 1 attr=Can Temposync): param[3]='Amount'; param metadata value=1 brevo "
        "value=0" +
        at +
        "Metadata Mismatch (fx=Reverb 1 attr=Supports string value): param[3]='Amount'; param metadata "
        "value=0 brevo value=1" +
        at;
    EXPECT_EQ(out, expected);

    auto& p = rig.slot.p;
    EXPECT_FLOAT_EQ(p[0].min_value.f, 0.f);
    EXPECT_FLOAT_EQ(p[0].max_value.f, 1.f);
    EXPECT_STREQ(p[0].get_name(), "Level");
    EXPECT_FLOAT_EQ(p[0].default_value.f, 0.7f);
    ASSERT_TRUE(p[0].metadata.has_value());
    EXPECT_EQ(p[0].metadata->unit, "%");
    // A typeless slot with a typeless record is left alone.
    EXPECT_STREQ(p[1].get_name(), "Keep");
    EXPECT_FALSE(p[1].metadata.has_value());
    // Integer records never set the default.
    EXPECT_EQ(p[2].default_value.i, 0);
    // An unnamed record empties the name.
    EXPECT_STREQ(p[4].get_name(), "");
}

TEST(CoreEffect, InitCopiesAllTwelveSlotValuesAndDefaultsRoundIntegers) {
    ProbeRig rig;
    for (int i = 0; i < 12; ++i) rig.slot.p[i].value.i = 1000 + i;
    rig.fx.init();
    EXPECT_EQ(rig.fx.loaded, 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rig.fx.coreControls().intParam(i), 1000 + i);

    rig.slot.p[1].value.i = 55;
    rig.fx.init_default_values();
    EXPECT_FLOAT_EQ(rig.slot.p[0].value.f, 0.7f);
    EXPECT_EQ(rig.slot.p[1].value.i, 55);
    EXPECT_EQ(rig.slot.p[2].value.i, 2);
    EXPECT_FLOAT_EQ(rig.slot.p[3].value.f, 0.25f);

    // Without value cells there is nothing to copy and the core is not started.
    Probe bare{&rig.storage, &rig.slot, nullptr};
    bare.init();
    EXPECT_EQ(bare.loaded, 0);
}

}  // namespace
