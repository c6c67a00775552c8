#pragma once
// The host's own plug-in "Core": AudioIn, AudioOut, CV and Clock. Its modules have no panels.
#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <memory>
#include <vector>

namespace zazivi::runner {

class CorePlugin {
  public:
    CorePlugin();
    ~CorePlugin();
    rack::plugin::Plugin* plugin() { return &plugin_; }

  private:
    rack::plugin::Plugin plugin_;
    std::vector<std::unique_ptr<rack::plugin::Model>> models_;
};

}  // namespace zazivi::runner
