#include "rack/app/LedDisplay.hpp"

#include "rack/context.hpp"
#include "rack/window/Window.hpp"

namespace rack::app {

void LedDisplay::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgRoundedRect(args.vg, 0, 0, box.size.x, box.size.y, 5.0);
    nvgFillColor(args.vg, nvgRGB(0x00, 0x00, 0x00));
    nvgFill(args.vg);
    Widget::draw(args);
}

void LedDisplay::drawLayer(const DrawArgs& args, int layer) {
    nvgScissor(args.vg, args.clipBox.pos.x, args.clipBox.pos.y, args.clipBox.size.x, args.clipBox.size.y);
    Widget::drawLayer(args, layer);
    nvgResetScissor(args.vg);
}

LedDisplaySeparator::LedDisplaySeparator() {
    box.size = math::Vec();
}

void LedDisplaySeparator::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgMoveTo(args.vg, 0, 0);
    nvgLineTo(args.vg, box.size.x, box.size.y);
    nvgStrokeWidth(args.vg, 1.0);
    nvgStrokeColor(args.vg, nvgRGB(0x33, 0x33, 0x33));
    nvgStroke(args.vg);
}

namespace {

std::shared_ptr<window::Font> displayFont(const std::string& path) {
    window::Window* w = contextGet()->window;
    window::Window& win = w ? *w : window::hostWindow();
    if (!path.empty()) {
        if (auto font = win.loadFont(path)) return font;
    }
    return win.uiFont;
}

}  // namespace

LedDisplayChoice::LedDisplayChoice() {
    box.size = mm2px(math::Vec(0, 28.0f / 3));
}

void LedDisplayChoice::draw(const DrawArgs& args) {
    if (bgColor.a > 0.f) {
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, box.size.x, box.size.y);
        nvgFillColor(args.vg, bgColor);
        nvgFill(args.vg);
    }
    Widget::draw(args);
}

void LedDisplayChoice::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1) {
        auto font = displayFont(fontPath);
        if (font && font->handle >= 0) {
            nvgFillColor(args.vg, color);
            nvgFontFaceId(args.vg, font->handle);
            nvgTextLetterSpacing(args.vg, 0.0);
            nvgFontSize(args.vg, 12);
            nvgTextAlign(args.vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
            nvgText(args.vg, textOffset.x, textOffset.y, text.c_str(), nullptr);
        }
    }
    Widget::drawLayer(args, layer);
}

void LedDisplayChoice::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.action == GLFW_PRESS &&
        (e.button == GLFW_MOUSE_BUTTON_LEFT || e.button == GLFW_MOUSE_BUTTON_RIGHT)) {
        widget::EventContext c;
        ActionEvent a;
        a.context = &c;
        onAction(a);
        e.consume(this);
    }
}

LedDisplayTextField::LedDisplayTextField() {
    box.size.y = 18;
}

void LedDisplayTextField::draw(const DrawArgs& args) {
    if (bgColor.a > 0.f) {
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, box.size.x, box.size.y);
        nvgFillColor(args.vg, bgColor);
        nvgFill(args.vg);
    }
    Widget::draw(args);
}

void LedDisplayTextField::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1) {
        auto font = displayFont(fontPath);
        if (font && font->handle >= 0) {
            nvgFillColor(args.vg, color);
            nvgFontFaceId(args.vg, font->handle);
            nvgFontSize(args.vg, 12);
            nvgTextAlign(args.vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            std::string shown = text.empty() ? placeholder : text;
            nvgTextBox(args.vg, textOffset.x, textOffset.y, box.size.x - 2 * textOffset.x, shown.c_str(),
                       nullptr);
        }
    }
    Widget::drawLayer(args, layer);
}

int LedDisplayTextField::getTextPosition(math::Vec mousePos) {
    return TextField::getTextPosition(mousePos.minus(textOffset));
}

}  // namespace rack::app
