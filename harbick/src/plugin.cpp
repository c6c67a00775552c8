#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

rack::plugin::Plugin* pluginInstance = nullptr;

extern "C" void init(rack::plugin::Plugin* plugin) {
    pluginInstance = plugin;
    plugin->addModel(modelCadrel);
}
