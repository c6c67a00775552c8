#pragma once
#include <memory>
#include <string>

#include "rack/ui/TextField.hpp"
#include "rack/widget/OpaqueWidget.hpp"
#include "rack/widget/Widget.hpp"

namespace rack::app {

/** A dark screen on a panel; its contents draw on the light layer (1), limited to the screen. */
struct LedDisplay : widget::Widget {
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
};

/** A horizontal or vertical rule across a display. */
struct LedDisplaySeparator : widget::Widget {
    LedDisplaySeparator();
    void draw(const DrawArgs& args) override;
};

/** A clickable line of text on a display. */
struct LedDisplayChoice : widget::OpaqueWidget {
    std::string text;
    std::string fontPath;
    math::Vec textOffset = math::Vec(10, 18);
    NVGcolor color = nvgRGB(0xff, 0xd7, 0x14);
    NVGcolor bgColor = nvgRGBAf(0, 0, 0, 0);

    LedDisplayChoice();
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    void onButton(const ButtonEvent& e) override;
};

/** A text field on a display. */
struct LedDisplayTextField : ui::TextField {
    std::string fontPath;
    math::Vec textOffset = math::Vec(5, 5);
    NVGcolor color = nvgRGB(0xff, 0xd7, 0x14);
    NVGcolor bgColor = nvgRGB(0x00, 0x00, 0x00);

    LedDisplayTextField();
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    int getTextPosition(math::Vec mousePos) override;
};

}  // namespace rack::app
