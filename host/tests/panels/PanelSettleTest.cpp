// A picture of a panel shows what a user sees a moment after opening it: the module has run and the
// jobs its widgets handed to background tasks have finished.
#include "PanelCatalog.hpp"

#include "PanelPicture.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/PanelFixture.hpp>

namespace zazivi::panels {
namespace {

// Pixels of the displays' warm trace colour within a panel rectangle.
int tracePixels(ui::Canvas& canvas, rack::math::Rect r) {
    int n = 0;
    for (int y = int(r.pos.y); y < int(r.getBottom()); ++y) {
        for (int x = int(r.pos.x); x < int(r.getRight()); ++x) {
            ui::Rgba8 p = canvas.pixel(x, y);
            if (p.r > 180 && p.g > 60 && p.b < 110 && p.r > p.g + 30) ++n;
        }
    }
    return n;
}

struct DisplayCase {
    const char* model;
    rack::math::Rect display;  // the plot area, below its title row and above its footer
    int atLeast;               // trace pixels of the curve or waveform
};

class PanelSettles : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(PanelSettles, DrawsTheDisplayAtItsDefaults) {
    rack::plugin::Model* model = panelModel(GetParam().model);
    ASSERT_NE(model, nullptr) << GetParam().model << " is not built";
    std::string error;
    auto session = ui::openPanel(model, ui::PanelPictureOptions{}, &error);
    ASSERT_NE(session, nullptr) << error;
    auto canvas = session->render(1.f);
    EXPECT_GE(tracePixels(*canvas, GetParam().display), GetParam().atLeast) << GetParam().model;
}

INSTANTIATE_TEST_SUITE_P(Displays, PanelSettles,
                         ::testing::Values(
                             // The filter's response curve comes from a background job the plot asks for.
                             DisplayCase{"BrevoQZRack/BrevoQZVCF", {{16.f, 42.f}, {148.f, 70.f}}, 60},
                             // The LFO's waveform preview follows what the running module publishes.
                             DisplayCase{"BrevoQZRack/BrevoQZLFO", {{20.f, 55.f}, {260.f, 95.f}}, 300}),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "VCFResponse" : "LFOWaveform");
                         });

// The fixture lets tasks finish between frames: the frame after the plot asked for its curve shows it,
// without the test waiting.
TEST(PanelFixtureSettles, TheFrameAfterARequestShowsItsResult) {
    rack::plugin::Model* model = panelModel("BrevoQZRack/BrevoQZVCF");
    ASSERT_NE(model, nullptr);
    testing::PanelFixture f(model);
    f.run(800);
    f.step(2);
    testing::Picture picture = f.draw();
    EXPECT_GE(
        picture.count({{16.f, 42.f}, {148.f, 70.f}},
                      [](testing::Pixel p) { return p.r > 180 && p.g > 60 && p.b < 110 && p.r > p.g + 30; }),
        60);
    EXPECT_EQ(f.settle(), 0) << "nothing was left to finish";
}

}  // namespace
}  // namespace zazivi::panels
