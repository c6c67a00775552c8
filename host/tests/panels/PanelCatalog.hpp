#pragma once
// The plug-ins a user runs (the build's plug-in folder), loaded once for every panel test.
#include "PluginCatalog.hpp"

#include <string>
#include <vector>

namespace zazivi::panels {

runner::PluginCatalog& panelCatalog();
// A model as "Plugin/Model", or null when that plug-in or model is not there.
rack::plugin::Model* panelModel(const std::string& name);
// Every model of every loaded plug-in, Core's included.
std::vector<rack::plugin::Model*> allModels();

}  // namespace zazivi::panels
