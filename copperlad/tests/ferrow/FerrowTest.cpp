#include "ferrow/Ferrow.hpp"
#include "granular/Mottly.hpp"
#include "granular/Revvan.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

class FerrowTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> make(const char* slug) {
        return std::make_unique<ModuleFixture>(plugin.model(slug));
    }
    static void beside(ModuleFixture& left, ModuleFixture& right) {
        left.module().rightExpander.module = &right.module();
        right.module().leftExpander.module = &left.module();
    }
    static bool capturing(ModuleFixture& g) {
        g.run(256);
        return g.as<RivorModule>().captureShared.enabled.load();
    }
};

}  // namespace

TEST_F(FerrowTest, SourceAndPairingFollowTheRow) {
    auto g1 = make("Mottly"), f = make("Ferrow"), g2 = make("Revvan");
    Ferrow& ferrow = f->as<Ferrow>();
    EXPECT_EQ(ferrow.source(), nullptr);
    EXPECT_FALSE(capturing(*g1));
    // G1 | F | G2: the left one is the source and the only one capturing.
    beside(*g1, *f);
    beside(*f, *g2);
    EXPECT_EQ(ferrow.source(), &g1->as<RivorModule>());
    EXPECT_TRUE(capturing(*g1));
    EXPECT_FALSE(capturing(*g2));
    // A bypassed Ferrow stops the capture at the next check.
    ferrow.setBypassed(true);
    EXPECT_FALSE(capturing(*g1));
    ferrow.setBypassed(false);
    // F | G2 alone: G2's left neighbour names it.
    g1->module().rightExpander.module = nullptr;
    f->module().leftExpander.module = nullptr;
    EXPECT_EQ(ferrow.source(), &g2->as<RivorModule>());
    EXPECT_TRUE(capturing(*g2));
}

TEST_F(FerrowTest, SchemesSaveAsIdsAndLoadStrictly) {
    auto f = make("Ferrow");
    json_t* saved = f->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(saved),
              R"({"mottlyColorScheme":"ferrow","revvanColorScheme":"ferrow"})");
    json_decref(saved);
    Ferrow& ferrow = f->as<Ferrow>();
    ferrow.scheme[1].store(4);
    auto restored = f->roundTrip();
    EXPECT_EQ(restored->as<Ferrow>().scheme[1].load(), 4u);
    json_t* root = json_loads(R"({"mottlyColorScheme": "Paper", "revvanColorScheme": 3})", 0, nullptr);
    ferrow.scheme[0].store(2);
    ferrow.dataFromJson(root);
    json_decref(root);
    EXPECT_EQ(ferrow.scheme[0].load(), 0u);
    EXPECT_EQ(ferrow.scheme[1].load(), 0u);
}

TEST_F(FerrowTest, DemonstrationCloudWithoutAModule) {
    FerrowDisplay display;
    display.grainLayout.setSize(159.44882f, 119.58661f);
    display.grainLayout.update(display.demoInput(0.0f));
    ASSERT_EQ(display.grainLayout.grains.size(), 6u);
    int leftwards = 0;
    for (const auto& g : display.grainLayout.grains) leftwards += g.w < 0.0f;
    EXPECT_EQ(leftwards, 1);
    // Later frames pass no events; the grains stay because their slots still match.
    display.grainLayout.update(display.demoInput(0.02f));
    EXPECT_EQ(display.grainLayout.grains.size(), 6u);
}

TEST(FerrowPanel, HintAloneAndBothSchemeMenus) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p(plugin.model("Ferrow"));
    EXPECT_FLOAT_EQ(p.panel().box.size.x, 180.0f);
    p.step(2);
    auto* display = p.find<FerrowDisplay>();
    ASSERT_NE(display, nullptr);
    p.draw();
    EXPECT_EQ(display->picture, FerrowDisplay::Picture::HINT);
    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(p.menuItem(menu, "Mottly color scheme"), nullptr);
    rack::ui::Menu* sub = p.openSubmenu(menu, "Revvan color scheme");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(p.clickMenuItem(sub, "Thermal"));
    EXPECT_EQ(p.as<Ferrow>().scheme[1].load(), 4u);
}

TEST(FerrowPanel, DrawsTheCloudBesideMottlyAndTheScopeBesideRevvan) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    struct Case {
        const char* source;
        FerrowDisplay::Picture picture;
    };
    for (Case c :
         {Case{"Mottly", FerrowDisplay::Picture::GRAINS}, Case{"Revvan", FerrowDisplay::Picture::SCOPE}}) {
        PanelFixture p(plugin.model("Ferrow"));
        ModuleFixture g(plugin.model(c.source));
        p.module().leftExpander.module = &g.module();
        g.module().rightExpander.module = &p.module();
        g.setInput(RivorModule::LEFT_INPUT, 3.0f);
        g.setInput(RivorModule::RIGHT_INPUT, -3.0f);
        if (std::string(c.source) == "Mottly") g.setParam(Mottly::DENSITY_PARAM, 0.2f);
        g.run(48000);
        p.step(2);
        auto* display = p.find<FerrowDisplay>();
        ASSERT_NE(display, nullptr);
        // A cloud left from an earlier picture: the scope path clears it.
        display->grainLayout.update(display->demoInput(0.0f));
        p.draw();
        // The first frame only notes where the events stand; the next one draws the new grains.
        g.run(9600);
        p.draw();
        EXPECT_EQ(display->picture, c.picture) << c.source;
        if (c.picture == FerrowDisplay::Picture::GRAINS) {
            EXPECT_FALSE(display->grainLayout.grains.empty());
        } else {
            EXPECT_EQ(display->scopeLayout.waveRects.size(), 320u);
            EXPECT_TRUE(display->grainLayout.grains.empty());
            EXPECT_TRUE(display->grainLayout.rects.empty());
        }
        // The source's kind picks the single scheme menu.
        rack::ui::Menu* menu = p.openContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(p.menuItem(menu, "Color scheme"), nullptr);
        EXPECT_EQ(p.menuItem(menu, "Mottly color scheme"), nullptr);
        // Bypassed beside its source: an empty screen.
        p.module().setBypassed(true);
        p.draw();
        EXPECT_EQ(display->picture, FerrowDisplay::Picture::NONE);
        g.module().rightExpander.module = nullptr;
    }
}
