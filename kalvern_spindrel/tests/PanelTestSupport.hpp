#pragma once
// The plug-in as the panel tests load it: its record points at the built plug-in folder, so that
// the panels find their art and font.
#include <zazivi/testing/ModuleFixture.hpp>

#include <cstdlib>
#include <string>

inline std::string kalvernSpindrelPluginPath() {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    return std::string(dir ? dir : "plugins") + "/KalvernSpindrel";
}

inline zazivi::testing::PluginFixture makeKalvernSpindrelPlugin() {
    return zazivi::testing::PluginFixture(&::init, "KalvernSpindrel", kalvernSpindrelPluginPath());
}
