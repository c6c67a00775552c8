#pragma once

#include <rack.hpp>

// The plug-in record the host gave `init`; the panels resolve their art through it.
extern rack::plugin::Plugin* pluginInstance;

extern rack::plugin::Model* modelQuantizerSequencer4;
extern rack::plugin::Model* modelQuantizerSequencer;
extern rack::plugin::Model* modelQuantizerSequencer16;
extern rack::plugin::Model* modelZolvoLFO;
extern rack::plugin::Model* modelGlimsy;
extern rack::plugin::Model* modelFennick;
extern rack::plugin::Model* modelTarnwail;
extern rack::plugin::Model* modelTarnwailKnobs;
