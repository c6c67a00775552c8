// The step bar editor and the preset jog selectors.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "widgets/NBarWidget.h"
#include "widgets/PresetJogSelector.h"

using namespace vlk::brevoqz_rack::widgets;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace {

/** Sixteen steps (0 to 7 unipolar, 8 to 15 bipolar), and a five-position mode switch (16). */
struct BarsModule : vlk::brevoqz_rack::modules::QZModule {
    enum { MODE = 16 };
    BarsModule() {
        config(17, 0, 0, 0);
        for (int k = 0; k < 16; ++k) configParam(k, k < 8 ? 0.f : -1.f, 1.f, k == 1 ? 0.25f : 0.f, "Step");
        configSwitch(MODE, 0, 4, 0, "Mode", {"A", "B", "C", "D", "E"});
    }
    std::string getName() override { return "Bars"; }
};

struct BarsPanel : QZModuleWidget {
    NBarWidget<16>* bars = nullptr;
    SteppedParamAsPresetJog* jog = nullptr;
    explicit BarsPanel(BarsModule* m) {
        setModule(m);
        box.size = rack::math::Vec(180, 379.4f);
        addChild(new Background(box.size, "", "vco", "BlankVCO"));
        bars = NBarWidget<16>::create(rack::math::Vec(10, 40), rack::math::Vec(160, 80), m, 0);
        bars->isActive = [](vlk::brevoqz_rack::modules::QZModule*, int k) { return k != 5; };
        addChild(bars);
        jog = new SteppedParamAsPresetJog;
        jog->box = rack::math::Rect(20, 150, 140, 14);
        jog->module = m;
        jog->paramId = BarsModule::MODE;
        jog->setup();
        addChild(jog);
        resetStyleCouplingToModule();
    }
};

rack::plugin::Model* barsModel() {
    static rack::plugin::Model* m = rack::createModel<BarsModule, BarsPanel>("Bars");
    return m;
}

class BarsAndJogsTest : public ::testing::Test {
  protected:
    BarsPanel& panel() { return f.panelAs<BarsPanel>(); }
    float value(int k) { return f.module().params[k].getValue(); }
    rack::math::Vec barPoint(int k, float fromTop) {
        rack::math::Rect r = f.boxOf(panel().bars);
        return rack::math::Vec(r.pos.x + (k + 0.5f) * r.size.x / 16, r.pos.y + fromTop * r.size.y);
    }

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{barsModel()};
};

}  // namespace

TEST_F(BarsAndJogsTest, ClicksSetTheHeightWithUndo) {
    f.click(barPoint(3, 0.f));
    EXPECT_EQ(value(3), 1.f);
    EXPECT_EQ(f.history().actions.back()->name, "change Step 3 to 1");
    f.click(barPoint(3, 1.f - 1e-4f));
    EXPECT_NEAR(value(3), 0.f, 1e-3f);
    f.undo();
    EXPECT_EQ(value(3), 1.f);
    const size_t steps = f.history().actions.size();
    f.click(barPoint(3, 0.f));  // the same value: no new undo step
    EXPECT_EQ(f.history().actions.size(), steps);
}

TEST_F(BarsAndJogsTest, DragsPaintAcrossAndStopAtTheEdges) {
    f.drag(barPoint(0, 0.5f), rack::math::Vec(-50, -200));
    EXPECT_EQ(value(0), 1.f);  // past the left and top edges
    f.drag(barPoint(14, 0.5f), rack::math::Vec(60, 0), 20);
    EXPECT_NEAR(value(15), 0.f, 1e-3f);  // bipolar: the middle is 0
    EXPECT_NEAR(value(14), 0.f, 1e-3f);
}

TEST_F(BarsAndJogsTest, ShiftMakesVerticalDragsTenTimesFiner) {
    f.drag(barPoint(2, 0.5f), rack::math::Vec(0, -10), 10, GLFW_MOD_SHIFT);
    EXPECT_NEAR(value(2), 0.5f + 1.f / 80.f, 2e-3f);  // 1 px of the 80 px height
}

TEST_F(BarsAndJogsTest, TheRightClickMenuNamesTheBarFromZero) {
    f.rightClick(barPoint(0, 0.5f));
    ASSERT_TRUE(f.menuOpen());
    std::string tree = f.menuTree(f.menu());
    EXPECT_EQ(tree.rfind("Set Step 0\n", 0), 0u) << tree;
    EXPECT_EQ(tree.find("Default"), std::string::npos);  // its default is 0
    ASSERT_TRUE(f.clickMenuItem(f.menu(), "Max"));
    EXPECT_EQ(value(0), 1.f);

    f.rightClick(barPoint(1, 0.5f));
    tree = f.menuTree(f.menu());
    EXPECT_NE(tree.find("Default"), std::string::npos);
    auto fields = zazivi::testing::descendantsOfType<rack::ui::TextField>(*f.menu());
    ASSERT_EQ(fields.size(), 1u);
    fields[0]->setText("zz");
    f.key(GLFW_KEY_ENTER);
    EXPECT_EQ(value(1), 0.f);  // not a number: 0
    EXPECT_FALSE(f.menuOpen());

    f.click(barPoint(4, 0.5f), GLFW_MOUSE_BUTTON_RIGHT, GLFW_MOD_SHIFT);  // edits instead
    EXPECT_NEAR(value(4), 0.5f, 1e-2f);
}

