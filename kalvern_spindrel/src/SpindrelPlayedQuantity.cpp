#include "SpindrelPlayedQuantity.hpp"

#include <cmath>
#include <cstdlib>

#include "SpindrelKnobMapping.hpp"

std::string SpindrelPlayedQuantity::getDisplayValueString() {
    if (!knobInputs) return ParamQuantity::getDisplayValueString();
    return formatPlayed(readPlayed(getValue()));
}

void SpindrelPlayedQuantity::setDisplayValueString(std::string text) {
    const size_t percent = text.find('%');
    if (percent != std::string::npos) {
        // A percentage is a knob position in display units, not a played value.
        ParamQuantity::setDisplayValueString(text.substr(0, percent));
        return;
    }
    if (!knobInputs) {
        ParamQuantity::setDisplayValueString(text);
        return;
    }
    const char* start = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start || !std::isfinite(number)) return;
    double n = std::round(number);
    if (n < 0.0) n = 0.0;
    if (n > 1000.0) n = 1000.0;
    setImmediateValue(readKnobValue(static_cast<unsigned>(n)));
}

std::string SpindrelPlayedQuantity::formatPlayed(unsigned played) {
    return std::to_string(played);
}

unsigned SpindrelLengthQuantity::readPlayed(float knobValue) {
    return spindrelLength(knobValue + knobInputs->readLengthCV());
}

float SpindrelLengthQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) - knobInputs->readLengthCV();
}

unsigned SpindrelHitsQuantity::readPlayed(float knobValue) {
    return spindrelHitCount(knobValue + knobInputs->readHitsCV(), knobInputs->readLength());
}

float SpindrelHitsQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) / static_cast<float>(knobInputs->readLength()) -
           knobInputs->readHitsCV();
}

std::string SpindrelHitsQuantity::formatPlayed(unsigned played) {
    return std::to_string(played) + " / " + std::to_string(knobInputs->readLength());
}

unsigned SpindrelShiftQuantity::readPlayed(float knobValue) {
    const unsigned length = knobInputs->readLength();
    return spindrelShift(knobValue + knobInputs->readShiftCV(), length);
}

float SpindrelShiftQuantity::readKnobValue(unsigned played) {
    return static_cast<float>(played) - knobInputs->readShiftCV();
}
