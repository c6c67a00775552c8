#pragma once
#include <rack.hpp>

#include <string>
#include <vector>

extern rack::plugin::Plugin* pluginInstance;

// Quality codes of the granular modules, in code order: the index is what the modules store.
extern const std::vector<std::string> kQualityNames;

// Models are added by init in the plug-in's fixed order as each module lands.

namespace DevaZazivi {
// The native loopers register themselves with the host's module registry.
void register_rindle_modules();
void register_skiv_modules();
}  // namespace DevaZazivi

void init_Copperlad(rack::plugin::Plugin* plugin);
