// The UnisonHelper and CV expander panels: controls and overlays, and the status texts they copy
// from their modules.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "PanelCaptionCheck.h"
#include "unisonhelper/UnisonHelperCVExpanderWidget.h"
#include "unisonhelper/UnisonHelperWidget.h"
#include "UtilityTestSupport.h"
#include "widgets/Knobs.h"

using namespace vlk::brevoqz_rack;
using unisonhelper::UnisonHelper;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {
struct UnisonHelperWidgetTest : ::testing::Test, utiltest::UtilityWorld {};
}  // namespace

TEST_F(UnisonHelperWidgetTest, OnlyTheVoiceCountKnobIsLargeAndUnmodulated) {
    PanelFixture f(plugin.model("BrevoQZUnisonHelper"));
    auto& panel = f.panelAs<unisonhelper::ui::UnisonHelperWidget>();
    for (int p = 0; p < 4; ++p) {
        ASSERT_NE(panel.modulatableKnobs[p], nullptr) << p;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[4 * p + m])->paramId,
                      9 + 4 * p + m);
    }
    auto large = descendantsOfType<widgets::Knob16>(panel);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0]->paramId, UnisonHelper::VOICE_COUNT);
    EXPECT_EQ(descendantsOfType<widgets::ActivateKnobSwitch>(panel).size(), 3u);
    EXPECT_NE(f.param(UnisonHelper::CHARACTER), nullptr);
}

TEST_F(UnisonHelperWidgetTest, TheDisplayShowsTheModulesStatus) {
    PanelFixture f(plugin.model("BrevoQZUnisonHelper"));
    auto& panel = f.panelAs<unisonhelper::ui::UnisonHelperWidget>();
    ASSERT_NE(panel.statusLabel, nullptr);
    f.run(2);
    f.step();
    EXPECT_EQ(panel.statusLabel->label, "no v/oct input");
    f.setInput(UnisonHelper::VOCT_INPUT, 0.f);
    f.run(9);
    f.step();
    EXPECT_EQ(panel.statusLabel->label, "VCO1 not connected");
}

TEST_F(UnisonHelperWidgetTest, TheExpanderPanelFollowsItsNeighbour) {
    PanelFixture f(plugin.model("BrevoQZUnisonHelperCVExpander"));
    auto& panel = f.panelAs<unisonhelper::ui::UnisonHelperCVExpanderWidget>();
    f.step();
    EXPECT_EQ(panel.statusLabels[0]->label, "");  // the module's own lines, empty until an event
    rack::engine::Module& helper = f.addModule(plugin.model("BrevoQZUnisonHelper"), -1);
    (void)helper;
    f.run(300);  // two refreshes: the first may come before the helper's first layout
    f.step();
    EXPECT_EQ(panel.statusLabels[0]->label, "CONNECTED");
    EXPECT_EQ(panel.statusLabels[1]->label, "1 IN");
    EXPECT_EQ(panel.statusLabels[2]->label, "3 VOICES");
    f.harness().place(f.module(), 7);
    f.run(1);
    f.step();
    EXPECT_EQ(panel.statusLabels[0]->label, "DISCONNECTED");
    EXPECT_EQ(panel.statusLabels[1]->label, "");
}

TEST_F(UnisonHelperWidgetTest, PreviewsShowAnEmptyStatusAndDisconnected) {
    qztest::BuiltPlugin built;
    unisonhelper::ui::UnisonHelperWidget helper(nullptr);
    ASSERT_NE(helper.statusLabel, nullptr);
    EXPECT_EQ(helper.statusLabel->label, "");
    unisonhelper::ui::UnisonHelperCVExpanderWidget expander(nullptr);
    EXPECT_EQ(expander.statusLabels[0]->label, "DISCONNECTED");
    EXPECT_EQ(expander.box.size.x, 90.f);
}

// Every caption of the expander ends its 6.3547 mm box on the baseline's 4 px, above its jack.
TEST_F(UnisonHelperWidgetTest, ExpanderCaptionsStandAboveTheirJacks) {
    using X = unisonhelper::UnisonHelperCVExpander;
    PanelFixture f(plugin.model("BrevoQZUnisonHelperCVExpander"));
    std::vector<paneltest::JackCaption> captions;
    for (int cv = 0; cv < X::nCVs; ++cv) {
        captions.push_back({"CV " + std::to_string(cv + 1), f.input(X::CV_0 + cv)});
        for (int j = 0; j < 4; ++j)
            captions.push_back({"VCO " + std::to_string(j + 1), f.output(X::FIRST_OUTPUT + 4 * cv + j)});
    }
    paneltest::expectCaptionsAboveTheirJacks(f, captions, 6.3547f * rack::mm2px(1.f));
}
