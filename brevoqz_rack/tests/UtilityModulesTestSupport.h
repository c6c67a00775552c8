#pragma once
// The VCF and Waveshaper tests' world: the built plug-in loaded through its entry in a fresh host
// root, and reading four-lane values.
#include <cstdlib>
#include <string>

#include <rack.hpp>
#include <zazivi/simd.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"

namespace utiltest {

struct PluginWorld {
    qztest::HostRoot root;
    rack::plugin::Plugin* saved = pluginInstance;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
    ~PluginWorld() { pluginInstance = saved; }
    rack::plugin::Model* model(const std::string& slug) { return plugin.model(slug); }
};

inline float lane(__m128 v, int l) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[l];
}

}  // namespace utiltest
