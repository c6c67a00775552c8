#pragma once
// The modulator tests' world: the built plug-in loaded through its entry in a fresh host root.
#include <cstdlib>
#include <memory>
#include <string>

#include <rack.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

#include "FrameworkTestSupport.h"

namespace modtest {

class ModulatorWorld {
  public:
    ModulatorWorld() : saved_(pluginInstance) {
        const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
        plugin_ = std::make_unique<zazivi::testing::PluginFixture>(
            &init, "BrevoQZRack", std::string(dir ? dir : ".") + "/BrevoQZRack");
    }
    ~ModulatorWorld() { pluginInstance = saved_; }
    rack::plugin::Model* model(const std::string& slug) { return plugin_->model(slug); }

  private:
    qztest::HostRoot root_;
    rack::plugin::Plugin* saved_;
    std::unique_ptr<zazivi::testing::PluginFixture> plugin_;
};

}  // namespace modtest
