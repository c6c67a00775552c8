// Every model's panel at zoom 1 and 2: no two texts on one line closer than half their height, no
// text and no control leaves the panel, every fader's handle moves with its value, the panel's art
// shows and is not drawn larger than its pixels, and every text is drawn in the font its panel
// names. What a panel's own layout places otherwise is waived by name, model by model, and a waiver
// no panel needs any more is reported.
#include "PanelCatalog.hpp"

#include "PanelPicture.hpp"
#include "SvgLabels.hpp"
#include "window/FontAliases.hpp"

#include <rack/app/ParamWidget.hpp>
#include <rack/app/PortWidget.hpp>
#include <rack/app/SvgSlider.hpp>
#include <rack/engine/ParamQuantity.hpp>
#include <rack/engine/Port.hpp>
#include <rack/plugin/Plugin.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <vector>

namespace zazivi::panels {
namespace {

// Two texts side by side must stay apart by this share of the taller one's ink height, or they read
// as one caption: "LO CUTFREQ", "COLGAIN". The word space of the panels' caption faces is at most
// about half the ink height of their capitals (Quicksand Bold 0.28 em against 0.70 em, DejaVu Sans
// Bold 0.35 em against 0.73 em): closer than that, the gap between two captions is narrower than the
// space between the words inside one. Lines stacked above each other may touch.
constexpr float kMinimumGapPerHeight = 0.5f;
// A text may reach this far past the panel's edge (panel pixels): ink edges are soft.
constexpr float kEdgeTolerance = 0.5f;
// Controls and texts keep this far from the panel's left and right edges (panel pixels, 1.5 mm):
// closer, they run into the neighbouring panel or the frame drawn along the edge.
constexpr float kSideMargin = 4.43f;
// Text taller than this (panel pixels) is a big numeral or watermark drawn behind the controls on
// purpose, not a label.
constexpr float kLabelHeight = 20.f;
// A panel whose picture is transparent over more than this share shows no art.
constexpr double kMostlyTransparent = 0.25;
// Art that fills at least this share of the panel is the panel's art (not a knob or a jack).
constexpr double kPanelArtShare = 0.5;

struct TextBox {
    std::string text;
    float x0, y0, x1, y1;  // panel pixels
};

// The texts drawn (their ink, from the fonts' metrics) and the labels of the panel's SVG art.
std::vector<TextBox> textBoxes(const ui::DrawingLog& log, float zoom, rack::widget::Widget* panel) {
    std::vector<TextBox> boxes;
    for (const auto& t : log.texts)
        boxes.push_back({t.text, t.x0 / zoom, t.y0 / zoom, t.x1 / zoom, t.y1 / zoom});
    for (const SvgLabel& l : svgLabels(panel)) boxes.push_back({l.text, l.x0, l.y0, l.x1, l.y1});
    return boxes;
}

// Past the panel's top or bottom, or within the side margin of its left or right edge.
bool offPanel(float x0, float y0, float x1, float y1, rack::math::Vec size) {
    return x0 < kSideMargin || x1 > size.x - kSideMargin || y0 < -kEdgeTolerance ||
           y1 > size.y + kEdgeTolerance;
}

std::string describe(const TextBox& b) {
    std::ostringstream out;
    out << "\"" << b.text << "\" at (" << std::lround(b.x0) << ", " << std::lround(b.y0) << ")-("
        << std::lround(b.x1) << ", " << std::lround(b.y1) << ")";
    return out.str();
}

// The same text drawn twice at nearly one place is one label drawn with a shadow or an outline.
bool sameLabel(const TextBox& a, const TextBox& b) {
    return a.text == b.text && std::abs(a.x0 - b.x0) <= 2.f && std::abs(a.y0 - b.y0) <= 2.f;
}

// Controls or texts a panel's own design puts near its edge, by parameter label, port name or text,
// with the reason.
struct EdgeWaiver {
    const char* model;
    const char* name;
    const char* reason;
};
const std::vector<EdgeWaiver> kEdgeWaivers = {
    {"BrevoQZRack/BrevoQZQuadAD", "Link 4 EOC to 1 Attack",
     "each link switch stands after its trigger jack; the fourth, which links back to the first, has "
     "only the 2.5 mm the 12 HP grid leaves after the last jack"},
    {"Copperlad/Aubrel", "Variation CV amount",
     "the trimpot ends the Variation row, after its knob and CV jack, at the panel's right edge"},
    {"Copperlad/Quillow", "Reverse",
     "the Reverse button and its gate jack stand in the right column beside Trigger, at the edge"},
    {"Copperlad/Quillow", "Reverse gate",
     "the Reverse button and its gate jack stand in the right column beside Trigger, at the edge"},
    {"Copperlad/Quillow", "Main",
     "the main output stands in the right column under the Reverse gate, at the edge"},
};

// Pairs of texts a panel's own design sets closer than the gap on one line, with the reason.
struct OverlapWaiver {
    const char* model;
    const char* first;
    const char* second;
    const char* reason;
};
const std::vector<OverlapWaiver> kOverlapWaivers = {};

// The waivers some panel needed, so that one no panel needs any more is found and goes.
std::set<const void*>& usedWaivers() {
    static std::set<const void*> used;
    return used;
}

// The waivers a check consults: the panels' own, or a test's.
struct Waivers {
    const std::vector<EdgeWaiver>* edges = &kEdgeWaivers;
    const std::vector<OverlapWaiver>* overlaps = &kOverlapWaivers;
};

bool edgeWaived(const std::string& model, const std::string& name, const Waivers& waivers) {
    for (const auto& w : *waivers.edges)
        if (model == w.model && name == w.name) return usedWaivers().insert(&w), true;
    return false;
}

bool overlapWaived(const std::string& model, const TextBox& a, const TextBox& b, const Waivers& waivers) {
    for (const auto& w : *waivers.overlaps)
        if (model == w.model &&
            ((a.text == w.first && b.text == w.second) || (a.text == w.second && b.text == w.first)))
            return usedWaivers().insert(&w), true;
    return false;
}

void checkTexts(const std::string& model, const std::vector<TextBox>& boxes, rack::math::Vec size,
                std::vector<std::string>& findings, const Waivers& waivers = {}) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TextBox& a = boxes[i];
        if (offPanel(a.x0, a.y0, a.x1, a.y1, size) && !edgeWaived(model, a.text, waivers))
            findings.push_back(describe(a) + " leaves the panel or crowds its edge");
        if (a.y1 - a.y0 > kLabelHeight) continue;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const TextBox& b = boxes[j];
            if (b.y1 - b.y0 > kLabelHeight || sameLabel(a, b)) continue;
            const float across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const float down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            const float gap = kMinimumGapPerHeight * std::max(a.y1 - a.y0, b.y1 - b.y0);
            // A waiver counts as needed only for a pair that is too close.
            if (across > -gap && down > 0.f && !overlapWaived(model, a, b, waivers))
                findings.push_back(describe(a) + " runs into " + describe(b));
        }
    }
}

