#include "MultaneModule.hpp"
#include "MultaneWidget.hpp"
#include "plugin.hpp"

rack::plugin::Model* modelKalvern_Spindrel_Multane =
    rack::createModel<Kalvern_Spindrel_Multane, Kalvern_Spindrel_MultaneWidget>("Kalvern_Spindrel_Multane");
