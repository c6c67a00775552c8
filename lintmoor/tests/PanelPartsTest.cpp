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

TEST(PanelParts, FennickTitleRunsUpThePanelAndCaptionsLieFlat) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("Fennick"));
    const Picture picture = f.draw();
    // Width and height of the bright lettering inside an area of the drawn panel, in pixels.
    auto extent = [&](rack::math::Rect area) {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int y = int(area.pos.y); y < int(area.pos.y + area.size.y); ++y) {
            for (int x = int(area.pos.x); x < int(area.pos.x + area.size.x); ++x) {
                if (picture.atPanel(rack::math::Vec(float(x), float(y))).brightness() > 200.f) {
                    minX = std::min(minX, float(x));
                    maxX = std::max(maxX, float(x));
                    minY = std::min(minY, float(y));
                    maxY = std::max(maxY, float(y));
                }
            }
        }
        return maxX < minX ? rack::math::Vec() : rack::math::Vec(maxX - minX, maxY - minY);
    };
    // The title, between the top screw and the GAIN caption, reads up the panel.
    const rack::math::Vec title = extent(rack::math::Rect(mm(1.f, 12.f), mm(18.32f, 38.f)));
    EXPECT_GT(title.y, 50.f) << "the title is drawn";
    EXPECT_GT(title.y, 3.f * title.x);
    // The GAIN caption above the knob lies flat.
    const rack::math::Vec gain = extent(rack::math::Rect(mm(1.f, 53.f), mm(18.32f, 5.f)));
    EXPECT_GT(gain.x, 10.f) << "the caption is drawn";
    EXPECT_GT(gain.x, 2.f * gain.y);
}
