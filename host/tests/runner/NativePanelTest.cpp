#include "NativeModule.hpp"
#include "NativeModuleWidget.hpp"

#include <DevaZazivi/ModuleRegistry.hpp>
#include <DevaZazivi/PixelFormat.hpp>
#include <DevaZazivi/SmartCoreProcessor.hpp>
#include <rack/plugin/Plugin.hpp>

#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

namespace zazivi::runner {
namespace {

using namespace DevaZazivi;

struct PanelInfo : ModuleInfoBase {
    static constexpr std::string_view slug{"Panel"};
    static constexpr std::string_view description{"Panel test module"};
    static constexpr uint32_t width_hp = 6;
    static constexpr std::array<Element, 5> Elements{{
        Knob{.place = {10, 20, 9, 9},
             .name = "Level",
             .default_value = 0.5f,
             .image = "dz/comp/knob9mm_x.png"},
        LitButton{.place = {20, 40, 7, 7}, .name = "Record", .image = "dz/comp/button_x.png"},
        JackOutput{.place = {10, 110, 8, 8}, .name = "Out", .image = "dz/comp/jack_x.png"},
        MenuChoice{.name = "Mode", .num_choices = 2, .choice_names = {"Trigger", "Gate"}},
        GraphicDisplay{.place = {2, 60, 26, 10, Coords::TopLeft}, .name = "Display"},
    }};
};

// The display is one colour; the record light follows the mode setting.
class PanelCore : public SmartCoreProcessor<PanelInfo> {
  public:
    void update() override { setLight(0, param(2)); }
    void set_samplerate(float) override {}
    void show_graphic_display(int id, std::span<uint32_t> pixels, unsigned, lv_obj_t*) override {
        if (id == 1) shown = pixels;
    }
    bool draw_graphic_display(int id) override {
        if (id != 1 || shown.empty()) return false;
        for (auto& p : shown) p = packARGB(200, 100, 50, 255);
        return true;
    }
    void hide_graphic_display(int) override { shown = {}; }
    std::span<uint32_t> shown;
};

const NativeModuleRecord& panelRecord() {
    static const NativeModuleRecord* record = [] {
        register_module(
            "TestPanel", "Panel", [] { return std::make_unique<PanelCore>(); },
            ModuleInfoView::makeView<PanelInfo>(), "TestPanel/Panel.png");
        return NativeModules::find("TestPanel", "Panel");
    }();
    return *record;
}

TEST(NativePanel, ImagesResolveBesideThePluginOrInTheHostResources) {
    EXPECT_EQ(NativeModuleWidget::imagePath("Brand/Mod/Face.png", "/plugins"), "/plugins/Brand/Mod/Face.png");
    EXPECT_NE(NativeModuleWidget::imagePath("dz/comp/jack_x.png", "/plugins").find("res/dz/comp/jack_x.png"),
              std::string::npos);
}

TEST(NativePanel, DrawsTheTableAndTheDisplayAndOffersTheMenuSettings) {
    rack::plugin::Plugin plugin;
    plugin.slug = "TestPanel";
    plugin.path = ::testing::TempDir() + "TestPanel";
    NativeModel model(panelRecord());
    plugin.addModel(&model);

    zazivi::testing::PanelFixture panel(&model);
    zazivi::testing::Picture picture = panel.draw();
    EXPECT_EQ(picture.width(), 90);
    // The display's middle shows what the module drew.
    const float pxPerMm = 75.f / 25.4f;
    zazivi::testing::Pixel middle = picture.atPanel({15.f * pxPerMm, 65.f * pxPerMm});
    EXPECT_NEAR(middle.r, 200, 2);
    EXPECT_NEAR(middle.g, 100, 2);
    EXPECT_NEAR(middle.b, 50, 2);
    // The knob image sits at its place.
    zazivi::testing::Pixel knob = picture.atPanel({10.f * pxPerMm, 20.f * pxPerMm});
    EXPECT_LT(knob.brightness(), 100.f);

    rack::ui::Menu* menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* mode = panel.openSubmenu(menu, "Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(mode, "Gate"));
    EXPECT_EQ(panel.module().params[2].getValue(), 1.f);
    plugin.models.clear();
}

}  // namespace
}  // namespace zazivi::runner
