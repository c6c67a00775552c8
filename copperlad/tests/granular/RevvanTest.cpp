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

class RevvanTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Revvan"));
    Revvan& m() { return f->as<Revvan>(); }
    copperlad_rivor::BlockControls read() {
        copperlad_rivor::BlockControls c{};
        m().ReadControls(&c);
        return c;
    }
    // Runs past the clearing of the memory that follows construction.
    void settle() { f->run(12 * 1001); }
};

}  // namespace

TEST_F(RevvanTest, TempoStatesFromTapsAndTheClock) {
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    f->run(1);
    // A tap during the memory clear stays pending until the clear is over.
    f->setParam(Revvan::TAP_PARAM, 1.0f);
    f->run(1);
    f->setParam(Revvan::TAP_PARAM, 0.0f);
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    EXPECT_TRUE(m().tapPending);
    settle();
    EXPECT_FALSE(m().tapPending);
    EXPECT_TRUE(m().tempoSaved.load());
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_RELEASED);

    m().onReset();
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    f->setInput(Revvan::CLOCK_INPUT, 10.0f);
    f->run(24);
    EXPECT_TRUE(m().tempoSaved.load());
    EXPECT_TRUE(read().clock_patched);
}

TEST_F(RevvanTest, FilterDisplay) {
    rack::engine::ParamQuantity* q = m().getParamQuantity(Revvan::FILTER_PARAM);
    struct Case {
        float value;
        const char* text;
    };
    for (Case c :
         {Case{0.5f, "Off"}, Case{1.0f, "High-pass 100%"}, Case{0.25f, "Low-pass 23%"}, Case{0.52f, "Off"}}) {
        q->setValue(c.value);
        EXPECT_EQ(q->getDisplayValueString(), c.text) << c.value;
    }
}

TEST_F(RevvanTest, ControlsAndTheChangeDetector) {
    copperlad_rivor::BlockControls c = read();
    EXPECT_FLOAT_EQ(c.modulated.value, 0.35f);  // the first reading takes the knob at once
    EXPECT_EQ(c.parameters.size.base, 1.0f);
    EXPECT_EQ(c.parameters.pitch_lock, nullptr);
    uint32_t generation = m().controlsGeneration.load();
    m().params[Revvan::TIME_PARAM].setValue(0.004f);
    read();
    EXPECT_EQ(m().controlsGeneration.load(), generation);
    m().params[Revvan::TIME_PARAM].setValue(0.010f);
    read();
    read();
    EXPECT_EQ(m().controlsGeneration.load(), generation + 1);
}

TEST_F(RevvanTest, EchoesTheInputAfterTheClearing) {
    f->setInput(Revvan::LEFT_INPUT, 0.0f);
    f->setInput(Revvan::RIGHT_INPUT, 0.0f);
    f->setParam(Revvan::DRY_WET_PARAM, 1.0f);
    f->setParam(Revvan::INTERVAL_PARAM, 0.0f);  // no tempo yet: free mode, 375-sample echoes
    settle();
    f->setInput(Revvan::LEFT_INPUT, 4.0f);
    f->setInput(Revvan::RIGHT_INPUT, 4.0f);
    f->run(480);
    f->setInput(Revvan::LEFT_INPUT, 0.0f);
    f->setInput(Revvan::RIGHT_INPUT, 0.0f);
    float loudest = 0.0f;
    for (int i = 0; i < 14000; ++i) {
        f->run(1);
        loudest = std::max(loudest, std::fabs(f->output(Revvan::LEFT_OUTPUT)));
    }
    EXPECT_GT(loudest, 1.0f);
}

TEST(RevvanPanel, ClearSavedTempoFollowsTheClockCable) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p(plugin.model("Revvan"));
    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::MenuItem* item = p.menuItem(menu, "Clear saved tempo");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->disabled);
    Revvan& m = p.as<Revvan>();
    m.tempoSaved.store(true);
    m.clockPatched.store(true);
    p.key(GLFW_KEY_ESCAPE);
    menu = p.openContextMenu();
    EXPECT_TRUE(p.menuItem(menu, "Clear saved tempo")->disabled);
    m.clockPatched.store(false);
    p.key(GLFW_KEY_ESCAPE);
    menu = p.openContextMenu();
    EXPECT_FALSE(p.menuItem(menu, "Clear saved tempo")->disabled);
    EXPECT_TRUE(p.clickMenuItem(menu, "Clear saved tempo"));
    EXPECT_EQ(m.clearTempoRequested.load(), 1);
}
