// The Wavetable and Window panels' wavetable menu through the panel fixture: file loads answered
// and cancelled, the untagged sizes, the rescan and its exclusion from loads, the selector's name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>

#include <DevaZazivi/FileDialogs.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::PanelFixture;
namespace dialogs = DevaZazivi::FileDialogHost;

namespace {
struct VCOWavetableMenuTest : ::testing::Test {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
    PanelFixture f{plugin.model("BrevoQZOSCWavetable")};
    vco::VCO<ot_wavetable>& m = f.as<vco::VCO<ot_wavetable>>();
    VCOWavetableMenuTest() { dialogs::clearAnswers(); }
    ~VCOWavetableMenuTest() override { dialogs::clearAnswers(); }

    rack::ui::Menu* wavetableMenu() { return f.openSubmenu(f.openContextMenu(), "Wavetables"); }
};
}  // namespace

TEST_F(VCOWavetableMenuTest, FileLoadsPostTheirFrameSizeAndCancelsPostNothing) {
    const uint32_t before = m.loadRequests.writeCount();
    dialogs::queueAnswer(nullptr);
    ASSERT_TRUE(f.clickMenuItem(wavetableMenu(), "Load Wavetable File"));
    f.step();
    EXPECT_EQ(m.loadRequests.writeCount(), before) << "a cancelled browser posts nothing";

    struct Case {
        const char* item;
        bool untagged;
        int frameSize;
    } cases[] = {{"Load Wavetable File", false, -1},
                 {"Load WaveEdit Wavetable", false, 256},
                 {"2048 Sample Frame WaveTable", true, 2048},
                 {"64 Sample Frame WaveTable", true, 64}};
    for (const Case& c : cases) {
        dialogs::queueAnswer("sdc:/tables/untagged.wav");
        rack::ui::Menu* menu = wavetableMenu();
        if (c.untagged) menu = f.openSubmenu(menu, "Load Untagged Wav as");
        ASSERT_NE(menu, nullptr) << c.item;
        ASSERT_TRUE(f.clickMenuItem(menu, c.item)) << c.item;
        f.step();
        vco::WavetableLoadRequest r;
        ASSERT_TRUE(m.loadRequests.takeNewest(r)) << c.item;
        EXPECT_EQ(r.index, -1);
        EXPECT_STREQ(r.path, "sdc:/tables/untagged.wav");
        EXPECT_EQ(r.untaggedFrameSize, c.frameSize) << c.item;
    }
    auto texts = f.menuTexts(f.openSubmenu(wavetableMenu(), "Load Untagged Wav as"));
    EXPECT_EQ(texts.size(), 7u);
}

TEST_F(VCOWavetableMenuTest, RescanRunsOnceAtTheNextStepAndWaitsForALoad) {
    rack::ui::MenuItem* rescan = f.menuItem(wavetableMenu(), "Rescan Wavetables");
    ASSERT_NE(rescan, nullptr);
    rescan->doAction();
    EXPECT_TRUE(m.rescanRequested.load()) << "nothing happens before the panel steps";
    m.wavetableListUser = vco::VCO<ot_wavetable>::LIST_LOADING;
    f.step();
    EXPECT_TRUE(m.rescanRequested.load()) << "a load of the module holds the rescan back";
    m.wavetableListUser = vco::VCO<ot_wavetable>::LIST_IDLE;
    f.step();
    EXPECT_FALSE(m.rescanRequested.load());
    EXPECT_EQ(m.wavetableListUser.load(), vco::VCO<ot_wavetable>::LIST_IDLE);
    EXPECT_FALSE(m.storage->wavetableList.empty());
}

TEST_F(VCOWavetableMenuTest, NoLoadStartsWhileARescanRuns) {
    f.run(1024);
    ASSERT_FALSE(m.wavetableLoadInProgress.load());
    const int32_t loads = m.wavetableLoadCount.load();
    m.wavetableListUser = vco::VCO<ot_wavetable>::LIST_RESCANNING;
    m.postLoadByPosition(1);
    f.run(2048);
    EXPECT_FALSE(m.wavetableLoadInProgress.load()) << "the request waits for the rescan";
    EXPECT_EQ(m.loadRequests.readCount() + 1, m.loadRequests.writeCount());
    m.wavetableListUser = vco::VCO<ot_wavetable>::LIST_IDLE;
    f.run(1024);
    // The load counts itself before it hands the list back; it is over once it is no longer in progress.
    while (m.wavetableLoadCount.load() == loads || m.wavetableLoadInProgress.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m.wavetableLoadCount.load(), loads + 1);
    EXPECT_EQ(m.wavetableListUser.load(), vco::VCO<ot_wavetable>::LIST_IDLE);
}

TEST_F(VCOWavetableMenuTest, SelectorNamesTheTableAndCountsLoads) {
    auto* selector = f.find<vco::ui::WavetableSelector<ot_wavetable>>();
    ASSERT_NE(selector, nullptr);
    selector->lastLoadCount = vco::ui::WavetableSelector<ot_wavetable>::neverSeen;
    EXPECT_TRUE(selector->isDirty()) << "a new selector draws at once";
    EXPECT_FALSE(selector->isDirty());
    ASSERT_GT(m.wavetableCount, 0);
    const int index = m.currentWavetableIndex.load();
    if (index >= 0) {
        EXPECT_EQ(selector->getPresetName(), m.storage->wavetableList[index].name);
    }
    // An index beyond a list that a rescan shrank shows the loaded table's own name.
    m.currentWavetableIndex = static_cast<int32_t>(m.storage->wavetableList.size()) + 5;
    m.oscStorage->wavetable_display_name = "My Table";
    EXPECT_EQ(selector->getPresetName(), "My Table");
    m.wavetableLoadCount.fetch_add(1);
    EXPECT_TRUE(selector->isDirty());
    EXPECT_FALSE(selector->isDirty());
}

TEST(VCOWavetableMenuLifetime, ABrowserAnsweredAfterTheModuleIsGoneTouchesNothing) {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
    dialogs::clearAnswers();
    {
        PanelFixture f(plugin.model("BrevoQZOSCWindow"));
        rack::ui::Menu* menu = f.openSubmenu(f.openContextMenu(), "Wavetables");
        rack::ui::MenuItem* load = f.menuItem(menu, "Load Wavetable File");
        ASSERT_NE(load, nullptr);
        load->doAction();  // the browser is still open when the module goes
    }
    dialogs::queueAnswer("sdc:/gone.wav");
    EXPECT_EQ(dialogs::answerPending(), 1);  // under the address sanitizer a stale module would show
}
