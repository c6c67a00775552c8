// The Waveshaper panel: layout, the waveshape chooser's jogs, menus and undo, the context menu and
// the plot's curves and recalculation.
#include <gtest/gtest.h>

#include <cmath>

#include <zazivi/testing/PanelFixture.hpp>

#include "UtilityModulesTestSupport.h"
#include "waveshaper/WaveshaperWidget.h"

using namespace vlk::brevoqz_rack;
using waveshaper::Waveshaper;
using waveshaper::ui::WaveshaperPlotWidget;
using waveshaper::ui::WaveshaperSelector;
using waveshaper::ui::WaveshaperWidget;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {

struct WaveshaperPanelTest : ::testing::Test {
    utiltest::PluginWorld world;
    PanelFixture f{world.model("BrevoQZWaveshaper")};
    WaveshaperWidget& panel = f.panelAs<WaveshaperWidget>();
    Waveshaper& m = f.as<Waveshaper>();
    WaveshaperSelector& selector = *descendantsOfType<WaveshaperSelector>(panel).at(0);
    WaveshaperPlotWidget& plot = *descendantsOfType<WaveshaperPlotWidget>(panel).at(0);

    int type() { return static_cast<int>(m.params[Waveshaper::WSHP_TYPE].getValue()); }
};

std::vector<std::string> texts(rack::ui::Menu& menu) {
    std::vector<std::string> out;
    for (auto* item : descendantsOfType<rack::ui::MenuItem>(menu))
        out.push_back(item->text + (item->rightText.find("\u2714") != std::string::npos ? " [\u2714]" : ""));
    return out;
}

}  // namespace

TEST_F(WaveshaperPanelTest, LayoutKnobsSwitchesAndCaption) {
    for (int id = 0; id < 5; ++id) {
        ASSERT_NE(panel.modulatableKnobs[id], nullptr) << id;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[4 * id + i])->paramId,
                      5 + 4 * id + i);
    }
    auto switches = descendantsOfType<widgets::ActivateKnobSwitch>(panel);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_NEAR(switches[0]->box.getCenter().x, 42.98f * widgets::pixelsPerMillimetre, 0.5f);
    EXPECT_NEAR(switches[1]->box.getCenter().y, 65.5f * widgets::pixelsPerMillimetre, 0.5f);
    EXPECT_EQ(switches[1]->paramId, Waveshaper::HIGHCUT_ENABLED);
    bool caption = false;
    for (auto* l : descendantsOfType<widgets::Label>(panel)) caption |= l->text == "LO - CUT - HI";
    EXPECT_TRUE(caption);
    EXPECT_NEAR(plot.box.size.y, 31.f * widgets::pixelsPerMillimetre, 0.01f);
}

TEST_F(WaveshaperPanelTest, JogFollowsTheDisplayOrderAndWraps) {
    struct Case {
        int from, direction, to;
    };
    for (const Case& c : {Case{39, 1, 0}, Case{0, -1, 39}, Case{3, 1, 41}, Case{41, 1, 4}}) {
        m.params[Waveshaper::WSHP_TYPE].setValue(static_cast<float>(c.from));
        selector.onPresetJog(c.direction);
        EXPECT_EQ(type(), c.to) << c.from;
    }
    m.params[Waveshaper::WSHP_TYPE].setValue(99.f);
    EXPECT_EQ(selector.getPresetName(), "Soft Single Fold");
    selector.onPresetJog(1);
    EXPECT_EQ(type(), 14);  // after "Soft Single Fold" in the Wavefolder group
}

TEST_F(WaveshaperPanelTest, EveryChoiceIsOneUndoStep) {
    const size_t before = f.history().actions.size();
    selector.setType(14);
    selector.setType(14);  // the same waveshape still counts
    EXPECT_EQ(f.history().actions.size(), before + 2);
    EXPECT_EQ(f.history().getUndoName(), "change waveshaper type");
    EXPECT_TRUE(selector.isDirty());
    EXPECT_TRUE(selector.isDirty());  // the value changed since the last look
    EXPECT_FALSE(selector.isDirty());
    f.undo();
    f.undo();
    EXPECT_EQ(type(), 41);
    EXPECT_EQ(selector.getPresetName(), "OJD");
}

