#pragma once
// The KalvernSpindrel plug-in record and its two models.
#include <rack.hpp>

extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelKalvern_Spindrel_Ulvane;
extern rack::plugin::Model* modelKalvern_Spindrel_Multane;
