// Modulation depth editors: rings and bars, the exclusive "Show Mod " switches, the editors' menus.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::GalleryPanel;
using qztest::TestQZModule;
using vlk::brevoqz_rack::modules::BrevoParameterModulationQuantity;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace {

class DepthEditorsTest : public ::testing::Test {
  protected:
    GalleryPanel& panel() { return f.panelAs<GalleryPanel>(); }
    TestQZModule& module() { return f.as<TestQZModule>(); }
    rack::engine::Param& showMod(int i) { return module().params[TestQZModule::N_PARAMS + i]; }
    rack::engine::Param& depth(int i) { return module().params[TestQZModule::depthParamId(2, i)]; }
    int arcPixels(QZStyle::Colors role) {
        const NVGcolor c = panel().background->style()->getColor(role);
        auto picture = f.draw(2.f);
        return picture.count(f.boxOf(panel().ringDisplay), [&](Pixel p) {
            return std::abs(p.r - c.r * 255) < 12 && std::abs(p.g - c.g * 255) < 12 &&
                   std::abs(p.b - c.b * 255) < 12;
        });
    }

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{qztest::galleryModel()};
};

}  // namespace

TEST_F(DepthEditorsTest, TheRingsOfTheInputOnViewAreDrawn) {
    EXPECT_EQ(arcPixels(QZStyle::MOD_ARC), 0);
    depth(1).setValue(0.25f);
    f.step();  // the change turns switch 2 on: input 2 on view
    EXPECT_EQ(showMod(1).getValue(), 1.f);
    EXPECT_GT(arcPixels(QZStyle::MOD_ARC), 20);
    EXPECT_GT(arcPixels(QZStyle::MOD_ARC_MIRROR), 20);
    showMod(1).setValue(0.f);
    f.step();
    EXPECT_EQ(arcPixels(QZStyle::MOD_ARC), 0);
}

TEST_F(DepthEditorsTest, ShowModSwitchesStayExclusive) {
    showMod(0).setValue(1.f);
    showMod(2).setValue(1.f);
    f.step();
    EXPECT_EQ(showMod(0).getValue(), 1.f);
    EXPECT_EQ(showMod(2).getValue(), 0.f);
    showMod(2).setValue(1.f);
    f.step();
    EXPECT_EQ(showMod(0).getValue(), 0.f);
    EXPECT_EQ(showMod(2).getValue(), 1.f);
}

TEST_F(DepthEditorsTest, AChangedDepthBringsItsInputIntoView) {
    showMod(0).setValue(1.f);
    f.step();
    depth(2).setValue(-0.5f);
    f.step();
    EXPECT_EQ(showMod(2).getValue(), 1.f);
    EXPECT_EQ(showMod(0).getValue(), 0.f);
}

TEST_F(DepthEditorsTest, ADepthDifferentAtTheFirstFrameIsOnlyRecorded) {
    auto* display = new ModArcDisplay<ModRingKnob>(&module(), rack::math::Vec(0, 0), rack::math::Vec(10, 10));
    for (int i = 0; i < 4; ++i) display->editors[i] = panel().rings[i];
    depth(3).setValue(0.75f);
    display->step();
    EXPECT_EQ(showMod(3).getValue(), 0.f);
    EXPECT_EQ(display->lastDepths[3], 0.75f);
    delete display;
}

TEST_F(DepthEditorsTest, FrequencyDepthsOfferOneOctavePerVoltWithUndo) {
    const int id = TestQZModule::depthParamId(2, 0);
    auto* q = module().configParamNoRand<BrevoParameterModulationQuantity>(id, -1.f, 1.f, 0.f, "Depth");
    q->sourceLabel = "Mod 1";
    Parameter frequency;
    frequency.ctrltype = 38;
    frequency.min_value.f = -60.f;
    frequency.max_value.f = 60.f;  // a range of exactly 120: nothing offered
    module().modulatorParameter = &frequency;
    rack::ui::Menu menu;
    menu.addChild(rack::createMenuLabel("host title"));
    panel().rings[0]->appendContextMenu(&menu);
    ASSERT_EQ(menu.children.size(), 1u);
    EXPECT_NE(dynamic_cast<BQPParamLabel*>(menu.children.front()), nullptr);

    frequency.max_value.f = 70.f;  // 130
    rack::ui::Menu menu2;
    menu2.addChild(rack::createMenuLabel("host title"));
    panel().rings[0]->appendContextMenu(&menu2);
    ASSERT_EQ(menu2.children.size(), 2u);
    auto* item = dynamic_cast<rack::ui::MenuItem*>(menu2.children.back());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "Modulate at 1Oct/V");
    const size_t before = f.history().actions.size();
    item->doAction();
    EXPECT_FLOAT_EQ(q->getValue(), 120.f / 130.f);
    EXPECT_EQ(f.history().actions.size(), before + 1);
    f.undo();
    EXPECT_EQ(q->getValue(), 0.f);
    module().modulatorParameter = nullptr;
}

TEST_F(DepthEditorsTest, TheMenuTitleShowsTheFirstLineOfTheValue) {
    BQPParamLabel label;
    label.step();
    EXPECT_EQ(label.text, "SOFTWARE ERROR - null bpq");
    struct TwoLines : BrevoParameterModulationQuantity {
        std::string getDisplayValueString() override { return "+1.00\nsecond"; }
        std::string getLabel() override { return "Mod 1 to Cutoff"; }
    } q;
    label.quantity = &q;
    label.step();
    EXPECT_EQ(label.text, "Mod 1 to Cutoff: +1.00");
}

TEST_F(DepthEditorsTest, FaderBarsStopAtTheTrackEnds) {
    auto* bars = VerticalSliderModulator::createCentered(rack::math::Vec(40, 230), 19, &module(),
                                                         TestQZModule::depthParamId(2, 1));
    EXPECT_EQ(bars->background->svg, rack::window::Svg::load(rack::asset::plugin(
                                         pluginInstance, "res/qz/mid/components/fader-mod-invisible.svg")));
    EXPECT_NEAR(bars->box.size.y, 19 * 2.952756f, 1e-3f);
    bars->underlyer = panel().fader;
    module().params[panel().fader->paramId].setValue(1.f);  // at the top
    depth(1).setValue(0.5f);
    struct Drawn : rack::widget::Widget {
        VerticalSliderModulator* bars;
        void draw(const DrawArgs& args) override { bars->drawWidget(args.vg); }
    } drawn;
    drawn.bars = bars;
    drawn.box.size = bars->drawSize;
    auto picture = f.drawWidget(&drawn, 4.f);
    const NVGcolor mod = QZStyle::lightColorColor(QZStyle::BLUE);
    auto isMod = [&](Pixel p) {
        return std::abs(p.b - mod.b * 255) < 12 && std::abs(p.r - mod.r * 255) < 12;
    };
    // The positive bar would run above the top; it stops at the track's end (no blue above it).
    EXPECT_EQ(picture.count(rack::math::Rect(0, 0, bars->drawSize.x, 1), isMod), 0);
    delete bars;
}
