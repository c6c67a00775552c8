#pragma once
// The plug-in's entry: the host's plug-in record and the registry of the models init hands it.
#include <array>

#include <rack.hpp>

extern rack::plugin::Plugin* pluginInstance;

namespace vlk::brevoqz_rack {

struct ModelRow;

constexpr int numModels = 46;
/** The models in the order init hands them to the host, one row each. */
extern const std::array<const ModelRow*, numModels> modelRegistry;

}  // namespace vlk::brevoqz_rack
