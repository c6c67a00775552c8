#pragma once
#include "rack/widget/TransparentWidget.hpp"

namespace rack::app {

/** A round lamp: its background on the panel layer, its light and glow on the light layer (1). */
struct LightWidget : widget::TransparentWidget {
    NVGcolor bgColor = nvgRGBA(0, 0, 0, 0);
    NVGcolor color = nvgRGBA(0, 0, 0, 0);
    NVGcolor borderColor = nvgRGBA(0, 0, 0, 0);

    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    virtual void drawBackground(const DrawArgs& args);
    virtual void drawLight(const DrawArgs& args);
    /** The glow around the lamp, as strong as the host's halo brightness setting. */
    virtual void drawHalo(const DrawArgs& args);
};

}  // namespace rack::app
