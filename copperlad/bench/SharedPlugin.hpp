#pragma once
// The plug-in is initialised once per benchmark program: initialising it again registers its native
// modules a second time, which the host refuses with a warning on every run.
#include <zazivi/testing/ModuleFixture.hpp>

inline zazivi::testing::PluginFixture& copperladPlugin() {
    static zazivi::testing::PluginFixture plugin;
    return plugin;
}
