#pragma once
// Quantities whose name is computed from the engine or the module (it may change while the module
// runs); the module and its panel copy the result into the quantity's name.
#include <string>

namespace vlk::brevoqz_rack::modules {

struct CalculatedName {
    virtual ~CalculatedName() = default;
    virtual std::string getCalculatedName() = 0;
};

}  // namespace vlk::brevoqz_rack::modules