// A control's name: its parameter's label or its port's name.
std::string nameOf(rack::widget::Widget* w) {
    if (auto* param = dynamic_cast<rack::app::ParamWidget*>(w)) {
        rack::engine::ParamQuantity* q = param->getParamQuantity();
        return q ? q->getLabel() : std::string();
    }
    if (auto* port = dynamic_cast<rack::app::PortWidget*>(w)) {
        rack::engine::PortInfo* info = port->getPortInfo();
        return info ? info->name : std::string();
    }
    return {};
}

std::string describe(rack::widget::Widget* w, rack::math::Rect r) {
    std::ostringstream out;
    if (auto* param = dynamic_cast<rack::app::ParamWidget*>(w)) {
        rack::engine::ParamQuantity* q = param->getParamQuantity();
        out << "parameter " << param->paramId;
        if (q) out << " \"" << q->getLabel() << "\"";
    } else if (auto* port = dynamic_cast<rack::app::PortWidget*>(w)) {
        out << (port->type == rack::engine::Port::INPUT ? "input " : "output ") << port->portId;
        const std::string name = nameOf(w);
        if (!name.empty()) out << " \"" << name << "\"";
    }
    out << " at (" << std::lround(r.pos.x) << ", " << std::lround(r.pos.y) << ")-("
        << std::lround(r.getRight()) << ", " << std::lround(r.getBottom()) << ")";
    return out.str();
}

