#pragma once
// The tests' one catalog with the test plug-in loaded (a plug-in library is initialised once per
// process, so every test of an executable shares it).
#include "PluginCatalog.hpp"

#include <cstdlib>
#include <string>

namespace zazivi::runner::testing {

// The tests' own plug-in folder, which holds the test plug-in "ZaziviTest".
inline std::string testPluginDir() {
    const char* dir = std::getenv("ZAZIVI_TEST_PLUGIN_DIR");
    return dir ? dir : "";
}

inline PluginCatalog& testCatalog() {
    static PluginCatalog* catalog = [] {
        auto* c = new PluginCatalog;
        std::string error;
        c->loadPlugin(testPluginDir() + "/ZaziviTest", error);
        return c;
    }();
    return *catalog;
}

}  // namespace zazivi::runner::testing
