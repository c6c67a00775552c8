#include "PanelParts.hpp"
#include "PanelTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using lintmoor::testing::loadPlugin;
using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;

namespace {

std::vector<rack::math::Vec> screwPositions(rack::app::ModuleWidget& panel) {
    std::vector<rack::math::Vec> positions;
    for (rack::widget::Widget* child : panel.children) {
        if (dynamic_cast<rack::componentlibrary::ScrewBlack*>(child)) positions.push_back(child->box.pos);
    }
    return positions;
}

bool hasPanelLabel(rack::widget::Widget* w) {
    if (dynamic_cast<PanelLabel*>(w)) return true;
    return std::any_of(w->children.begin(), w->children.end(), hasPanelLabel);
}

}  // namespace

TEST(PanelParts, ScrewsSitInTheCornersOfTheFaceplate) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("Tarnwail"));  // 101.6 mm wide
    ASSERT_FLOAT_EQ(f.panel().box.size.x, 300.f);
    const std::vector<rack::math::Vec> screws = screwPositions(f.panel());
    ASSERT_EQ(screws.size(), 4u);
    EXPECT_EQ(screws[0], rack::math::Vec(15.f, 0.f));
    EXPECT_EQ(screws[1], rack::math::Vec(270.f, 0.f));
    EXPECT_EQ(screws[2], rack::math::Vec(15.f, 365.f));
    EXPECT_EQ(screws[3], rack::math::Vec(270.f, 365.f));

    PanelFixture fennick(plugin.model("Fennick"));
    const std::vector<rack::math::Vec> two = screwPositions(fennick.panel());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], rack::math::Vec(15.f, 0.f));
    EXPECT_EQ(two[1], rack::math::Vec(fennick.panel().box.size.x - 30.f, 365.f));
}

TEST(PanelParts, CaptionsAreArtNotWidgets) {
    auto plugin = loadPlugin();
    for (const std::string& slug : plugin.modelSlugs()) {
        PanelFixture f(plugin.model(slug));
        EXPECT_FALSE(hasPanelLabel(&f.panel())) << slug;
    }
}

TEST(PanelParts, LabelTurnsAboutTheCentreOfItsBox) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("QuantizerSequencer16"));
    // A wide label in an empty stretch of the panel, drawn flat and then turned a quarter turn.
    const rack::math::Rect area(rack::math::Vec(20.f, 300.f), rack::math::Vec(60.f, 60.f));
    auto* label = new PanelLabel;
    label->box = rack::math::Rect(rack::math::Vec(20.f, 320.f), rack::math::Vec(60.f, 20.f));
    label->text = "MMMMM";
    label->fontSize = 12.f;
    f.panel().addChild(label);

    auto extent = [&](const Picture& p) {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int y = int(area.pos.y); y < int(area.pos.y + area.size.y); ++y) {
            for (int x = int(area.pos.x); x < int(area.pos.x + area.size.x); ++x) {
                if (p.atPanel(rack::math::Vec(float(x), float(y))).brightness() > 200.f) {
                    minX = std::min(minX, float(x));
                    maxX = std::max(maxX, float(x));
                    minY = std::min(minY, float(y));
                    maxY = std::max(maxY, float(y));
                }
            }
        }
        return rack::math::Vec(maxX - minX, maxY - minY);
    };
    const rack::math::Vec flat = extent(f.draw());
    label->angle = 90.f;
    const rack::math::Vec turned = extent(f.draw());
    EXPECT_GT(flat.x, 2.f * flat.y);
    EXPECT_GT(turned.y, 2.f * turned.x);
    EXPECT_NEAR(turned.y, flat.x, 2.f);
}