// The controls a user reaches (parameters and jacks) stay on the panel, and a fader's handle has
// room to move along its track.
void checkControls(const std::string& model, rack::widget::Widget* panel, rack::widget::Widget* w,
                   std::vector<std::string>& findings) {
    for (rack::widget::Widget* child : w->children) {
        if (!child->isVisible()) continue;
        const bool control =
            dynamic_cast<rack::app::ParamWidget*>(child) || dynamic_cast<rack::app::PortWidget*>(child);
        if (control) {
            const rack::math::Rect r(child->getRelativeOffset(rack::math::Vec(), panel), child->box.size);
            if (offPanel(r.pos.x, r.pos.y, r.getRight(), r.getBottom(), panel->box.size) &&
                !edgeWaived(model, nameOf(child), Waivers{}))
                findings.push_back(describe(child, r) + " leaves the panel or crowds its edge");
            auto* fader = dynamic_cast<rack::app::SvgSlider*>(child);
            if (fader && fader->getParamQuantity() && fader->minHandlePos.equals(fader->maxHandlePos))
                findings.push_back(describe(child, r) + ": the fader's handle stays put whatever its value");
        }
        checkControls(model, panel, child, findings);
    }
}

void checkArt(const ui::Canvas& canvas, const ui::DrawingLog& log, std::vector<std::string>& findings) {
    long transparent = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y).a < 128) ++transparent;
    const double area = double(canvas.width()) * canvas.height();
    if (transparent > kMostlyTransparent * area) findings.push_back("the panel's art does not show");
    for (const auto& image : log.images) {
        const double drawn =
            double(image.width) * image.height * image.devicePixelsPerPixel * image.devicePixelsPerPixel;
        if (drawn >= kPanelArtShare * area && image.devicePixelsPerPixel > 1.05f) {
            std::ostringstream out;
            out << "the panel's art (" << image.width << " x " << image.height << " pixels) is drawn at "
                << image.devicePixelsPerPixel << " device pixels per pixel";
            findings.push_back(out.str());
        }
    }
}

std::vector<std::string> checkPanel(rack::plugin::Model* model, float zoom) {
    std::vector<std::string> findings;
    std::string error;
    auto session = ui::openPanel(model, ui::PanelPictureOptions{}, &error);
    if (!session) {
        if (error.find("has no panel") != std::string::npos) return {};
        return {"cannot open the panel: " + error};
    }
    ui::DrawingLog log;
    auto canvas = session->render(zoom, &log);
    const std::string name = model->plugin->slug + "/" + model->slug;
    checkTexts(name, textBoxes(log, zoom, session->panel()), session->panel()->box.size, findings);
    if (zoom == 1.f) checkControls(name, session->panel(), session->panel(), findings);
    checkArt(*canvas, log, findings);
    return findings;
}

// Captions of 6 px ink height must keep 3 px apart on one line; stacked lines may touch.
TEST(PanelCheck, SeesCaptionsCloserThanHalfTheirHeight) {
    struct Case {
        TextBox second;
        bool runsIn;
    };
    const TextBox first{"COL", 100.f, 50.f, 118.f, 56.f};
    const Case cases[] = {
        {{"GAIN", 118.f, 50.f, 140.f, 56.f}, true},   // touching: "COLGAIN"
        {{"GAIN", 120.9f, 50.f, 142.f, 56.f}, true},  // under a word space
        {{"GAIN", 121.1f, 50.f, 143.f, 56.f}, false},
        {{"GAIN", 121.5f, 50.f, 143.f, 58.f}, true},  // the taller one sets the gap: 4 px
        {{"GAIN", 100.f, 56.f, 122.f, 62.f}, false},  // the line below, touching
    };
    for (const Case& c : cases) {
        std::vector<std::string> findings;
        checkTexts("Test/Model", {first, c.second}, rack::math::Vec(300.f, 380.f), findings);
        EXPECT_EQ(!findings.empty(), c.runsIn) << describe(c.second);
    }
}

