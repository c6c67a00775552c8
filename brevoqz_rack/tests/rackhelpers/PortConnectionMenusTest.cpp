// Port menus that lay cables to the right-hand neighbour, along the row, and to the outside mixers
// and aux expanders of the "MindMeld" plug-in, each choice one undo step.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "panel/QZModuleWidget.h"
#include "rackhelpers/ModuleConnector.h"

using namespace vlk::rackhelpers::module_connector;
using vlk::brevoqz_rack::widgets::Port;
using vlk::brevoqz_rack::widgets::QZModuleWidget;
using zazivi::testing::PanelFixture;

namespace {

/** What the stereo test modules name; tests change it before they add a module. */
struct Pairs {
    static inline int inputs = 1;  // 0 absent, 1 "Input" (0, 1), 2 present but empty
};

struct StereoModule : vlk::brevoqz_rack::modules::QZModule, NeighborConnectable_V1 {
    int inputsKind = Pairs::inputs;
    StereoModule() {
        config(0, 2, 2, 0);
        configInput(0, "Left");
        configInput(1, "Right");
        configOutput(0, "Left");
        configOutput(1, "Right");
    }
    std::string getName() override { return "Stereo"; }
    PairList getPrimaryInputs() override {
        if (inputsKind == 0) return std::nullopt;
        if (inputsKind == 2) return std::vector<NamedStereoPair>{};
        return std::vector<NamedStereoPair>{{"Input", {0, 1}}};
    }
    PairList getPrimaryOutputs() override { return std::vector<NamedStereoPair>{{"Output", {0, 1}}}; }
};

struct StereoPanel : QZModuleWidget {
    Port* outs[2];
    Port* ins[2];
    explicit StereoPanel(StereoModule* m) {
        setModule(m);
        box.size = rack::math::Vec(90, 379.4f);
        for (int i = 0; i < 2; ++i) {
            outs[i] = rack::createOutputCentered<Port>(rack::math::Vec(25 + 40 * i, 330), m, i);
            outs[i]->mixerOutputMenu = outs[i]->neighborOutputMenu = true;
            outs[i]->stereoCompanionId = 1 - i;
            addChild(outs[i]);
            ins[i] = rack::createInputCentered<Port>(rack::math::Vec(25 + 40 * i, 280), m, i);
            ins[i]->auxSendInputMenu = true;
            ins[i]->stereoCompanionId = 1 - i;
            addChild(ins[i]);
        }
        resetStyleCouplingToModule();
    }
};

rack::plugin::Model* stereoModel() {
    static rack::plugin::Model* m = [] {
        auto* model = rack::createModel<StereoModule, StereoPanel>("BrevoQZStereoTest");
        model->name = "StereoTest";
        return model;
    }();
    return m;
}

/** The outside plug-in: mixers with stereo channel inputs, aux expanders with returns and sends. */
template <int kInputs, int kOutputs>
struct OutsideModule : rack::engine::Module {
    OutsideModule() {
        config(0, kInputs, kOutputs, 0);
        const bool aux = kOutputs == 8;
        for (int i = 0; i < kInputs; ++i)
            configInput(i,
                        (aux ? "Return " : "Ch ") + std::to_string(i / 2 + 1) + (i % 2 ? " right" : " left"));
        for (int o = 0; o < kOutputs; ++o)
            configOutput(o, "Send " + std::to_string(o % 4 + 1) + (o < 4 ? " left input" : " right"));
    }
};
struct OutsidePanel : rack::app::ModuleWidget {
    explicit OutsidePanel(rack::engine::Module* m) { setModule(m); }
};

rack::plugin::Plugin& mindMeld() {
    static rack::plugin::Plugin plugin = [] {
        rack::plugin::Plugin p;
        p.slug = "MindMeldModular";
        p.name = "MindMeld";
        return p;
    }();
    return plugin;
}

template <int kInputs, int kOutputs>
rack::plugin::Model* outsideModel(const char* name) {
    static rack::plugin::Model* m = [&] {
        auto* model = rack::createModel<OutsideModule<kInputs, kOutputs>, OutsidePanel>(name);
        model->name = name;
        model->plugin = &mindMeld();
        return model;
    }();
    return m;
}
rack::plugin::Model* mixMaster() {
    return outsideModel<32, 0>("MixMaster");
}
rack::plugin::Model* mixMasterJr() {
    return outsideModel<16, 1>("MixMasterJr");  // one output, only to give it its own model
}
rack::plugin::Model* auxSpander() {
    return outsideModel<8, 8>("AuxSpander");
}

class PortConnectionMenusTest : public ::testing::Test {
  protected:
    PortConnectionMenusTest() { savedColors = rack::settings::cableColors; }
    ~PortConnectionMenusTest() override {
        rack::settings::cableColors = savedColors;
        Pairs::inputs = 1;
        // Cables the menus laid belong to whoever added them to the engine: take them off here.
        f.harness().inContext([&] {
            rack::app::RackWidget* rack = f.context().scene->rack;
            for (rack::app::CableWidget* cw : rack->getCompleteCables()) {
                rack->removeCable(cw);
                delete cw;
            }
            for (rack::engine::Cable* c : cables()) {
                f.harness().engine().removeCable(c);
                delete c;
            }
        });
    }
    StereoPanel& panel() { return f.panelAs<StereoPanel>(); }
    rack::ui::Menu* portMenu(Port* p) {
        // A click beside an open menu closes it first.
        for (int i = 0; i < 3 && f.menuOpen(); ++i) f.click(rack::math::Vec(2, 2));
        f.rightClick(f.centerOf(p));
        return f.menu();
    }
    std::vector<rack::engine::Cable*> cables() {
        std::vector<rack::engine::Cable*> all;
        for (int64_t id : f.harness().engine().getCableIds())
            all.push_back(f.harness().engine().getCable(id));
        return all;
    }
    bool cabled(rack::engine::Module& from, int out, rack::engine::Module& to, int in) {
        for (rack::engine::Cable* c : cables())
            if (c->outputModule == &from && c->outputId == out && c->inputModule == &to && c->inputId == in)
                return true;
        return false;
    }
    std::string tree(rack::ui::Menu* m) { return f.menuTree(m); }

