// Display areas and their controls.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "widgets/DisplayControls.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::TestQZModule;
using vlk::brevoqz_rack::modules::BrevoParameterParamQuantity;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace {

/** A panel with a "BlankVCO" face (so a display area), controls inside and one outside it. */
struct DisplayPanel : QZModuleWidget {
    LabeledPlotAreaControl* labeled = nullptr;
    PlotAreaMenuItem* item = nullptr;
    PlotAreaSwitch* plotSwitch = nullptr;
    PlotAreaToggleClick* toggle = nullptr;
    PlotAreaLabel* label = nullptr;
    CurveSwitch* curve = nullptr;
    Knob9* outside = nullptr;
    Knob9* onTheEdge = nullptr;
    int menusShown = 0;

    explicit DisplayPanel(TestQZModule* m) {
        setModule(m);
        box.size = rack::math::Vec(180, 379.4f);
        addChild(new Background(box.size, "", "vco", "BlankVCO"));
        labeled =
            LabeledPlotAreaControl::create(rack::math::Vec(20, 40), rack::math::Vec(60, 18), "UNI", m, 0);
        addChild(labeled);
        item = PlotAreaMenuItem::create(rack::math::Vec(90, 40), rack::math::Vec(60, 18), m, 1);
        item->onShowMenu = [this] { menusShown++; };
        addChild(item);
        plotSwitch = PlotAreaSwitch::create(rack::math::Vec(20, 70), rack::math::Vec(40, 18), "ON", m,
                                            TestQZModule::N_PARAMS + 1);
        addChild(plotSwitch);
        toggle = PlotAreaToggleClick::create(rack::math::Vec(90, 70), rack::math::Vec(40, 18), m,
                                             TestQZModule::N_PARAMS + 2);
        addChild(toggle);
        label = PlotAreaLabel::create(rack::math::Vec(20, 100), rack::math::Vec(60, 18));
        label->label = "shape";
        addChild(label);
        curve = rack::createParam<CurveSwitch>(rack::math::Vec(140, 100), m, TestQZModule::N_PARAMS + 3);
        curve->box.size = rack::math::Vec(8.858268f, 8.858268f);
        addChild(curve);
        outside = rack::createParamCentered<Knob9>(rack::math::Vec(90, 300), m, 2);
        addChild(outside);
        onTheEdge = rack::createParamCentered<Knob9>(rack::math::Vec(90, 26.466873f + 110.64909f + 2), m, 2);
        addChild(onTheEdge);
        addLCDDisplays();
        resetStyleCouplingToModule();
    }
};

rack::plugin::Model* displayModel() {
    static rack::plugin::Model* m = rack::createModel<TestQZModule, DisplayPanel>("DisplayPanel");
    return m;
}

class DisplayControlsTest : public ::testing::Test {
  protected:
    DisplayPanel& panel() { return f.panelAs<DisplayPanel>(); }
    TestQZModule& module() { return f.as<TestQZModule>(); }
    LCDDisplay* display() { return f.find<LCDDisplay>(); }

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{displayModel()};
};

/** An integer engine parameter bound to parameter 0. */
struct IntegerBound : TestQZModule {
    Parameter p;
    Parameter* brevoDisplayParameterForParamId(int id) override { return id == 0 ? &p : nullptr; }
};

}  // namespace

TEST_F(DisplayControlsTest, TheAreaListsTheControlsWhoseCentreIsInside) {
    ASSERT_NE(display(), nullptr);
    EXPECT_EQ(display()->box, rack::math::Rect(12.588604f, 26.466873f, 154.82278f, 110.64909f));
    auto& shown = display()->displayedWidgets;
    EXPECT_NE(dynamic_cast<LCDBackground*>(shown.front()), nullptr);
    auto listed = [&](rack::widget::Widget* w) {
        return std::find(shown.begin(), shown.end(), w) != shown.end();
    };
    EXPECT_TRUE(listed(panel().labeled));
    EXPECT_TRUE(listed(panel().curve));
    EXPECT_FALSE(listed(panel().outside));
    EXPECT_FALSE(listed(panel().onTheEdge));       // overlaps the edge, centre outside
    EXPECT_EQ(panel().labeled->parent, &panel());  // still the panel's child
}

TEST_F(DisplayControlsTest, TextControlsSitLowerAndShorterThanTheirRectangle) {
    EXPECT_EQ(panel().label->box, rack::math::Rect(20, 100 + 4.133858f, 60, 18 - 4.7244096f));
    LCDBackground* b = LCDBackground::createWithHeight(40, 12, 25.4082f);
    EXPECT_NEAR(b->box.size.x, 155.82988f, 1e-3f);
    EXPECT_NEAR(b->box.size.y, 92.70204f, 1e-3f);
    delete b;
}

TEST_F(DisplayControlsTest, ASingleClickOpensTheStepMenuLaterADoubleClickDoesNot) {
    LabeledPlotAreaControl* c = panel().labeled;
    c->minStep = 1;
    c->maxStep = 16;
    c->menuMaxStep = 9;
    module().params[0].setValue(0.995f);
    f.click(c);
    EXPECT_TRUE(c->menuPending);
    EXPECT_FALSE(f.menuOpen());
    f.step(10);  // 1/6 s
    ASSERT_TRUE(f.menuOpen());
    const std::string tree = f.menuTree(f.menu());
    EXPECT_EQ(tree.find("16"), std::string::npos);
    EXPECT_EQ(tree.find("✔"), std::string::npos);  // step 16 is not listed
    ASSERT_TRUE(f.clickMenuItem(f.menu(), "1"));
    EXPECT_FLOAT_EQ(module().params[0].getValue(), 0.005f);

    module().params[0].setValue(0.7f);
    f.doubleClick(f.centerOf(c));
    EXPECT_EQ(module().params[0].getValue(), 0.5f);  // reset to the default
    f.step(10);
    EXPECT_FALSE(f.menuOpen());
    f.click(c);  // within 0.3 s of the double click
    f.step(10);
    EXPECT_FALSE(f.menuOpen());
    f.step(20);
    f.click(c);
    f.step(10);
    EXPECT_TRUE(f.menuOpen());
}