// A waiver lets its own model's pair through and no other: the same captions on another panel, or
// another caption beside one of them, are still found. It counts as needed only where its pair is
// too close, so one that a panel no longer needs is reported.
TEST(PanelCheck, WaivesOnlyTheNamedPairOfTheNamedPanel) {
    static const std::vector<EdgeWaiver> edges = {{"Test/Narrow", "FEEDBACK", "test"}};
    static const std::vector<OverlapWaiver> overlaps = {{"Test/Narrow", "COL", "GAIN", "test"}};
    const Waivers waivers{&edges, &overlaps};
    const TextBox col{"COL", 133.f, 182.f, 151.f, 188.f}, gain{"GAIN", 151.f, 182.f, 173.f, 188.f},
        gate{"GATE", 151.f, 182.f, 173.f, 188.f}, gainApart{"GAIN", 160.f, 182.f, 175.f, 188.f};
    const rack::math::Vec size(180.f, 380.f);
    usedWaivers().clear();
    std::vector<std::string> findings;
    checkTexts("Test/Narrow", {col, gainApart}, size, findings, waivers);
    EXPECT_TRUE(findings.empty());
    EXPECT_FALSE(usedWaivers().count(&overlaps[0])) << "a pair far enough apart needs no waiver";
    checkTexts("Test/Narrow", {col, gain}, size, findings, waivers);
    EXPECT_TRUE(findings.empty());
    EXPECT_TRUE(usedWaivers().count(&overlaps[0]));
    checkTexts("Test/Wide", {col, gain}, size, findings, waivers);
    EXPECT_EQ(findings.size(), 1u);
    checkTexts("Test/Narrow", {col, gate}, size, findings, waivers);
    EXPECT_EQ(findings.size(), 2u);
    const TextBox feedback{"FEEDBACK", 128.f, 170.f, 177.f, 176.f};
    checkTexts("Test/Narrow", {feedback}, size, findings, waivers);
    EXPECT_EQ(findings.size(), 2u);
    EXPECT_TRUE(usedWaivers().count(&edges[0]));
    checkTexts("Test/Wide", {feedback}, size, findings, waivers);
    EXPECT_EQ(findings.size(), 3u);
}

TEST(PanelCheck, EveryPanelAtZoomOneAndTwo) {
    const std::vector<rack::plugin::Model*> models = allModels();
    ASSERT_GT(models.size(), 20u) << "the plug-ins are not built";
    usedWaivers().clear();
    std::ostringstream report;
    int failing = 0;
    for (rack::plugin::Model* model : models) {
        for (float zoom : {1.f, 2.f}) {
            const std::vector<std::string> findings = checkPanel(model, zoom);
            if (findings.empty()) continue;
            ++failing;
            report << model->plugin->slug << "/" << model->slug << " at zoom " << zoom << ":\n";
            for (const auto& f : findings) report << "  " << f << "\n";
        }
    }
    EXPECT_EQ(failing, 0) << report.str();
    // Every font a panel asked for is where it asked: no text stands in another face.
    for (const ui::FontStandIn& standIn : ui::fontStandIns())
        ADD_FAILURE() << "a panel is drawn with a stand-in face: " << ui::describe(standIn);
    for (const auto& w : kEdgeWaivers)
        EXPECT_TRUE(usedWaivers().count(&w))
            << w.model << " no longer needs its edge waiver for \"" << w.name << "\"";
    for (const auto& w : kOverlapWaivers)
        EXPECT_TRUE(usedWaivers().count(&w)) << w.model << " no longer needs its waiver for \"" << w.first
                                             << "\" beside \"" << w.second << "\"";
}

}  // namespace
}  // namespace zazivi::panels