    std::vector<NVGcolor> savedColors;
    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{stereoModel()};
};

}  // namespace

TEST_F(PortConnectionMenusTest, TheRightNeighbourIsCabledInOneUndoStep) {
    rack::engine::Module& right = f.addModule(stereoModel(), 1, true);
    rack::ui::Menu* menu = portMenu(panel().outs[1]);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(f.clickMenuItem(menu, "To StereoTest Input"));
    EXPECT_TRUE(cabled(f.module(), 0, right, 0));
    EXPECT_TRUE(cabled(f.module(), 1, right, 1));
    EXPECT_EQ(f.context().scene->rack->getCompleteCables().size(), 2u);
    f.undo();
    EXPECT_TRUE(cables().empty());
    EXPECT_TRUE(f.context().scene->rack->getCompleteCables().empty());
    f.redo();
    EXPECT_EQ(cables().size(), 2u);
    EXPECT_EQ(f.context().scene->rack->getCompleteCables().size(), 2u);

    // Now in use: a heading, not an entry.
    EXPECT_NE(tree(portMenu(panel().outs[0])).find("To StereoTest Input (In Use)"), std::string::npos);
}

TEST_F(PortConnectionMenusTest, AMonoOutputLaysOnlyTheLeftCable) {
    rack::engine::Module& right = f.addModule(stereoModel(), 1, true);
    panel().outs[0]->stereoCompanionId = -1;
    ASSERT_TRUE(f.clickMenuItem(portMenu(panel().outs[0]), "To StereoTest Input"));
    EXPECT_TRUE(cabled(f.module(), 0, right, 0));
    EXPECT_TRUE(cabled(f.module(), 1, right, 1));  // the output pair is stereo: both cables
    f.undo();
    f.harness().inContext([&] {
        rack::ui::Menu menu;
        addConnectionMenu(&menu, &f.module(), &right, {"Mono", {0, -1}}, {"Input", {0, 1}});
        auto* item = dynamic_cast<MultiColorMenuItem*>(menu.children.back());
        ASSERT_NE(item, nullptr);
        item->action(item->defaultColor);
    });
    EXPECT_EQ(cables().size(), 1u);
    EXPECT_TRUE(cabled(f.module(), 0, right, 0));
}

