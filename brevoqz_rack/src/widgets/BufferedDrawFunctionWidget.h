#pragma once
// The drawing widgets of the panels: a framebuffer widget whose content is one nanovg drawing
// function, painted by an inner child in the widget's own coordinates. They paint their function on
// every pass they draw in, never through the framebuffer (which stays so that dirty marking reaches
// them), and the layer variant paints only in its own layer pass. The function usually captures its
// owner and reads the owner's fields when it runs, so a changed field shows at the next drawing
// without rebuilding anything.
#include <functional>

#include <rack.hpp>

namespace vlk::brevoqz_rack::widgets {

struct BufferedDrawFunctionWidget : rack::widget::FramebufferWidget {
    using DrawFunction = std::function<void(NVGcontext*)>;

    /** Paints the function; takes no mouse events. */
    struct InternalBDW : rack::widget::TransparentWidget {
        DrawFunction drawFunction;
        InternalBDW(rack::math::Rect box, DrawFunction f) : drawFunction(std::move(f)) { this->box = box; }
        void draw(const DrawArgs& args) override {
            if (drawFunction) drawFunction(args.vg);
        }
    };

    DrawFunction drawFunction;
    InternalBDW* innerWidget = nullptr;

    BufferedDrawFunctionWidget(rack::math::Vec pos, rack::math::Vec size, DrawFunction f) : drawFunction(f) {
        box.pos = pos;
        box.size = size;
        // The child's box is fixed here: a later resize of this widget does not reach it.
        innerWidget = new InternalBDW(rack::math::Rect(rack::math::Vec(0, 0), size), std::move(f));
        addChild(innerWidget);
    }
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
