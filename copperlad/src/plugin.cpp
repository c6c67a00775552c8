#include "plugin.hpp"

#include "ferrow/Ferrow.hpp"
#include "filters/Durrak.hpp"
#include "filters/KQ31Filter.hpp"
#include "filters/Tazmel.hpp"
#include "granular/Mottly.hpp"
#include "granular/Revvan.hpp"
#include "pelmo/Pelmo.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranChick.hpp"
#include "recorders/Quillow.hpp"
#include "shapes/Aubrel.hpp"
#include "shapes/Grendl.hpp"
#include "tuner/Tune.hpp"

#include <DevaZazivi/sdk.hpp>

DEVAZAZIVI_SDK_VERSION_EXPORT(ZAZIVI_PLUGIN_SDK_VERSION)

rack::plugin::Plugin* pluginInstance = nullptr;

void init_Copperlad(rack::plugin::Plugin* plugin) {
    pluginInstance = plugin;
    // The native loopers go into the host's registry before any Rack model is added.
    DevaZazivi::register_rindle_modules();
    DevaZazivi::register_skiv_modules();
    // Fixed order: KQ31Filter, Durrak, Mottly, Pelmo, Tazmel, Revvan, Ferrow, Aubrel, Grendl,
    // Quillow, Mimoran, MimoranChick, Tune. Each model is added in its place once it exists.
    plugin->addModel(modelKQ31Filter);
    plugin->addModel(modelDurrak);
    plugin->addModel(modelMottly);
    plugin->addModel(modelPelmo);
    plugin->addModel(modelTazmel);
    plugin->addModel(modelRevvan);
    plugin->addModel(modelFerrow);
    plugin->addModel(modelAubrel);
    plugin->addModel(modelGrendl);
    plugin->addModel(modelQuillow);
    plugin->addModel(modelMimoran);
    plugin->addModel(modelMimoranChick);
    plugin->addModel(modelTune);
}

extern "C" void init(rack::plugin::Plugin* plugin) {
    init_Copperlad(plugin);
}
