#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

Plugin* pluginInstance = nullptr;

extern "C" void init(Plugin* p) {
    pluginInstance = p;
    p->addModel(modelGain);
}
