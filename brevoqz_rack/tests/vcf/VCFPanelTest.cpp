// The VCF panel: its layout, the model and subtype choosers with their jogs, menus and undo, the
// context menu, and the response plot's requests to its background task.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <zazivi/testing/PanelFixture.hpp>

#include "UtilityModulesTestSupport.h"
#include "vcf/VCFWidget.h"

using namespace vlk::brevoqz_rack;
using vcf::VCF;
using vcf::ui::VCFWidget;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {

/** Whether a menu item carries the check mark (submenu items also carry their arrow). */
bool mark(rack::ui::MenuItem* item) {
    return item->rightText.find("\u2714") != std::string::npos;
}

struct VCFPanelTest : ::testing::Test {
    utiltest::PluginWorld world;
    PanelFixture f{world.model("BrevoQZVCF")};
    VCFWidget& panel = f.panelAs<VCFWidget>();
    VCF& m = f.as<VCF>();

    int type() { return static_cast<int>(m.params[VCF::VCF_TYPE].getValue()); }
    int subtype() { return static_cast<int>(m.params[VCF::VCF_SUBTYPE].getValue()); }
    std::vector<std::string> texts(rack::ui::Menu& menu) {
        std::vector<std::string> out;
        for (auto* item : descendantsOfType<rack::ui::MenuItem>(menu))
            out.push_back(item->text + (mark(item) ? " [\u2714]" : ""));
        return out;
    }
};

}  // namespace

TEST_F(VCFPanelTest, LayoutBindsTheKnobsAndTheirDepthEditors) {
    const std::pair<int, rack::math::Vec> knobs[] = {{VCF::FREQUENCY, {16.48f, 63.f}},
                                                     {VCF::RESONANCE, {37.48f, 55.f}},
                                                     {VCF::MIX, {51.48f, 55.f}},
                                                     {VCF::PREFILTER_GAIN, {37.48f, 71.f}},
                                                     {VCF::GAIN, {51.48f, 71.f}}};
    for (const auto& [id, mm] : knobs) {
        ASSERT_NE(panel.modulatableKnobs[id], nullptr) << id;
        auto* w = dynamic_cast<rack::app::ParamWidget*>(panel.modulatableKnobs[id]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->paramId, id);
        EXPECT_NEAR(w->box.getCenter().x, mm.x * widgets::pixelsPerMillimetre, 0.5f) << id;
        EXPECT_NEAR(w->box.getCenter().y, mm.y * widgets::pixelsPerMillimetre, 0.5f) << id;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[4 * id + i])->paramId,
                      5 + 4 * id + i);
    }
    // Display area, top to bottom, without overlap.
    EXPECT_NEAR(panel.filterTypeSelector->box.getBottom(), 13.85f * widgets::pixelsPerMillimetre, 0.01f);
    auto plots = descendantsOfType<vcf::ui::FilterPlotWidget>(panel);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_NEAR(plots[0]->box.pos.y, 14.35f * widgets::pixelsPerMillimetre, 0.01f);
    EXPECT_NEAR(plots[0]->box.getBottom(), panel.filterSubtypeSelector->box.pos.y, 0.01f);
    EXPECT_EQ(descendantsOfType<widgets::ModToggleParamButton>(panel).size(), 4u);
    for (int id : {0, 1, 5}) EXPECT_NE(f.input(id), nullptr);
    EXPECT_NE(f.output(VCF::OUTPUT_R), nullptr);
}

TEST_F(VCFPanelTest, ModelJogFollowsTheDisplayOrderAndWraps) {
    auto& s = *panel.filterTypeSelector;
    struct Case {
        int from, direction, to;
    };
    for (const Case& c : {Case{9, 1, 0}, Case{0, -1, 9}, Case{28, 1, 6}, Case{12, 1, 16}}) {
        m.params[VCF::VCF_TYPE].setValue(static_cast<float>(c.from));
        s.onPresetJog(c.direction);
        EXPECT_EQ(type(), c.to) << c.from;
    }
    // A stored model beyond the table jogs from the last model.
    m.params[VCF::VCF_TYPE].setValue(80.f);
    EXPECT_EQ(s.getPresetName(), "MULTI Tri-pole");
    s.onPresetJog(1);
    EXPECT_EQ(type(), 26);
}

