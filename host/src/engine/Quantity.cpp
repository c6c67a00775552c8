#include "rack/Quantity.hpp"

#include <cmath>
#include <cstdlib>

#include "rack/math.hpp"
#include "rack/random.hpp"
#include "rack/string.hpp"

namespace rack {

std::string Quantity::getDisplayValueString() {
    float v = getDisplayValue();
    // Avoid showing "-0".
    if (v == 0.f) v = 0.f;
    return string::f("%.*g", getDisplayPrecision(), v);
}

void Quantity::setDisplayValueString(std::string s) {
    s = string::trim(s);
    if (s.empty()) return;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return;
    setDisplayValue(float(v));
}

std::string Quantity::getString() {
    std::string label = getLabel();
    std::string value = getDisplayValueString() + getUnit();
    if (label.empty()) return value;
    if (value.empty()) return label;
    return label + ": " + value;
}

void Quantity::randomize() {
    if (!isBounded()) return;
    setScaledValue(random::uniform());
}

bool Quantity::isBounded() {
    return std::isfinite(getMinValue()) && std::isfinite(getMaxValue());
}

float Quantity::toScaled(float value) {
    if (!isBounded()) return value;
    if (getMinValue() == getMaxValue()) return 0.f;
    return math::rescale(value, getMinValue(), getMaxValue(), 0.f, 1.f);
}

float Quantity::fromScaled(float scaledValue) {
    if (!isBounded()) return scaledValue;
    return math::rescale(scaledValue, 0.f, 1.f, getMinValue(), getMaxValue());
}

void Quantity::moveScaledValue(float deltaScaledValue) {
    if (!isBounded()) {
        moveValue(deltaScaledValue);
    } else {
        setScaledValue(getScaledValue() + deltaScaledValue);
    }
}

}  // namespace rack
