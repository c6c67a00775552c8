// The ModMatrix panel: the knobs and their depth rings, the preview, and the matrix display's
// copies and bars.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "modmatrix/ModMatrixWidget.h"
#include "GalleryPanel.h"
#include "PanelCaptionCheck.h"
#include "UtilityTestSupport.h"
#include "widgets/Buttons.h"
#include "widgets/DisplayControls.h"

using namespace vlk::brevoqz_rack;
using modmatrix::ModMatrix;
using modmatrix::ui::MatrixDisplay;
using modmatrix::ui::ModMatrixWidget;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {
struct ModMatrixWidgetTest : ::testing::Test, utiltest::UtilityWorld {};
}  // namespace

TEST_F(ModMatrixWidgetTest, EachTargetKnobCarriesFourDepthRings) {
    PanelFixture f(plugin.model("BrevoQZModMatrix"));
    auto& panel = f.panelAs<ModMatrixWidget>();
    for (int t = 0; t < 8; ++t) {
        ASSERT_NE(panel.modulatableKnobs[t], nullptr) << t;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[4 * t + m])->paramId,
                      8 + 4 * t + m);
    }
    auto buttons = descendantsOfType<widgets::ModToggleParamButton>(panel);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[3]->paramId, 43);
    for (int t = 0; t < 8; ++t) EXPECT_NE(f.output(t), nullptr);
    const float shown = f.module().params[42].getValue();
    panel.selectModulator(2);  // no toggle is registered here
    EXPECT_EQ(f.module().params[42].getValue(), shown);
}

// Each output's number ends its 6.3547 mm box on the baseline's 4 px, above its jack.
TEST_F(ModMatrixWidgetTest, OutputNumbersStandAboveTheirJacks) {
    PanelFixture f(plugin.model("BrevoQZModMatrix"));
    std::vector<paneltest::JackCaption> captions;
    for (int t = 0; t < ModMatrix::nTargets; ++t)
        captions.push_back({std::to_string(t + 1), f.output(ModMatrix::MODULATED_TARGET_0 + t)});
    paneltest::expectCaptionsAboveTheirJacks(f, captions, 18.7638f);
}

TEST_F(ModMatrixWidgetTest, ThePreviewNamesTheModuleAndDrawsNoMatrix) {
    qztest::BuiltPlugin built;
    ModMatrixWidget panel(nullptr);
    auto lcds = descendantsOfType<widgets::LCDBackground>(panel);
    ASSERT_EQ(lcds.size(), 1u);
    EXPECT_EQ(lcds[0]->noModuleText, "Mod Matrix");
    EXPECT_EQ(lcds[0]->noModuleSize, 30);
    ASSERT_EQ(descendantsOfType<MatrixDisplay>(panel).size(), 1u);
}

TEST_F(ModMatrixWidgetTest, TheDisplayCopiesConnectionsAndDepthsAndDrawsBarsOnlyWhereBothArePatched) {
    PanelFixture f(plugin.model("BrevoQZModMatrix"));
    auto* display = f.find<MatrixDisplay>();
    ASSERT_NE(display, nullptr);
    f.step();
    display->bdw->dirty = false;
    f.step();
    EXPECT_FALSE(display->bdw->dirty);

    f.module().params[ModMatrix::depthParamId(4, 1)].setValue(1.f);  // parameter 25
    f.step();
    EXPECT_TRUE(display->depths[1][4] == 1.f);
    EXPECT_FALSE(display->inputConnected[1]);
    auto cellBrightness = [&](float fromFraction, float toFraction) {
        auto picture = f.draw();
        const rack::math::Rect box = f.boxOf(display);
        const float g = box.size.x / 9, h = box.size.y / 5;
        const rack::math::Rect part(box.pos.plus(rack::math::Vec((5 + fromFraction) * g + 1, 2 * h + 2)),
                                    rack::math::Vec((toFraction - fromFraction) * g - 2, h - 4));
        return picture.count(
            part, [](zazivi::testing::Pixel p) { return p.r > 180 && p.b < 120; });  // the lit colour
    };
    EXPECT_EQ(cellBrightness(0.5f, 1.f), 0);  // modulator 2 unpatched: no bar yet

    f.setInput(1, 1.f);
    f.harness().holdOutput(f.module(), 4);
    f.run(8);
    f.step();
    EXPECT_TRUE(display->inputConnected[1]);
    EXPECT_TRUE(display->outputConnected[4]);
    EXPECT_GT(cellBrightness(0.5f, 1.f), 10);  // full depth fills the right half
    EXPECT_EQ(cellBrightness(0.f, 0.5f), 0);
}