TEST_F(WaveshaperPanelTest, MenusMarkTheCurrentChoice) {
    m.params[Waveshaper::WSHP_TYPE].setValue(14.f);
    rack::ui::Menu menu;
    selector.appendTypeItems(&menu);
    const std::vector<std::string> top = {"Off",        "Saturator",           "Effect", "Harmonic",
                                          "Rectifiers", "Wavefolder [\u2714]", "Fuzz",   "Trigonometric"};
    EXPECT_EQ(texts(menu), top);
    rack::ui::Menu folds;
    selector.menuForGroup(&folds, "Wavefolder");
    const std::vector<std::string> inner = {"Soft Single Fold", "Single Fold [\u2714]", "Double Fold",
                                            "West Coast Fold"};
    EXPECT_EQ(texts(folds), inner);

    m.displayPolyChannel = 3;
    rack::ui::Menu channels;
    WaveshaperWidget::displayChannelMenu(&channels, &m);
    auto items = descendantsOfType<rack::ui::MenuItem>(channels);
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[3]->text, "Ch 4");
    EXPECT_EQ(items[3]->rightText, "\u2714");

    m.doDCBlock = false;
    rack::ui::Menu context;
    panel.appendModuleSpecificMenu(&context);
    auto dc = descendantsOfType<rack::ui::MenuItem>(context);
    ASSERT_GE(dc.size(), 3u);
    EXPECT_EQ(dc[0]->text, "Apply DC Blocker");
    EXPECT_EQ(dc[0]->rightText, "");
    dc[0]->doAction();
    EXPECT_TRUE(m.doDCBlock.load());
}

TEST_F(WaveshaperPanelTest, PlotCurvesAndWhatMakesThemRecalculate) {
    m.params[Waveshaper::WSHP_TYPE].setValue(0.f);
    m.params[Waveshaper::BIAS].setValue(0.5f);
    f.run(8);
    f.step(1);
    ASSERT_EQ(plot.testSignal.size(), 300u);
    ASSERT_EQ(plot.responseSignal.size(), 300u);
    for (size_t i = 0; i < 300; i += 37)
        EXPECT_FLOAT_EQ(plot.responseSignal[i].second, 0.5f + plot.testSignal[i].second);
    ASSERT_EQ(plot.transferCurve.size(), 201u);
    for (const auto& [x, y] : plot.transferCurve) EXPECT_EQ(x, y);
    EXPECT_NEAR(plot.transferCurve.back().first, 2.f, 1e-5f);

    // Only waveshape, drive, bias and channel count: the gain does not.
    plot.responseSignal.clear();
    m.params[Waveshaper::OUT_GAIN].setValue(2.f);
    f.run(8);
    f.step(1);
    EXPECT_TRUE(plot.responseSignal.empty());
    m.params[Waveshaper::DRIVE].setValue(24.f);
    f.run(8);
    f.step(1);
    EXPECT_EQ(plot.lastDrive, 24.f);
    EXPECT_FALSE(plot.responseSignal.empty());

    // A third channel chosen with mono inputs plots channel 0; a stored negative channel too.
    for (int channel : {2, -4}) {
        m.displayPolyChannel = channel;
        f.step(1);
        EXPECT_EQ(plot.lastChannel, static_cast<float>(channel));
        EXPECT_EQ(plot.lastBias, 0.5f);
    }
}

TEST_F(WaveshaperPanelTest, BothCurvesSettingShortensTheTestSignal) {
    const bool saved = style::QZStyle::getWaveshaperShowsBothCurves();
    style::QZStyle::setWaveshaperShowsBothCurves(false);
    // Two periods: the signal's quarter point is the first peak.
    EXPECT_NEAR(plot.testSignal[37].second, std::sin(M_PI * 4 * 37 / 300.0), 1e-6);
    style::QZStyle::setWaveshaperShowsBothCurves(true);
    EXPECT_NEAR(plot.testSignal[37].second, std::sin(M_PI * 3 * 37 / 300.0), 1e-6);
    style::QZStyle::setWaveshaperShowsBothCurves(saved);
}

TEST(WaveshaperPanelPreviewTest, WithoutAModule) {
    utiltest::PluginWorld world;
    WaveshaperWidget panel(nullptr);
    auto& selector = *descendantsOfType<WaveshaperSelector>(panel).at(0);
    EXPECT_EQ(selector.getPresetName(), "Waveshaper");
    selector.onPresetJog(1);
    selector.onShowMenu();
    auto& plot = *descendantsOfType<WaveshaperPlotWidget>(panel).at(0);
    plot.step();
    EXPECT_TRUE(plot.responseSignal.empty());
    EXPECT_EQ(plot.testSignal.size(), 300u);
    rack::ui::Menu menu;
    panel.appendModuleSpecificMenu(&menu);
    EXPECT_TRUE(menu.children.empty());
}