TEST_F(DisplayControlsTest, TheDefaultValueFormatKeepsTheNumber) {
    LabeledPlotAreaControl* c = panel().labeled;
    EXPECT_EQ(c->formatValue(0.f, "12.5 Hz"), "12.5");
    EXPECT_EQ(c->formatValue(0.f, "Saw"), "Saw");
}

TEST_F(DisplayControlsTest, ATransparentMenuItemIgnoresClicks) {
    PlotAreaMenuItem* item = panel().item;
    f.click(item);
    EXPECT_EQ(panel().menusShown, 1);
    item->isTransparentFn = [](rack::engine::Module*) { return true; };
    f.step();
    EXPECT_TRUE(item->isTransparent);
    f.click(item);
    EXPECT_EQ(panel().menusShown, 1);
}

TEST_F(DisplayControlsTest, SwitchesFillWhenOnAndTogglesStepOnClick) {
    auto lit = [&](rack::widget::Widget* w) {
        const NVGcolor c = QZStyle::lightColorColor(QZStyle::ORANGE);
        return f.drawWidget(w, 2.f).count(rack::math::Rect(0, 0, w->box.size.x, w->box.size.y), [&](Pixel p) {
            return std::abs(p.r - c.r * 255) < 10 && std::abs(p.g - c.g * 255) < 10 &&
                   std::abs(p.b - c.b * 255) < 10;
        });
    };
    const int off = lit(panel().plotSwitch);
    f.click(panel().plotSwitch);
    EXPECT_EQ(module().params[TestQZModule::N_PARAMS + 1].getValue(), 1.f);
    EXPECT_GT(lit(panel().plotSwitch), off * 2);
    f.click(panel().toggle);
    EXPECT_EQ(module().params[TestQZModule::N_PARAMS + 2].getValue(), 1.f);
}

TEST_F(DisplayControlsTest, CurvesBowUpOrDownWhicheverWayTheyRun) {
    CurveSwitch* c = panel().curve;
    c->lineType = 3;  // from the top left to the bottom right
    c->box.size = rack::math::Vec(40, 40);
    auto curveY = [&](float value, float x) {
        module().params[c->paramId].setValue(value);
        auto picture = f.drawWidget(c, 2.f);
        const NVGcolor curve = QZStyle::lightColorColor(QZStyle::ORANGE);
        float sum = 0;
        int n = 0;
        for (float y = 0; y < 40; y += 0.5f) {
            Pixel p = picture.atPanel(rack::math::Vec(x, y));
            if (std::abs(p.r - curve.r * 255) < 30 && std::abs(p.g - curve.g * 255) < 30) {
                sum += y;
                n++;
            }
        }
        return n ? sum / n : NAN;
    };
    EXPECT_LT(curveY(0, 10), 5.f);   // starts flat along the top
    EXPECT_GT(curveY(2, 10), 20.f);  // falls steeply first
    EXPECT_NEAR(curveY(1, 10), 10.f, 1.5f);
}

TEST(PlotAreaKnob, IntegerEngineParametersBecomeSwitchesOrScaledDisplays) {
    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    IntegerBound m;
    m.p.valtype = valtype_int;
    m.p.min_value.i = 0;
    m.p.max_value.i = 1;
    m.configParam<BrevoParameterParamQuantity>(0, 0.f, 1.f, 0.f, "Two");
    PlotAreaMenuItem* two = PlotAreaMenuItem::create(rack::math::Vec(), rack::math::Vec(40, 18), &m, 0);
    auto* q = dynamic_cast<BrevoParameterParamQuantity*>(m.paramQuantities[0]);
    EXPECT_TRUE(q->snapEnabled);
    ASSERT_EQ(q->labels.size(), 2u);
    EXPECT_EQ(q->labels[0], q->getDisplayValueStringForValue(0.005f));
    delete two;

    m.p.max_value.i = 7;
    m.configParam<BrevoParameterParamQuantity>(0, 0.f, 1.f, 0.f, "Eight");
    PlotAreaMenuItem* eight = PlotAreaMenuItem::create(rack::math::Vec(), rack::math::Vec(40, 18), &m, 0);
    q = dynamic_cast<BrevoParameterParamQuantity*>(m.paramQuantities[0]);
    EXPECT_EQ(q->displayMultiplier, 7.f);
    EXPECT_TRUE(q->labels.empty());
    delete eight;
}

TEST_F(DisplayControlsTest, TheAreaRendersInTheThreeSkins) {
    namespace st = vlk::brevoqz_rack::style;
    const char* out = std::getenv("BREVOQZ_GALLERY_PNG");
    module().params[TestQZModule::N_PARAMS + 1].setValue(1.f);
    for (auto s : {QZStyle::DARK, QZStyle::MID, QZStyle::LIGHT}) {
        st::defaultGlobalStyle = s;
        QZStyle::notifyStyleListeners();
        f.step();
        auto picture = f.draw(2.f);
        // The display fill (grey 17) shows inside the area whatever the skin.
        const Pixel fill = picture.atPanel(rack::math::Vec(160, 130));
        EXPECT_NEAR(fill.r, 17, 3) << QZStyle::styleName(s);
        if (out) picture.writePng(std::string(out) + "/display-" + QZStyle::styleName(s) + ".png");
    }
    st::defaultGlobalStyle = QZStyle::MID;
}
