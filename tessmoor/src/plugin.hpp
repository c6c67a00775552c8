#pragma once
#include <rack.hpp>

extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelCorvath;
extern rack::plugin::Model* modelThalk;
extern rack::plugin::Model* modelGorvine;
