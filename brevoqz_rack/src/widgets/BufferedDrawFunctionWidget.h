#pragma once
// The drawing widgets of the panels: they paint their function on every pass they draw in, never
// through the framebuffer (which stays so that dirty marking reaches them), and the layer variant
// paints only in its own layer pass.
#include "rackhelpers/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::widgets {

struct BufferedDrawFunctionWidget : rackhelpers::ui::BufferedDrawFunctionWidget {
    using rackhelpers::ui::BufferedDrawFunctionWidget::BufferedDrawFunctionWidget;
    void draw(const DrawArgs& args) override { rack::widget::Widget::draw(args); }
};

struct BufferedDrawFunctionWidgetOnLayer : BufferedDrawFunctionWidget {
    int32_t layer;
    BufferedDrawFunctionWidgetOnLayer(rack::math::Vec pos, rack::math::Vec size, DrawFunction f, int layer)
        : BufferedDrawFunctionWidget(pos, size, std::move(f)), layer(layer) {}
    void draw(const DrawArgs&) override {}
    void drawLayer(const DrawArgs& args, int requested) override {
        if (requested == layer) BufferedDrawFunctionWidget::draw(args);
    }
};

/** A control that keeps a pointer to its drawing widget (marked dirty on style changes). */
struct HasBDW {
    virtual ~HasBDW() = default;
    BufferedDrawFunctionWidget* bdw = nullptr;
};

}  // namespace vlk::brevoqz_rack::widgets
