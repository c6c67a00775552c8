#pragma once
// The utility modules' tests: the built plug-in, loaded through its entry, in a fresh host root.
#include <cstdlib>
#include <string>

#include <zazivi/testing/ModuleFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"

namespace utiltest {

inline std::string pluginDir() {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    return std::string(dir ? dir : ".") + "/BrevoQZRack";
}

struct UtilityWorld {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{&init, "BrevoQZRack", pluginDir()};
};

}  // namespace utiltest
