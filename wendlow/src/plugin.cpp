#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>

DEVAZAZIVI_SDK_VERSION_EXPORT(0x01000102)

rack::plugin::Plugin* pluginInstance = nullptr;

extern "C" void init(rack::plugin::Plugin* p) {
    pluginInstance = p;
    p->addModel(modelSpoolwick);
    p->addModel(modelSpoolwickEvo);
}
