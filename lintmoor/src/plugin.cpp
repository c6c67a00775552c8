#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

rack::plugin::Plugin* pluginInstance = nullptr;

extern "C" void init(rack::plugin::Plugin* plugin) {
    pluginInstance = plugin;
    // The slugs are stored in patches; the order is the order the host lists the models in.
    plugin->addModel(modelQuantizerSequencer4);
    plugin->addModel(modelQuantizerSequencer);
    plugin->addModel(modelQuantizerSequencer16);
    plugin->addModel(modelZolvoLFO);
    plugin->addModel(modelGlimsy);
    plugin->addModel(modelFennick);
    plugin->addModel(modelTarnwail);
    plugin->addModel(modelTarnwailKnobs);
}
