#include "rack/app/MultiLightWidget.hpp"

#include "rack/color.hpp"

namespace rack::app {

void MultiLightWidget::setBrightnesses(const std::vector<float>& brightnesses) {
    color = nvgRGBAf(0, 0, 0, 0);
    for (size_t i = 0; i < baseColors.size() && i < brightnesses.size(); i++) {
        NVGcolor c = baseColors[i];
        c.a *= std::fmin(std::fmax(brightnesses[i], 0.f), 1.f);
        color = color::screen(color, c);
    }
    color = color::clamp(color);
}

}  // namespace rack::app
