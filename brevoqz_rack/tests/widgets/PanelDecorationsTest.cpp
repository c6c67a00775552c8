// Panel faces, labels, group captions, output backdrops and jacks, drawn in the three skins.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"
#include "framework/QZStyle.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::GalleryPanel;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace st = vlk::brevoqz_rack::style;

namespace {

class PanelDecorationsTest : public ::testing::Test {
  protected:
    ~PanelDecorationsTest() override { st::defaultGlobalStyle = QZStyle::MID; }
    void skin(QZStyle::Style s) {
        st::defaultGlobalStyle = s;
        QZStyle::notifyStyleListeners();
    }
    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
};

std::string facePath(const std::string& skin) {
    return rack::asset::plugin(pluginInstance, "res/qz/" + skin + "/panels/vco/BlankVCO.svg");
}

bool near(Pixel p, int r, int g, int b) {
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

}  // namespace

TEST_F(PanelDecorationsTest, TheFaceFollowsTheSkinInOneSvgChildWithOneTitle) {
    PanelFixture f(qztest::galleryModel());
    auto& panel = f.panelAs<GalleryPanel>();
    Background* bg = panel.background;
    rack::app::SvgPanel* face = bg->panelSvgWidget;
    ASSERT_NE(face, nullptr);
    std::vector<Pixel> corners;
    for (auto s : {QZStyle::DARK, QZStyle::MID, QZStyle::LIGHT}) {
        skin(s);
        EXPECT_EQ(bg->panelSvgWidget, face);
        EXPECT_EQ(face->svg, rack::window::Svg::load(facePath(s == QZStyle::DARK  ? "dark"
                                                              : s == QZStyle::MID ? "mid"
                                                                                  : "light")));
        corners.push_back(f.draw().atPanel(rack::math::Vec(20, 200)));
    }
    EXPECT_NE(corners[0], corners[1]);
    EXPECT_NE(corners[1], corners[2]);
    EXPECT_GT(corners[2].brightness(), corners[0].brightness());
    EXPECT_EQ(zazivi::testing::descendantsOfType<Label>(*bg).size(), 1u);
    EXPECT_EQ(bg->placeholder, nullptr);
}

TEST_F(PanelDecorationsTest, AMissingFaceShowsOnePlaceholderUntilArtLoads) {
    PanelFixture f(qztest::missingFaceModel());
    Background* bg = f.panelAs<GalleryPanel>().background;
    ASSERT_NE(bg->placeholder, nullptr);
    EXPECT_EQ(bg->panelSvgWidget, nullptr);
    auto picture = f.draw();
    EXPECT_TRUE(near(picture.atPanel(rack::math::Vec(90, 200)), 80, 80, 96));
    EXPECT_GT(picture.count(rack::math::Rect(0, 100, 1, 100), [](Pixel p) { return p.r > 150 && p.g < 90; }),
              50);
    // "Missing Panel" in orange near the bottom edge.
    EXPECT_GT(picture.count(rack::math::Rect(0, GalleryPanel::height - 22, GalleryPanel::width, 20),
                            [](Pixel p) { return p.r > 200 && p.g > 100 && p.g < 190 && p.b < 60; }),
              20);
    skin(QZStyle::DARK);
    skin(QZStyle::LIGHT);
    EXPECT_EQ(zazivi::testing::descendantsOfType<BufferedDrawFunctionWidget>(*bg).size(),
              2u);  // placeholder, title

    // The face appears when the folder has it: the placeholder goes.
    bg->panelGroup = "vco";
    bg->panelName = "BlankVCO";
    bg->onStyleChanged();
    EXPECT_EQ(bg->placeholder, nullptr);
    EXPECT_NE(bg->panelSvgWidget, nullptr);
    EXPECT_EQ(bg->children.back(), bg->titleLabel);
}

TEST_F(PanelDecorationsTest, LabelsSitOnTheirBaselineAndFollowTheirTextFunction) {
    PanelFixture f(qztest::galleryModel());
    Label* label = f.panelAs<GalleryPanel>().clockLabel;
    EXPECT_FLOAT_EQ(label->box.size.y, 18.763779f);
    EXPECT_EQ(label->lastDynamicText, "CLOCK");
    label->dirty = false;
    f.step();
    EXPECT_FALSE(label->dirty);  // the same text again: not marked
    f.module().params[0].setValue(1.f);
    f.step();
    EXPECT_TRUE(label->dirty);
    EXPECT_EQ(label->lastDynamicText, "BPM");
    // Text is drawn above the baseline (box bottom - 4 px), not below it.
    auto picture = f.drawWidget(label, 2.f);
    auto lit = [](Pixel p) { return p.a > 0; };
    EXPECT_GT(picture.count(rack::math::Rect(0, 0, label->box.size.x, label->box.size.y - 4), lit), 10);
}

TEST_F(PanelDecorationsTest, ALabelWithAFixedResultIsMarkedOnceOnly) {
    Label* label = Label::createWithBaselineBox(rack::math::Vec(), rack::math::Vec(40, 10), "X");
    qztest::TestQZModule m(false);
    label->module = &m;
    label->dynamicText = [](vlk::brevoqz_rack::modules::QZModule*) { return std::string("SAME"); };
    label->hasDynamicText = true;
    int marks = 0;
    for (int i = 0; i < 5; ++i) {
        label->dirty = false;
        label->step();
        marks += label->dirty ? 1 : 0;
    }
    EXPECT_EQ(marks, 1);
    delete label;
}

TEST_F(PanelDecorationsTest, GroupCaptionGeometryAndBrackets) {
    GroupLabel* g = GroupLabel::createAboveCenterWithColSpan("G", rack::math::Vec(20, 45), 2, 14);
    EXPECT_FLOAT_EQ(g->box.pos.x, 13 * 2.952756f);
    EXPECT_FLOAT_EQ(g->box.pos.y, 37 * 2.952756f - 5.167323f);
    EXPECT_FLOAT_EQ(g->box.size.x, 28 * 2.952756f);
    EXPECT_FLOAT_EQ(g->box.size.y, 13.287401f);
    delete g;

    PanelFixture f(qztest::galleryModel());
    GroupLabel* group = f.panelAs<GalleryPanel>().group;
    group->shortLeft = true;
    auto picture = f.drawWidget(group, 4.f);
    const float h = group->box.size.y;
    auto line = [](Pixel p) { return p.a > 100; };
    // The left leg stops 2.5 mm above the bottom; the right leg reaches it.
    EXPECT_EQ(picture.count(rack::math::Rect(3.3f, h - 6.f, 1.2f, 5.f), line), 0);
    EXPECT_GT(picture.count(rack::math::Rect(group->box.size.x - 4.4f, h - 6.f, 1.2f, 5.f), line), 0);
}

TEST_F(PanelDecorationsTest, OutputBackdropIsBuiltOnceAndShadedTopToBottom) {
    PanelFixture f(qztest::galleryModel());
    OutputDecoration* d = f.panelAs<GalleryPanel>().outputBackdrop;
    d->setup();
    EXPECT_EQ(d->children.size(), 1u);
    skin(QZStyle::MID);
    auto picture = f.drawWidget(d);
    EXPECT_TRUE(near(picture.atPanel(rack::math::Vec(30, 1)), 39, 39, 41));
    EXPECT_TRUE(near(picture.atPanel(rack::math::Vec(30, 59)), 30, 30, 32));
}

TEST_F(PanelDecorationsTest, JacksAreCentredOnTheirArt) {
    PanelFixture f(qztest::galleryModel());
    Port* in = f.panelAs<GalleryPanel>().input;
    EXPECT_EQ(in->box, rack::math::Rect(40 - 12, 330 - 12, 24, 24));
    EXPECT_EQ(in->type, rack::engine::Port::INPUT);
    Port* out = f.panelAs<GalleryPanel>().output;
    EXPECT_EQ(out->type, rack::engine::Port::OUTPUT);
    EXPECT_EQ(out->mixerOutputMenu, false);
    EXPECT_EQ(out->stereoCompanionId, -1);
    skin(QZStyle::LIGHT);
    EXPECT_EQ(in->sw->svg, rack::window::Svg::load(
                               rack::asset::plugin(pluginInstance, "res/qz/light/components/port.svg")));
}

TEST_F(PanelDecorationsTest, TheGalleryRendersInTheThreeSkins) {
    PanelFixture f(qztest::galleryModel());
    f.module().params[0].setValue(0.7f);
    const char* out = std::getenv("BREVOQZ_GALLERY_PNG");  // a folder to keep the pictures in
    for (auto s : {QZStyle::DARK, QZStyle::MID, QZStyle::LIGHT}) {
        skin(s);
        f.step();
        auto picture = f.draw(2.f);
        // Face, knob and jack art all drew: the panel is opaque and not one flat colour.
        EXPECT_EQ(picture.count(rack::math::Rect(0, 0, GalleryPanel::width, GalleryPanel::height - 1),
                                [](Pixel p) { return p.a < 255; }),
                  0);
        EXPECT_NE(picture.atPanel(rack::math::Vec(GalleryPanel::knobX, GalleryPanel::knobY)),
                  picture.atPanel(rack::math::Vec(20, 200)));
        if (out) picture.writePng(std::string(out) + "/gallery-" + QZStyle::styleName(s) + ".png");
    }
}