TEST_F(BarsAndJogsTest, DoubleClickRestoresTheDefault) {
    f.click(barPoint(1, 0.f));
    EXPECT_EQ(value(1), 1.f);
    f.doubleClick(barPoint(1, 0.f));
    EXPECT_EQ(value(1), 0.25f);
}

TEST_F(BarsAndJogsTest, TheTooltipLeavesShortlyAfterThePointer) {
    f.hover(barPoint(6, 0.5f));
    f.hover(barPoint(6, 0.6f));  // the enter made the tooltip; this move names the bar
    ASSERT_NE(panel().bars->tooltip, nullptr);
    EXPECT_EQ(panel().bars->tooltip->text, "Step 6: 0");
    f.hover(rack::math::Vec(100, 300));
    f.step(1);
    EXPECT_NE(panel().bars->tooltip, nullptr);  // 1/60 s is not yet 0.05 s
    f.step(3);
    EXPECT_EQ(panel().bars->tooltip, nullptr);
}

TEST_F(BarsAndJogsTest, ABipolarBarAtZeroHasOnlyItsLines) {
    auto picture = f.drawWidget(panel().bars, 2.f);
    const NVGcolor curve = QZStyle::lightColorColor(QZStyle::ORANGE);
    const float bw = 160.f / 16;
    const int filled = picture.count(rack::math::Rect(9 * bw + 1, 0, bw - 2, 38), [&](Pixel p) {
        return std::abs(p.r - curve.r * 255) < 40 && std::abs(p.g - curve.g * 255) < 40 && p.a > 0;
    });
    EXPECT_EQ(filled, 0);
}

TEST_F(BarsAndJogsTest, JogsWrapAndTheMenuPicksWithoutUndo) {
    SteppedParamAsPresetJog* jog = panel().jog;
    EXPECT_EQ(jog->getPresetName(), "A");
    const size_t steps = f.history().actions.size();
    const rack::math::Rect r = f.boxOf(jog);
    f.click(rack::math::Vec(r.pos.x + 2, r.getCenter().y));  // left arrow from the first position
    EXPECT_EQ(f.module().params[BarsModule::MODE].getValue(), 4.f);
    f.click(rack::math::Vec(r.getRight() - 2, r.getCenter().y), GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(f.module().params[BarsModule::MODE].getValue(), 0.f);
    f.click(rack::math::Vec(r.pos.x + r.size.y, r.getCenter().y));  // the boundary column is an arrow
    EXPECT_EQ(f.module().params[BarsModule::MODE].getValue(), 4.f);
    f.click(r.getCenter());
    ASSERT_TRUE(f.menuOpen());
    const std::string tree = f.menuTree(f.menu());
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 7);  // heading, separator, five labels
    ASSERT_TRUE(f.clickMenuItem(f.menu(), "C"));
    EXPECT_EQ(f.module().params[BarsModule::MODE].getValue(), 2.f);
    EXPECT_EQ(jog->getPresetName(), "C");
    EXPECT_EQ(f.history().actions.size(), steps);
    f.doubleClick(r.getCenter());
    EXPECT_EQ(f.module().params[BarsModule::MODE].getValue(), 2.f);
}

TEST_F(BarsAndJogsTest, BarsAndSelectorRenderInTheThreeSkins) {
    namespace st = vlk::brevoqz_rack::style;
    const char* out = std::getenv("BREVOQZ_GALLERY_PNG");
    for (int k = 0; k < 16; ++k) f.module().params[k].setValue(k < 8 ? k / 8.f : (k - 12) / 4.f);
    for (auto s : {QZStyle::DARK, QZStyle::MID, QZStyle::LIGHT}) {
        st::defaultGlobalStyle = s;
        QZStyle::notifyStyleListeners();
        f.step();
        auto picture = f.draw(2.f);
        const NVGcolor curve = QZStyle::lightColorColor(QZStyle::ORANGE);
        // Bar 7 (7/8 high) shows its marker near the top in the display colour.
        const float bw = 160.f / 16;
        EXPECT_GT(picture.count(rack::math::Rect(10 + 7 * bw, 40 + 80 * (1 - 7 / 8.f) - 1, bw, 2),
                                [&](Pixel p) {
                                    return std::abs(p.r - curve.r * 255) < 20 &&
                                           std::abs(p.g - curve.g * 255) < 20;
                                }),
                  5)
            << QZStyle::styleName(s);
        if (out) picture.writePng(std::string(out) + "/bars-" + QZStyle::styleName(s) + ".png");
    }
    st::defaultGlobalStyle = QZStyle::MID;
}
