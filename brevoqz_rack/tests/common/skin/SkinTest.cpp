#include <gtest/gtest.h>

#include <array>
#include <set>

#include "skin/Skin.h"
#include "skin/SkinColors.h"
#include "skin/SkinConnectors.h"
#include "skin/SkinFonts.h"

using namespace Brevo::Skin;

TEST(Skin, RegistriesAfterLoad) {
    ASSERT_NE(idmap, nullptr);
    EXPECT_EQ(idmap->size(), 171u);
    EXPECT_EQ(npcMap->size(), 30u);
    for (int v = 1; v <= 30; ++v)
        EXPECT_EQ(npcMap->count(static_cast<Connector::NonParameterConnection>(v)), 1u) << v;
    EXPECT_EQ(colMap->size(), 322u);
    EXPECT_EQ(registeredComponents->size(), 14u);
    EXPECT_EQ(Components::None.payload->id, 100000);
    EXPECT_EQ(Components::WaveShaperSelector.payload->id, 100013);
}

TEST(Skin, ConnectorLookup) {
    const Connector osc = Connector::connectorByID("osc.param_1");
    ASSERT_TRUE(osc.payload);
    EXPECT_EQ(osc.payload->id, "osc.param_1");
    EXPECT_EQ(osc.payload->x, 0.f);
    EXPECT_EQ(osc.payload->y, 22.f);
    EXPECT_EQ(osc.payload->parent, "osc.param.panel");
    EXPECT_EQ(Connector::connectorByID("osc.param_1").payload, osc.payload);
    EXPECT_FALSE(Connector::connectorByID("").payload);
    EXPECT_FALSE(Connector::connectorByID("OSC.PARAM_1").payload);

    struct Expect {
        const char* id;
        float x, y, w, h;
    };
    const Expect cases[] = {{"fx.param_12", 0, 220, -1, -1},
                            {"osc.param_7", 0, 154, -1, -1},
                            {"global.fx3_return", 763, 141, -1, -1},
                            {"scene.send_fx_3", 0, 63, -1, -1},
                            {"global.fx_disable", 0, 0, -1, -1},
                            {"mixer.route_noise", 101, 22, 22, 15},
                            {"mixer.level_prefiltergain", 120, 38, -1, -1},
                            {"controls.patch.prevnext", 246, 42, 32, 12}};
    for (const auto& c : cases) {
        const auto p = Connector::connectorByID(c.id).payload;
        ASSERT_TRUE(p) << c.id;
        EXPECT_EQ(p->x, c.x) << c.id;
        EXPECT_EQ(p->y, c.y) << c.id;
        EXPECT_EQ(p->w, c.w) << c.id;
        EXPECT_EQ(p->h, c.h) << c.id;
    }
    EXPECT_EQ(Connector::connectorByID("global.fx_disable").payload->component.payload,
              Components::Slider.payload);
    EXPECT_EQ(Connector::connectorByID("mixer.route_noise").payload->component.payload,
              Components::MultiSwitch.payload);
    EXPECT_EQ(Connector::connectorByID("controls.patch.prevnext").payload->component.payload,
              Components::MultiSwitch.payload);
    EXPECT_EQ(Global::master_volume.payload->id, "global.volume");
    EXPECT_TRUE(Components::Slider.payload->aliases.count("CBrevoSlider"));
    EXPECT_TRUE(Components::Slider.payload->aliases.count("Slider"));
}

TEST(Skin, ConnectorModifiers) {
    const auto jog = Connector::connectorByID("fx.preset.prevnext").payload;
    EXPECT_EQ(jog->properties.size(), 6u);
    EXPECT_EQ(jog->properties.at(Component::DRAGGABLE), "0");
    const auto osc = Osc::osc_select.payload;
    EXPECT_EQ(osc->properties.at(Component::BACKGROUND), "122");
    EXPECT_EQ(osc->properties.at(Component::FRAMES), "3");
    EXPECT_EQ(osc->properties.at(Component::ROWS), "1");
    EXPECT_EQ(osc->properties.at(Component::COLUMNS), "3");
    EXPECT_EQ(Osc::osc_type.payload->properties.at(Component::TEXT_HOFFSET), "-2");
    EXPECT_EQ(Mixer::solo_o2.payload->properties.at(Component::BACKGROUND), "132");
    EXPECT_EQ(Scene::drift.payload->styleBits, 0x10001u);
    const auto before = Scene::send_fx_3.payload->properties;
    Connector copy = Scene::send_fx_3;
    copy.asStackedGroupLeader().inStackedGroup(Scene::send_fx_1);
    EXPECT_EQ(Scene::send_fx_3.payload->properties, before);
}

TEST(Skin, ColoursAndFonts) {
    const auto& scala = colMap->at("tuningeditor.scala.background");
    EXPECT_EQ((std::array<int, 4>{scala.r, scala.g, scala.b, scala.a}),
              (std::array<int, 4>{21, 21, 21, 255}));
    EXPECT_EQ(colMap->at("editor.overlay.background").a, 217);
    EXPECT_EQ(colMap->at("msegeditor.grid.secondary.vertical").a, 24);
    EXPECT_EQ(colMap->at("osc.waveform3d.fill.gradient.start").r, 235);
    for (const char* name : {"dialog.button.hover.border", "multiswitch.hoveron.border",
                             "multiswitch.unpressed.highlight", "patchbrowser.text.hover"})
        EXPECT_EQ(colMap->at(name).a, 0) << name;

    const Color opaque("test.argb.opaque", 0x00FF9000ul);
    EXPECT_EQ((std::array<int, 4>{opaque.r, opaque.g, opaque.b, opaque.a}),
              (std::array<int, 4>{255, 144, 0, 255}));
    const Color half("test.argb.half", 0x80FF9000ul);
    EXPECT_EQ(half.a, 128);
    const Color clear("test.rgb.clear", 0xFF9000ul, static_cast<char>(0));
    EXPECT_EQ(clear.a, 0);
    const Color again("tuningeditor.scala.background", 1, 2, 3);
    EXPECT_EQ(colMap->at("tuningeditor.scala.background").r, 21);

    EXPECT_EQ(Fonts::Widgets::NumberField.size, 10);
    EXPECT_EQ(Fonts::Widgets::NumberField.parent->id, "fonts.system.display");
    EXPECT_TRUE(Fonts::Widgets::TabButtonFont.hasParent);
    EXPECT_FALSE(Fonts::LuaEditor::Code.hasParent);
    EXPECT_EQ(Fonts::LuaEditor::Code.defaultFamily, 1);
    EXPECT_EQ(Fonts::LuaEditor::Code.parent, &FontDesc::uninitializedParent);
    EXPECT_EQ(FontDesc::uninitializedParent.parent, &FontDesc::uninitializedParent);
    EXPECT_EQ(FontDesc::uninitializedParent.id, "software.error");
}
