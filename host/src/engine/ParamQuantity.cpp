#include "rack/engine/ParamQuantity.hpp"

#include <cmath>

#include "rack/engine/Module.hpp"
#include "rack/math.hpp"
#include "rack/random.hpp"
#include "rack/string.hpp"

namespace rack::engine {

Param* ParamQuantity::getParam() {
    if (!module || paramId < 0 || paramId >= int(module->params.size())) return nullptr;
    return &module->params[paramId];
}

void ParamQuantity::setImmediateValue(float value) {
    Param* param = getParam();
    if (!param || !std::isfinite(value)) return;
    value = math::clampSafe(value, getMinValue(), getMaxValue());
    if (snapEnabled) value = std::round(value);
    param->setValue(value);
}

float ParamQuantity::getImmediateValue() {
    Param* param = getParam();
    return param ? param->getValue() : 0.f;
}

void ParamQuantity::setValue(float value) {
    // This host applies values at once; smoothing is the hardware's business.
    setImmediateValue(value);
}

float ParamQuantity::getValue() {
    return getImmediateValue();
}

float ParamQuantity::getDisplayValue() {
    float v = getValue();
    if (displayBase == 0.f) {
        // linear
    } else if (displayBase < 0.f) {
        v = std::log(v) / std::log(-displayBase);
    } else {
        v = std::pow(displayBase, v);
    }
    return v * displayMultiplier + displayOffset;
}

void ParamQuantity::setDisplayValue(float displayValue) {
    float v = displayValue - displayOffset;
    if (displayMultiplier == 0.f) return;
    v /= displayMultiplier;
    if (displayBase == 0.f) {
        // linear
    } else if (displayBase < 0.f) {
        v = std::pow(-displayBase, v);
    } else {
        v = std::log(v) / std::log(displayBase);
    }
    if (!std::isfinite(v)) return;
    setValue(v);
}

std::string ParamQuantity::getDisplayValueString() {
    return Quantity::getDisplayValueString();
}

void ParamQuantity::setDisplayValueString(std::string s) {
    Quantity::setDisplayValueString(s);
}

std::string ParamQuantity::getLabel() {
    if (name.empty()) return string::f("#%d", paramId + 1);
    return name;
}

void ParamQuantity::reset() {
    setImmediateValue(getDefaultValue());
}

void ParamQuantity::randomize() {
    if (!isBounded()) return;
    if (snapEnabled) {
        // Every whole value equally likely, the ends included.
        float lo = std::ceil(getMinValue()), hi = std::floor(getMaxValue());
        float v = std::floor(lo + random::uniform() * (hi - lo + 1.f));
        setImmediateValue(std::fmin(v, hi));
    } else {
        setImmediateValue(fromScaled(random::uniform()));
    }
}

json_t* ParamQuantity::toJson() {
    json_t* rootJ = json_object();
    json_object_set_new(rootJ, "value", json_real(getImmediateValue()));
    return rootJ;
}

void ParamQuantity::fromJson(json_t* rootJ) {
    json_t* valueJ = json_object_get(rootJ, "value");
    if (json_is_number(valueJ)) setImmediateValue(float(json_number_value(valueJ)));
}

std::string SwitchQuantity::getDisplayValueString() {
    int index = int(std::round(getValue() - getMinValue()));
    if (index >= 0 && index < int(labels.size())) return labels[index];
    return ParamQuantity::getDisplayValueString();
}

void SwitchQuantity::setDisplayValueString(std::string s) {
    std::string wanted = string::lowercase(string::trim(s));
    for (size_t i = 0; i < labels.size(); i++) {
        if (string::lowercase(labels[i]) == wanted) {
            setValue(getMinValue() + float(i));
            return;
        }
    }
    ParamQuantity::setDisplayValueString(s);
}

}  // namespace rack::engine
