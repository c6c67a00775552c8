#pragma once
// A display frame whose content is drawn anew every frame on drawing layer 1, over the panels.
#include <rack.hpp>

struct SpindrelDisplay : rack::widget::TransparentWidget {
    rack::widget::Widget* content = nullptr;

    // Top-left position and size in pixels (not centred).
    SpindrelDisplay(rack::math::Vec position, rack::math::Vec size);

    // Takes ownership of the content (as a child).
    void setContent(rack::widget::Widget* widget);
    // The content is drawn anew every frame, so there is nothing to invalidate.
    void setDirty() {}
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
};
