#include "rack/ui/Label.hpp"

#include <blendish.h>

#include "rack/context.hpp"
#include "rack/window/Window.hpp"

namespace rack::ui {

Label::Label() {
    box.size.y = BND_WIDGET_HEIGHT;
}

void Label::draw(const DrawArgs& args) {
    window::Window* w = contextGet()->window;
    std::shared_ptr<window::Font> font = w ? w->uiFont : window::hostWindow().uiFont;
    if (!font || font->handle < 0) return;
    nvgFontFaceId(args.vg, font->handle);
    nvgFontSize(args.vg, fontSize);
    nvgTextLineHeight(args.vg, lineHeight);
    nvgFillColor(args.vg, color);
    int align = NVG_ALIGN_TOP;
    switch (alignment) {
        case LEFT_ALIGNMENT:
            align |= NVG_ALIGN_LEFT;
            break;
        case CENTER_ALIGNMENT:
            align |= NVG_ALIGN_CENTER;
            break;
        case RIGHT_ALIGNMENT:
            align |= NVG_ALIGN_RIGHT;
            break;
    }
    nvgTextAlign(args.vg, align);
    // The text box lines each row up within the label's width.
    nvgTextBox(args.vg, 0.f, 0.f, box.size.x, text.c_str(), nullptr);
}

}  // namespace rack::ui
