#include "UlvaneModule.hpp"
#include "UlvaneWidget.hpp"
#include "plugin.hpp"

rack::plugin::Model* modelKalvern_Spindrel_Ulvane =
    rack::createModel<Kalvern_Spindrel_Ulvane, Kalvern_Spindrel_UlvaneWidget>("Kalvern_Spindrel_Ulvane");
