// The Alias VCO's harmonic editor on a panel of its own: the bars edit harmonics 1 to 16 with
// undo, and the bars' menu ends with the five spectrum presets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "vco/HarmEd.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;
using vco::alias_ed::HarmEd;
using zazivi::testing::PanelFixture;

namespace {

struct HarmEdPanel : widgets::QZModuleWidget {
    HarmEd* editor = nullptr;
    explicit HarmEdPanel(vco::VCO<ot_alias>* m) {
        setModule(m);
        box.size = rack::math::Vec(180, 380);
        addChild(new widgets::Background(box.size, "", "vco", "BlankVCO"));
        editor = HarmEd::create(rack::math::Vec(10, 40), rack::math::Vec(160, 90), m);
        addChild(editor);
        resetStyleCouplingToModule();
    }
};

struct HarmEdTest : ::testing::Test {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
    rack::plugin::Model* model() {
        static rack::plugin::Model* m = rack::createModel<vco::VCO<ot_alias>, HarmEdPanel>("TestHarmEd");
        m->plugin = &plugin.plugin();
        return m;
    }
    PanelFixture f{model()};

    HarmEd::Bars* bars() { return f.panelAs<HarmEdPanel>().editor->getFirstDescendantOfType<HarmEd::Bars>(); }
    float harmonic(int n) { return f.module().params[49 + n].getValue(); }
    rack::math::Vec barPoint(int k, float fromTop) {
        rack::math::Rect r = f.boxOf(bars());
        return rack::math::Vec(r.pos.x + (k + 0.5f) * r.size.x / 16, r.pos.y + fromTop * r.size.y);
    }
};

}  // namespace

TEST_F(HarmEdTest, BarsSitInsideTheEditorOverHarmonicsOneToSixteen) {
    HarmEd& e = *f.panelAs<HarmEdPanel>().editor;
    ASSERT_NE(bars(), nullptr);
    EXPECT_EQ(bars()->paramId, 50);
    EXPECT_EQ(bars()->barLabel, "Harmonic");
    EXPECT_NEAR(bars()->box.pos.x, 5.905512f, 1e-4f);
    EXPECT_NEAR(bars()->box.pos.y, 17.716535f, 1e-4f);
    EXPECT_NEAR(bars()->box.size.x, 160.f - 11.811024f, 1e-3f);
    EXPECT_NEAR(bars()->box.size.y, 90.f - 20.669292f, 1e-3f);
    ASSERT_NE(e.backgroundLayer, nullptr);
    EXPECT_EQ(e.children.front(), e.backgroundLayer);  // under the bars

    e.backgroundLayer->dirty = false;
    e.onStyleChanged();
    EXPECT_TRUE(e.backgroundLayer->dirty);
}

TEST_F(HarmEdTest, BarsEditTheHarmonicsWithUndo) {
    f.click(barPoint(2, 0.f));
    EXPECT_EQ(harmonic(3), 1.f);
    EXPECT_EQ(f.history().actions.back()->name, "change Harmonic 2 to 1");
    f.click(barPoint(15, 1.f - 1e-4f));
    EXPECT_NEAR(harmonic(16), -1.f, 1e-3f);
    f.click(barPoint(0, 0.5f));
    EXPECT_NEAR(harmonic(1), 0.f, 1e-3f);  // bipolar: the middle is silence
    f.undo();
    EXPECT_EQ(harmonic(1), 1.f);
    f.undo();
    EXPECT_EQ(harmonic(16), 1.f / 16.f);
    f.undo();
    EXPECT_EQ(harmonic(3), static_cast<float>(1.0 / 3));
    f.redo();
    EXPECT_EQ(harmonic(3), 1.f);
    for (int n = 4; n <= 15; ++n) EXPECT_EQ(harmonic(n), static_cast<float>(1.0 / n)) << n;
}

TEST_F(HarmEdTest, TheBarsMenuEndsWithThePresets) {
    f.rightClick(barPoint(0, 0.5f));
    ASSERT_TRUE(f.menuOpen());
    const std::string tree = f.menuTree(f.menu());
    const size_t at = tree.find("Presets\n");
    ASSERT_NE(at, std::string::npos) << tree;
    EXPECT_EQ(tree.substr(at), "Presets\nSine\nTriangle\nSawtooth\nSquare\nRandom\n") << tree;

    const struct {
        const char* item;
        float h1, h2, h3, h15, h16;
    } cases[] = {
        {"Sine", 1.f, 0.f, 0.f, 0.f, 0.f},
        {"Triangle", 1.f, 0.f, -1.f / 9.f, -1.f / 225.f, 0.f},
        {"Sawtooth", 1.f, 0.5f, static_cast<float>(1.0 / 3), static_cast<float>(1.0 / 15), 1.f / 16.f},
        {"Square", 1.f, 0.f, 1.f / 3.f, 1.f / 15.f, 0.f},
    };
    for (const auto& c : cases) {
        if (!f.menuOpen()) f.rightClick(barPoint(0, 0.5f));
        ASSERT_TRUE(f.clickMenuItem(f.menu(), c.item)) << c.item;
        EXPECT_EQ(harmonic(1), c.h1) << c.item;
        EXPECT_EQ(harmonic(2), c.h2) << c.item;
        EXPECT_EQ(harmonic(3), c.h3) << c.item;
        EXPECT_EQ(harmonic(15), c.h15) << c.item;
        EXPECT_EQ(harmonic(16), c.h16) << c.item;
    }
    EXPECT_EQ(harmonic(5), 1.f / 5.f);  // Square: the odd ones stay positive
    EXPECT_EQ(harmonic(8), 0.f);

    // "Random" draws one C library value per harmonic, in order.
    std::srand(1234);
    float expected[16];
    for (float& v : expected) v = static_cast<float>(-1.0 + 2.0 * (std::rand() / 2147483648.0));
    std::srand(1234);
    if (!f.menuOpen()) f.rightClick(barPoint(0, 0.5f));
    ASSERT_TRUE(f.clickMenuItem(f.menu(), "Random"));
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(harmonic(n), expected[n - 1]) << n;
        EXPECT_GE(harmonic(n), -1.f);
        EXPECT_LT(harmonic(n), 1.f);
    }
}

TEST_F(HarmEdTest, WithoutAModuleItIsEmpty) {
    HarmEd* e = HarmEd::create(rack::math::Vec(0, 0), rack::math::Vec(100, 50), nullptr);
    EXPECT_TRUE(e->children.empty());
    EXPECT_EQ(e->backgroundLayer, nullptr);
    rack::ui::Menu menu;
    e->makeAdditionalAdditivePresetMenu(&menu);
    EXPECT_TRUE(menu.children.empty());
    e->onStyleChanged();
    delete e;
}
