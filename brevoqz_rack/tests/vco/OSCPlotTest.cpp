// The VCO panels' oscillator plot through the panel fixture: a cycle per type, the point grids of the 2D and
// 3D paths, the frame position, the change tracking on the display channel, the 3D zone and the Alias
// editor's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <zazivi/testing/PanelFixture.hpp>

#include "VCOTestSupport.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::PanelFixture;

namespace {
struct OSCPlotTest : ::testing::Test {
    vcotest::VCOWorld world;
};

template <int N>
vco::ui::OSCPlotWidget<N>& plotOf(PanelFixture& f) {
    auto* p = f.find<vco::ui::OSCPlotWidget<N>>();
    if (!p) throw std::runtime_error("no plot");
    return *p;
}

/** The 2D path of a type's plot after the panel's first frames. */
template <int N>
void checkTypeDraws(vcotest::VCOWorld& world) {
    SCOPED_TRACE(osc_type_names[N]);
    PanelFixture f(world.model<N>());
    auto& m = f.as<vco::VCO<N>>();
    m.draw3D = false;
    auto& plot = plotOf<N>(f);
    f.step(2);
    plot.recalcPath();
    const float W = plot.box.size.x, H = plot.box.size.y;
    ASSERT_EQ(plot.plotPath.size(), static_cast<size_t>(std::ceil(1.5f * W)));
    EXPECT_EQ(plot.plotPath[0].x, 0.f);
    EXPECT_EQ(plot.plotPath[3].x, 3 * (2.f / 3.f));
    float lo = H, hi = 0;
    for (auto p : plot.plotPath) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    EXPECT_GT(hi - lo, 0.05f * H) << "a cycle spans the plot";
}
}  // namespace

TEST_F(OSCPlotTest, EveryTypeDrawsItsCycle) {
    checkTypeDraws<ot_classic>(world);
    checkTypeDraws<ot_sine>(world);
    checkTypeDraws<ot_wavetable>(world);
    checkTypeDraws<ot_shnoise>(world);
    checkTypeDraws<ot_FM3>(world);
    checkTypeDraws<ot_FM2>(world);
    checkTypeDraws<ot_window>(world);
    checkTypeDraws<ot_modern>(world);
    checkTypeDraws<ot_string>(world);
    checkTypeDraws<ot_korrel>(world);
    checkTypeDraws<ot_alias>(world);
}

// The grid's dots stand in every column from the left edge to the right one: at the panel's plot
// size a running sum of the column step passes the right edge by a rounding.
TEST_F(OSCPlotTest, GridDotsReachTheRightEdge) {
    PanelFixture f(world.model<ot_classic>());
    auto& plot = plotOf<ot_classic>(f);
    f.step(2);
    const float w = plot.box.size.x, h = plot.box.size.y, r = h * 0.125f;
    const float dx = w / std::ceil(w / r);
    const zazivi::testing::Picture picture = f.drawWidget(plot.backgroundBuffer, 4.f);
    auto inked = [&](float x, float y) {
        return picture.count(rack::math::Rect(x - 0.5f, y - 0.5f, 1.f, 1.f),
                             [](zazivi::testing::Pixel p) { return p.a > 0; }) > 0;
    };
    for (int row : {1, 3, 5, 7}) {
        EXPECT_TRUE(inked(0.f, row * r)) << row;
        EXPECT_TRUE(inked(dx, row * r)) << row;
        EXPECT_TRUE(inked(w, row * r)) << "right edge, row " << row;
        EXPECT_FALSE(inked(w - dx / 2, row * r)) << row;
    }
}

TEST_F(OSCPlotTest, ThreeDPathSitsOnTheFrameOfTheMorphPosition) {
    PanelFixture f(world.model<ot_wavetable>());
    auto& m = f.as<vco::VCO<ot_wavetable>>();
    auto& plot = plotOf<ot_wavetable>(f);
    f.step(2);
    ASSERT_TRUE(m.draw3D.load());
    const int n = m.oscStorageDisplay->wavetable.n_tables;
    ASSERT_GT(n, 1);
    Parameter& morph = m.oscStorageDisplay->param[0];
    for (auto& row : m.modAssist.displayAmounts)
        for (auto& amount : row) amount = 0.f;
    struct Case {
        float morph;
        bool extended;
        float t;
    } cases[] = {{0.f, false, 0.f}, {1.f, false, 1.f}, {1.f, true, 1.f}};
    for (const Case& c : cases) {
        morph.value.f = c.morph;
        morph.extend_range = c.extended;
        EXPECT_FLOAT_EQ(plot.framePosition(), c.t) << c.morph << " " << c.extended;
    }
    morph.value.f = 0.5f;
    morph.extend_range = false;
    const float t = plot.framePosition();
    EXPECT_FLOAT_EQ(t, std::min(static_cast<float>(n) * 0.5f, n - 1.f) / (n - 1));

    morph.value.f = 0.f;
    plot.recalcPath();
    const int Wi = static_cast<int>(plot.box.size.x);
    ASSERT_EQ(plot.plotPath.size(), static_cast<size_t>(Wi - 4));
    EXPECT_EQ(plot.plotPath[0].x, 0.f) << "frame 0 sits at the front left";

    // A table of no frames crosses the bounds: p = 0 is lowered to n - 1 = -1, whatever Morph reads.
    const int saved = m.oscStorageDisplay->wavetable.n_tables;
    m.oscStorageDisplay->wavetable.n_tables = 0;
    for (bool extended : {false, true}) {
        morph.extend_range = extended;
        for (float v : {0.f, 0.5f, 1.f}) {
            morph.value.f = v;
            EXPECT_EQ(plot.framePosition(), -1.f) << v << " " << extended;
        }
    }
    m.oscStorageDisplay->wavetable.n_tables = saved;
}

