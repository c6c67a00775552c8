#pragma once
#include <vector>

#include "rack/app/LightWidget.hpp"

namespace rack::app {

/** A lamp of several colours mixed by their brightnesses. */
struct MultiLightWidget : LightWidget {
    std::vector<NVGcolor> baseColors;

    int getNumColors() { return static_cast<int>(baseColors.size()); }
    void addBaseColor(NVGcolor baseColor) { baseColors.push_back(baseColor); }
    /** Sets the lamp colour: each base colour at its brightness (0..1), screened together. */
    void setBrightnesses(const std::vector<float>& brightnesses);
};

}  // namespace rack::app