TEST_F(PortConnectionMenusTest, TheRowListsModulesOnBothSidesByExactTopEdge) {
    Pairs::inputs = 1;
    rack::engine::Module& left = f.addModule(stereoModel(), -2, true);
    Pairs::inputs = 0;
    f.addModule(stereoModel(), 1, true);  // absent inputs: not in the row, no neighbour entries
    Pairs::inputs = 2;
    f.addModule(stereoModel(), 3, true);  // present but empty: in the row, no entries
    Pairs::inputs = 1;
    rack::engine::Module& far = f.addModule(stereoModel(), 5, true);
    rack::engine::Module& lower = f.addModule(stereoModel(), 7, true);
    f.context().scene->rack->getModule(lower.id)->box.pos.y += 0.001f;  // another row

    std::vector<rack::engine::Module*> row;
    f.harness().inContext([&] { row = findNeighborInputConnectablesInRow(panel().box.pos); });
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], &left);
    EXPECT_EQ(row[2], &far);

    rack::ui::Menu* menu = portMenu(panel().outs[0]);
    const std::string text = tree(menu);
    ASSERT_NE(text.find("This Row"), std::string::npos);
    EXPECT_EQ(text.substr(0, text.find("This Row")).find("To StereoTest"), std::string::npos)
        << "no right-neighbour entry: " << text;
    rack::ui::Menu* sub = f.openSubmenu(menu, "This Row");
    ASSERT_NE(sub, nullptr);
    const std::string rowText = tree(sub);
    EXPECT_EQ(rowText.rfind("Connectable Modules in This Row", 0), 0u) << rowText;
    // Two modules with entries (left and far), each after a separator.
    size_t entries = 0;
    for (size_t at = rowText.find("To StereoTest Input"); at != std::string::npos;
         at = rowText.find("To StereoTest Input", at + 1))
        entries++;
    EXPECT_EQ(entries, 2u);
}

TEST_F(PortConnectionMenusTest, WithoutAPanelInTheRackNothingFollowsTheNeighbourEntries) {
    f.addModule(mixMaster(), 2);  // would give a mixer submenu
    f.harness().inContext([&] {
        rack::app::RackWidget* rack = f.context().scene->rack;
        rack::app::ModuleWidget* own = rack->getModule(f.module().id);
        rack->removeModule(own);
        rack::ui::Menu menu;
        appendPortConnectionMenu(&menu, panel().outs[0], true, false, 1, true);
        EXPECT_TRUE(menu.children.empty());
        rack->addModule(own);
    });
}

TEST_F(PortConnectionMenusTest, MixersListTheirChannelsAndTakeTheLowerIdOnTheLeft) {
    rack::engine::Module& big = f.addModule(mixMaster(), 2);
    f.addModule(mixMasterJr(), 3);
    rack::ui::Menu* menu = portMenu(panel().outs[1]);
    rack::ui::Menu* bigMenu = f.openSubmenu(menu, "MixMaster");
    ASSERT_NE(bigMenu, nullptr);
    const std::string bigText = tree(bigMenu);
    EXPECT_EQ(bigText.rfind("Connect to MixMaster Input\n----\nCh 1\nCh 2\n", 0), 0u) << bigText;
    EXPECT_NE(bigText.find("Ch 16\n"), std::string::npos);
    EXPECT_EQ(bigText.find("Ch 17"), std::string::npos);
    const std::string jrText = tree(f.openSubmenu(portMenu(panel().outs[1]), "MixMasterJr"));
    EXPECT_NE(jrText.find("Ch 8\n"), std::string::npos);
    EXPECT_EQ(jrText.find("Ch 9"), std::string::npos);

    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(portMenu(panel().outs[1]), "MixMaster"), "Ch 3"));
    EXPECT_TRUE(cabled(f.module(), 0, big, 4));
    EXPECT_TRUE(cabled(f.module(), 1, big, 5));
    EXPECT_EQ(f.history().actions.back()->name, "connect to Ch 3");
}