TEST_F(VCFPanelTest, ModelChangeIsOneUndoStepWithItsRememberedSubtype) {
    auto& s = *panel.filterTypeSelector;
    ASSERT_EQ(type(), 12);
    ASSERT_EQ(subtype(), 3);
    const size_t before = f.history().actions.size();
    s.setType(8);
    EXPECT_EQ(f.history().actions.size(), before + 1);
    EXPECT_EQ(type(), 8);
    EXPECT_EQ(subtype(), 1);
    m.lastSubtypeForType[3] = 2;
    s.setType(3);
    EXPECT_EQ(subtype(), 2);
    f.undo();
    EXPECT_EQ(type(), 8);
    EXPECT_EQ(subtype(), 1);
    f.redo();
    EXPECT_EQ(type(), 3);
    EXPECT_EQ(subtype(), 2);

    // The subtype selector: its own undo step, the model kept.
    panel.filterSubtypeSelector->setSubtype(0);
    f.undo();
    EXPECT_EQ(subtype(), 2);
    EXPECT_EQ(type(), 3);

    // An action whose module is gone does nothing.
    vcf::ui::FilterChangeAction gone;
    gone.moduleId = 987654321;
    gone.undo();
    gone.redo();
}

TEST_F(VCFPanelTest, SubtypeJogWrapsWithinTheModelsCount) {
    auto& s = *panel.filterSubtypeSelector;
    struct Case {
        int model, from, direction, to;
    };
    for (const Case& c :
         {Case{1, 2, 1, 0}, Case{1, 0, -1, 2}, Case{1, 5, 1, 0}, Case{1, 5, -1, 2}, Case{16, 11, 1, 0}}) {
        m.params[VCF::VCF_TYPE].setValue(static_cast<float>(c.model));
        m.params[VCF::VCF_SUBTYPE].setValue(static_cast<float>(c.from));
        s.onPresetJog(c.direction);
        EXPECT_EQ(subtype(), c.to) << c.model << " " << c.from << " " << c.direction;
    }
    for (int model : {0, 26, 9}) {
        m.params[VCF::VCF_TYPE].setValue(static_cast<float>(model));
        const size_t before = f.history().actions.size();
        s.onPresetJog(1);
        EXPECT_EQ(f.history().actions.size(), before) << model;
        EXPECT_FALSE(s.hasPresets());
        EXPECT_EQ(s.getPresetName(), "None");
    }
}

TEST_F(VCFPanelTest, ModelAndSubtypeMenus) {
    rack::ui::Menu models;
    panel.filterTypeSelector->appendTypeItems(&models);
    const std::vector<std::string> top = {
        "Off", "Lowpass [\u2714]", "Bandpass", "Highpass", "Notch", "Multi", "Effect"};
    EXPECT_EQ(texts(models), top);
    rack::ui::Menu lowpass;
    panel.filterTypeSelector->menuForGroup(&lowpass, "Lowpass");
    auto low = texts(lowpass);
    ASSERT_EQ(low.size(), 10u);
    EXPECT_EQ(low[7], "LP Oxbow 24 dB [\u2714]");
    EXPECT_EQ(low[0], "LP 12 dB");

    m.params[VCF::VCF_TYPE].setValue(16.f);
    m.params[VCF::VCF_SUBTYPE].setValue(5.f);
    rack::ui::Menu subs;
    panel.filterSubtypeSelector->appendSubtypeItems(&subs);
    auto items = texts(subs);
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[5], "2 Stages Soft Clip [\u2714]");

    m.params[VCF::VCF_TYPE].setValue(0.f);
    rack::ui::Menu none;
    panel.filterSubtypeSelector->appendSubtypeItems(&none);
    auto labels = descendantsOfType<rack::ui::MenuLabel>(none);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text, "No subtypes for this model");
}

