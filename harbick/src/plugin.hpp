#pragma once
#include <rack.hpp>

extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelCadrel;