TEST_F(PortConnectionMenusTest, AuxSendsFeedAFreeStereoInput) {
    rack::engine::Module& aux = f.addModule(auxSpander(), 2);
    const std::string text = tree(f.openSubmenu(portMenu(panel().ins[1]), "AuxSpander"));
    EXPECT_EQ(text.rfind("Connect to AuxSpander Return\n----\nSend 1\n", 0), 0u) << text;
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(portMenu(panel().ins[1]), "AuxSpander"), "Send 2"));
    EXPECT_TRUE(cabled(aux, 1, f.module(), 0));
    EXPECT_TRUE(cabled(aux, 5, f.module(), 1));
    // The pair's companion is in use now: no aux submenu at all.
    const std::string after = tree(portMenu(panel().ins[0]));
    EXPECT_EQ(after.find("AuxSpander"), std::string::npos);
}

TEST_F(PortConnectionMenusTest, AnAuxInputWithoutExpandersStillGetsItsSeparator) {
    rack::ui::Menu menu;
    f.harness().inContext([&] { appendPortConnectionMenu(&menu, panel().ins[0], false, true, 1, false); });
    ASSERT_EQ(menu.children.size(), 1u);
    EXPECT_NE(dynamic_cast<rack::ui::MenuSeparator*>(menu.children.front()), nullptr);
}

TEST_F(PortConnectionMenusTest, SwatchesPastSixSplitIntoHalvesAndPickTheColour) {
    rack::settings::cableColors.clear();
    for (int i = 0; i < 9; ++i) rack::settings::cableColors.push_back(nvgRGB(i * 20, 0, 0));
    MultiColorMenuItem item;
    item.text = "x";
    item.box.size = rack::math::Vec(200, 20);
    item.defaultColor = nvgRGB(1, 2, 3);
    const float x0 = 200 - 3 - 72;
    auto chosenAt = [&](rack::math::Vec pos) {
        item.hoverPos = pos;
        struct Host : rack::widget::Widget {
            MultiColorMenuItem* item;
            void draw(const DrawArgs& args) override { item->draw(args); }
        } host;
        host.item = &item;
        host.box.size = item.box.size;
        f.drawWidget(&host);
        return item.chosenColor;
    };
    EXPECT_TRUE(
        rack::color::isEqual(chosenAt(rack::math::Vec(x0 + 12 * 3 + 6, 4)), rack::settings::cableColors[3]));
    EXPECT_TRUE(
        rack::color::isEqual(chosenAt(rack::math::Vec(x0 + 12 * 1 + 6, 16)), rack::settings::cableColors[7]));
    EXPECT_TRUE(rack::color::isEqual(chosenAt(rack::math::Vec(x0 + 12 * 3 + 6, 16)), item.defaultColor));
    EXPECT_TRUE(rack::color::isEqual(chosenAt(rack::math::Vec(10, 10)), item.defaultColor));

    rack::settings::cableColors.clear();
    EXPECT_TRUE(rack::color::isEqual(chosenAt(rack::math::Vec(190, 10)), item.defaultColor));
    NVGcolor acted{};
    item.action = [&](NVGcolor c) { acted = c; };
    rack::widget::Widget::ActionEvent e;
    item.onAction(e);
    EXPECT_TRUE(rack::color::isEqual(acted, item.defaultColor));
}

TEST_F(PortConnectionMenusTest, AnEntryThatLaysNoCableStillLeavesItsUndoStep) {
    rack::engine::Module& aux = f.addModule(auxSpander(), 2);
    const size_t before = f.history().actions.size();
    f.harness().inContext([&] {
        rack::ui::Menu menu;
        addOutputConnector(&menu, &aux, {0, 1}, &f.module(), -1, -1);
        dynamic_cast<MultiColorMenuItem*>(menu.children.back())->action(nvgRGB(0, 0, 0));
    });
    EXPECT_EQ(f.history().actions.size(), before + 1);
    EXPECT_TRUE(cables().empty());
}
