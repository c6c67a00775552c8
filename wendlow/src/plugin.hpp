#pragma once

#include <rack.hpp>

// The plug-in record handed to init; panels find their faceplates through it.
extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelSpoolwick;
extern rack::plugin::Model* modelSpoolwickEvo;
