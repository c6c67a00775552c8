#pragma once
// Shared set-up of the panel tests: the plug-in loaded from its source folder, so that the panels
// find their art, and small helpers over the panel fixture.

#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <rack.hpp>

namespace lintmoor::testing {

inline zazivi::testing::PluginFixture loadPlugin() {
    return zazivi::testing::PluginFixture(&::init, "Lintmoor", LINTMOOR_SOURCE_DIR);
}

inline rack::math::Vec mmPoint(float x, float y) {
    return rack::window::mm2px(rack::math::Vec(x, y));
}

inline rack::math::Rect mmRect(float x, float y, float w, float h) {
    return rack::math::Rect(mmPoint(x, y), mmPoint(w, h));
}

inline bool isWhite(zazivi::testing::Pixel p) {
    return p.r > 245 && p.g > 245 && p.b > 245;
}

// Patches an input of the fixture's module with one channel at a voltage.
inline void patchInput(zazivi::testing::PanelFixture& f, int id, float volts) {
    f.setInput(id, volts);
}

}  // namespace lintmoor::testing