// The 3D view of a type without a wavetable: its display copy's table was never loaded, so the
// curve stands at t = -1, X0 = -0.4 W, Y0 = 1.365 H: below the box.
TEST_F(OSCPlotTest, ThreeDPathOfATableOfNoFramesStandsBelowTheBox) {
    PanelFixture f(world.model<ot_classic>());
    auto& m = f.as<vco::VCO<ot_classic>>();
    auto& plot = plotOf<ot_classic>(f);
    f.step(2);
    ASSERT_EQ(m.oscStorageDisplay->wavetable.n_tables, 0);
    m.draw3D = true;
    EXPECT_EQ(plot.framePosition(), -1.f);
    plot.recalcPath();
    const float W = plot.box.size.x, H = plot.box.size.y;
    ASSERT_EQ(plot.plotPath.size(), static_cast<size_t>(static_cast<int>(W) - 4));
    EXPECT_FLOAT_EQ(plot.plotPath[0].x, -0.4f * W);
    for (auto p : plot.plotPath) ASSERT_GT(p.y, H);
}

// Morph places the 3D curve with channel 0's modulation whatever channel the plot displays, and a
// change of it there rebuilds the curve.
TEST_F(OSCPlotTest, ThreeDPositionReadsMorphOnChannelZero) {
    PanelFixture f(world.model<ot_wavetable>());
    auto& m = f.as<vco::VCO<ot_wavetable>>();
    auto& plot = plotOf<ot_wavetable>(f);
    f.step(2);
    ASSERT_GT(m.oscStorageDisplay->wavetable.n_tables, 1);
    Parameter& morph = m.oscStorageDisplay->param[0];
    ASSERT_EQ(morph.min_value.f, 0.f);
    ASSERT_EQ(morph.max_value.f, 1.f);
    for (auto& row : m.modAssist.displayAmounts)
        for (auto& amount : row) amount = 0.f;
    morph.value.f = 0.3f;
    morph.extend_range = true;  // p = (n - 1) m: t is m
    m.modAssist.displayAmounts[1][0] = 0.2f;
    m.displayFollowsModulation = true;
    EXPECT_FLOAT_EQ(plot.framePosition(), 0.5f);
    m.displayFollowsModulation = false;
    EXPECT_FLOAT_EQ(plot.framePosition(), 0.3f);

    m.displayFollowsModulation = true;
    f.setInput(0, 0.f, 3);
    m.displayPolyChannel = 2;
    m.modAssist.displayAmounts[1][2] = 0.6f;
    f.step();
    EXPECT_FLOAT_EQ(plot.framePosition(), 0.5f) << "the displayed channel's Morph does not move it";
    const uint64_t settled = plot.rebuildCount;
    f.step(2);
    EXPECT_EQ(plot.rebuildCount, settled);
    m.modAssist.displayAmounts[1][0] = 0.4f;
    f.step();
    EXPECT_EQ(plot.rebuildCount, settled + 1) << "channel 0's Morph moved";
    EXPECT_FLOAT_EQ(plot.framePosition(), 0.7f);
}

TEST_F(OSCPlotTest, RebuildsOnlyOnChangeAndFollowsTheDisplayChannel) {
    PanelFixture f(world.model<ot_classic>());
    auto& m = f.as<vco::VCO<ot_classic>>();
    for (auto& row : m.modAssist.displayAmounts)
        for (auto& amount : row) amount = 0.f;
    vco::ui::OSCPlotWidget<ot_classic> fresh;
    fresh.box = f.find<vco::ui::OSCPlotWidget<ot_classic>>()->box;
    fresh.setup(&m);
    for (int i = 0; i < 3; ++i) fresh.step();
    EXPECT_EQ(fresh.rebuildCount, 2u) << "the first two frames rebuild, the third does not";

    auto& plot = plotOf<ot_classic>(f);
    f.step(3);
    const uint64_t start = plot.rebuildCount - 2;
    f.step(3);
    EXPECT_EQ(plot.rebuildCount - start, 2u) << "nothing changed";

    m.oscStorageDisplay->param[1].value.f = -0.f == m.oscStorageDisplay->param[1].value.f ? 0.25f : -0.f;
    f.step();
    EXPECT_EQ(plot.rebuildCount - start, 3u) << "a value change rebuilds";
    m.oscStorageDisplay->param[2].deactivated = !m.oscStorageDisplay->param[2].deactivated;
    f.step();
    EXPECT_EQ(plot.rebuildCount - start, 4u) << "a flag change rebuilds";

    // The plot follows channel 2 of a three-channel pitch input, modulated apart from channel 0:
    // the change check reads the same channel as the display oscillator, so it settles.
    m.displayFollowsModulation = true;
    f.setInput(0, 0.f, 3);
    m.displayPolyChannel = 2;
    m.modAssist.displayAmounts[2][0] = 0.1f;
    m.modAssist.displayAmounts[2][2] = 0.3f;
    f.step();
    const uint64_t settled = plot.rebuildCount;
    f.step(3);
    EXPECT_EQ(plot.rebuildCount, settled) << "no rebuild per frame while nothing changes";
    const Parameter& p = m.oscStorageDisplay->param[1];
    EXPECT_EQ(plot.displayParams[p.id].f, std::fma(0.3f, p.max_value.f - p.min_value.f, p.value.f));
}