TEST_F(VCFPanelTest, ContextMenuAndCurveChannel) {
    auto* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    auto entries = f.menuTexts(menu);
    auto has = [&](const std::string& what) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string& t) { return t.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("Filter Model"));
    EXPECT_TRUE(has("LP Oxbow 24 dB"));
    EXPECT_TRUE(has("Filter Subtype"));
    EXPECT_TRUE(has("Curve Poly Channel"));

    rack::ui::Menu channels;
    VCFWidget::displayChannelMenu(&channels, &m);
    auto items = descendantsOfType<rack::ui::MenuItem>(channels);
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[0]->rightText, "\u2714");
    EXPECT_EQ(items[15]->text, "Ch 16");
    items[2]->doAction();
    EXPECT_EQ(m.displayPolyChannel.load(), 2);
    panel.selectModulator(0);  // no toggles on this panel: nothing happens
    EXPECT_EQ(m.params[27].getValue(), 0.f);
}

TEST_F(VCFPanelTest, ResponsePlotRequestsOnChangeAndCollectsTheCurve) {
    auto* plot = descendantsOfType<vcf::ui::FilterPlotWidget>(panel)[0];
    ASSERT_NE(plot->analyser, nullptr);
    f.run(8);
    f.step(1);
    auto& a = *plot->analyser;
    const uint64_t requested = a.requestVersion;
    EXPECT_EQ(a.requestType, 12);
    EXPECT_NEAR(a.requestCutoff, -9.f, 1e-6f);
    EXPECT_NEAR(a.requestGain, std::pow(2.f, 1.f / 18.f), 1e-6f);
    while (plot->frequencies.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        f.step(1);
    }
    ASSERT_FALSE(plot->frequencies.empty());
    EXPECT_EQ(plot->frequencies.size(), plot->magnitudes.size());
    EXPECT_EQ(a.requestVersion, requested);  // nothing changed: no new request

    // With the animation off another display channel still makes exactly one request.
    const bool animation = style::QZStyle::getShowModulationAnimationOnDisplay();
    style::QZStyle::setShowModulationAnimationOnDisplay(false);
    m.displayPolyChannel = 5;
    f.step(1);
    f.step(1);
    EXPECT_EQ(a.requestVersion, requested + 1);
    style::QZStyle::setShowModulationAnimationOnDisplay(animation);

    EXPECT_NEAR(vcf::ui::FilterPlotWidget::xOfFrequency(150.6f, 10.f), 0.f, 1e-5f);
    EXPECT_NEAR(vcf::ui::FilterPlotWidget::xOfFrequency(150.6f, 18000.f), 150.f, 1e-3f);
    EXPECT_NEAR(vcf::ui::FilterPlotWidget::yOfDecibels(76.77f, 12.f), 0.f, 1e-6f);
    EXPECT_NEAR(vcf::ui::FilterPlotWidget::yOfDecibels(76.77f, -42.f), 76.f, 1e-4f);
}

TEST(VCFPanelPreviewTest, WithoutAModuleTheChoosersShowDefaults) {
    utiltest::PluginWorld world;
    VCFWidget panel(nullptr);
    EXPECT_EQ(panel.filterTypeSelector->getPresetName(), "FILTER");
    EXPECT_EQ(panel.filterSubtypeSelector->getPresetName(), "None");
    panel.filterTypeSelector->onPresetJog(1);
    panel.filterSubtypeSelector->onPresetJog(1);
    auto plots = descendantsOfType<vcf::ui::FilterPlotWidget>(panel);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0]->analyser, nullptr);
    rack::ui::Menu menu;
    panel.appendModuleSpecificMenu(&menu);
    EXPECT_TRUE(menu.children.empty());
}
