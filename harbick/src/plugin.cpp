#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>

rack::plugin::Plugin* pluginInstance = nullptr;

DEVAZAZIVI_SDK_VERSION_EXPORT(0x01000102)

extern "C" void init(rack::plugin::Plugin* plugin) {
    pluginInstance = plugin;
    plugin->addModel(modelCadrel);
}
