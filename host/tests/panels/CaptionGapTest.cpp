// The panels whose captions stood crowded: at zoom 3, no text touches another text nor a control (a
// knob, a jack, a switch) it does not stand inside. The narrowest gaps are printed, in panel pixels,
// so that a font or layout change can be read off in numbers as well as passed or failed.
#include "PanelCatalog.hpp"

#include "PanelPicture.hpp"

#include <rack/app/ParamWidget.hpp>
#include <rack/app/PortWidget.hpp>
#include <rack/engine/ParamQuantity.hpp>
#include <rack/engine/Port.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zazivi::panels {
namespace {

constexpr float kZoom = 3.f;
// Text taller than this (panel pixels) is a big numeral or watermark behind the controls, not a label.
constexpr float kLabelHeight = 20.f;

struct Box {
    std::string name;
    float x0, y0, x1, y1;  // panel pixels
    bool jack = false;
};

// How far apart two boxes are: along the axis that separates them; zero or less when they touch.
float gapBetween(const Box& a, const Box& b) {
    const float across = std::max(b.x0 - a.x1, a.x0 - b.x1);
    const float down = std::max(b.y0 - a.y1, a.y0 - b.y1);
    return std::max(across, down);
}

std::string quoted(const Box& text) {
    return "\"" + text.name + "\"";
}

// The same text drawn twice at nearly one place is one label drawn with a shadow or an outline.
bool sameLabel(const Box& a, const Box& b) {
    return a.name == b.name && std::abs(a.x0 - b.x0) <= 2.f && std::abs(a.y0 - b.y0) <= 2.f;
}

bool inside(const Box& text, const Box& control) {
    const float cx = (text.x0 + text.x1) / 2, cy = (text.y0 + text.y1) / 2;
    return cx >= control.x0 && cx <= control.x1 && cy >= control.y0 && cy <= control.y1;
}

std::string controlName(rack::widget::Widget* w) {
    if (auto* param = dynamic_cast<rack::app::ParamWidget*>(w)) {
        rack::engine::ParamQuantity* q = param->getParamQuantity();
        return "parameter " + std::to_string(param->paramId) + (q ? " \"" + q->getLabel() + "\"" : "");
    }
    auto* port = dynamic_cast<rack::app::PortWidget*>(w);
    return std::string(port->type == rack::engine::Port::INPUT ? "input " : "output ") +
           std::to_string(port->portId);
}

std::vector<Box> controlBoxes(rack::widget::Widget* panel) {
    std::vector<Box> boxes;
    std::function<void(rack::widget::Widget*)> visit = [&](rack::widget::Widget* w) {
        for (rack::widget::Widget* child : w->children) {
            if (!child->isVisible()) continue;
            const bool jack = dynamic_cast<rack::app::PortWidget*>(child);
            if (jack || dynamic_cast<rack::app::ParamWidget*>(child)) {
                const rack::math::Vec pos = child->getRelativeOffset(rack::math::Vec(), panel);
                boxes.push_back({controlName(child), pos.x, pos.y, pos.x + child->box.size.x,
                                 pos.y + child->box.size.y, jack});
            }
            visit(child);
        }
    };
    visit(panel);
    return boxes;
}

struct Narrowest {
    float gap = std::numeric_limits<float>::infinity();
    std::string between;
    void see(float g, const std::string& a, const std::string& b) {
        if (g < gap) gap = g, between = a + " and " + b;
    }
};

class CaptionGaps : public ::testing::TestWithParam<const char*> {};

TEST_P(CaptionGaps, NoCaptionTouchesAnotherOrAControl) {
    rack::plugin::Model* model = panelModel(GetParam());
    ASSERT_NE(model, nullptr) << GetParam() << " is not built";
    std::string error;
    auto session = ui::openPanel(model, ui::PanelPictureOptions{}, &error);
    ASSERT_NE(session, nullptr) << error;
    ui::DrawingLog log;
    session->render(kZoom, &log);
    std::vector<Box> texts;
    for (const auto& t : log.texts) {
        const Box b{t.text, t.x0 / kZoom, t.y0 / kZoom, t.x1 / kZoom, t.y1 / kZoom};
        if (b.y1 - b.y0 <= kLabelHeight && b.x1 > b.x0) texts.push_back(b);
    }
    const std::vector<Box> controls = controlBoxes(session->panel());
    Narrowest toText, toJack, toControl;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (!sameLabel(texts[i], texts[j]))
                toText.see(gapBetween(texts[i], texts[j]), quoted(texts[i]), quoted(texts[j]));
        for (const Box& c : controls)
            if (!inside(texts[i], c))
                (c.jack ? toJack : toControl).see(gapBetween(texts[i], c), quoted(texts[i]), c.name);
    }
    std::printf(
        "%s, narrowest gaps in panel px: text to text %.2f (%s); text to jack %.2f (%s); text to "
        "other control %.2f (%s)\n",
        GetParam(), toText.gap, toText.between.c_str(), toJack.gap, toJack.between.c_str(), toControl.gap,
        toControl.between.c_str());
    EXPECT_GT(toText.gap, 0.f) << toText.between << " touch";
    EXPECT_GT(toJack.gap, 0.f) << toJack.between << " touch";
    EXPECT_GT(toControl.gap, 0.f) << toControl.between << " touch";
}

INSTANTIATE_TEST_SUITE_P(Panels, CaptionGaps,
                         ::testing::Values("BrevoQZRack/BrevoQZModMatrix", "BrevoQZRack/BrevoQZQuadLFO",
                                           "BrevoQZRack/BrevoQZQuadAD",
                                           "BrevoQZRack/BrevoQZUnisonHelperCVExpander",
                                           "BrevoQZRack/BrevoQZEGxVCA", "BrevoQZRack/BrevoQZMixerSlider",
                                           "BrevoQZRack/BrevoQZOSCString", "BrevoQZRack/BrevoQZLFO"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(name.find("/BrevoQZ") + 8);
                         });

}  // namespace
}  // namespace zazivi::panels