TEST_F(OSCPlotTest, ThreeDZoneTogglesOnRelease) {
    PanelFixture f(world.model<ot_classic>());
    auto& m = f.as<vco::VCO<ot_classic>>();
    auto& plot = plotOf<ot_classic>(f);
    f.step(2);
    ASSERT_FALSE(m.draw3D.load());
    const rack::math::Vec corner = f.boxOf(&plot).pos.plus(rack::math::Vec(4, 4));
    f.press(corner);
    EXPECT_FALSE(m.draw3D.load()) << "a press does nothing";
    f.release(corner);
    EXPECT_TRUE(m.draw3D.load());
    EXPECT_EQ(plot.plotPath.size(), static_cast<size_t>(static_cast<int>(plot.box.size.x) - 4));
    f.click(corner);
    EXPECT_FALSE(m.draw3D.load());
}

TEST_F(OSCPlotTest, AliasEditOpensTheHarmonicEditorAndCloseBringsThePlotBack) {
    PanelFixture f(world.model<ot_alias>());
    auto& m = f.as<vco::VCO<ot_alias>>();
    auto& plot = plotOf<ot_alias>(f);
    const rack::math::Rect box = f.boxOf(&plot);
    const rack::math::Vec edit = box.pos.plus(rack::math::Vec(box.size.x - 5, 4));
    f.step(2);
    EXPECT_FALSE(plot.editButtonShown);
    f.click(edit);
    EXPECT_EQ(f.find<vco::alias_ed::HarmEd>(), nullptr) << "no EDIT box without the additive wave";

    m.oscStorageDisplay->param[0].value.i = 17;
    f.step();
    EXPECT_TRUE(plot.editButtonShown);
    f.press(edit);
    f.release(box.pos.plus(rack::math::Vec(40, 40)));
    EXPECT_EQ(f.find<vco::alias_ed::HarmEd>(), nullptr) << "a release elsewhere does not open";
    f.release(edit);
    auto* editor = f.find<vco::alias_ed::HarmEd>();
    ASSERT_NE(editor, nullptr) << "a later release inside opens without a new press";
    EXPECT_FALSE(plot.isVisible());
    EXPECT_EQ(editor->box.pos, plot.box.pos);
    EXPECT_EQ(editor->box.size, plot.box.size);

    f.release(edit);
    EXPECT_FALSE(plot.isVisible()) << "CLOSE acts only after a press in it";
    const uint64_t before = plot.rebuildCount;
    f.click(edit);
    EXPECT_TRUE(plot.isVisible());
    f.step();
    EXPECT_EQ(f.find<vco::alias_ed::HarmEd>(), nullptr) << "the editor goes at the next frame";
    EXPECT_GT(plot.rebuildCount, before);
}

TEST_F(OSCPlotTest, PlotWithoutAModuleIgnoresStepsAndClicks) {
    vco::ui::VCOWidget<ot_wavetable> panel(nullptr);
    auto* plot = panel.getFirstDescendantOfType<vco::ui::OSCPlotWidget<ot_wavetable>>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->storage, nullptr);
    EXPECT_EQ(plot->displayOscStorage, nullptr);
    plot->step();
    EXPECT_EQ(plot->rebuildCount, 0u);
    EXPECT_EQ(plot->box.pos.y, 14.35f * widgets::pixelsPerMillimetre);
    EXPECT_EQ(plot->strideFor(256, 16), 16);
    EXPECT_EQ(plot->strideFor(17, 16), 2);
    EXPECT_EQ(plot->strideFor(16, 16), 1);
    EXPECT_EQ(plot->framesDrawn(17, 2), (std::vector<int>{16, 14, 12, 10, 8, 6, 4, 2, 0}));
    EXPECT_EQ(plot->framesDrawn(256, 16).size(), 17u);
    EXPECT_EQ(plot->framesDrawn(1, 1), (std::vector<int>{0}));
}
