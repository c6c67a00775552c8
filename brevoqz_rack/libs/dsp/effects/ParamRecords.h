#pragma once
// Small builders for the parameter records the effect cores describe their parameters with.

#include <initializer_list>
#include <string>

#include "basic_blocks/params/ParamMetaData.h"

namespace vlk::effects::core {

using vlk::basic_blocks::params::ParamMetaData;

inline ParamMetaData named(ParamMetaData m, const char* name) {
    m.name = name;
    return m;
}

inline ParamMetaData withDefault(ParamMetaData m, float value) {
    m.defaultValue = value;
    return m;
}

/** A float shown linearly as value x factor with a unit, convertible from text. */
inline ParamMetaData linearFloat(const char* name, float lo, float hi, float def, const char* unit,
                                 float factor = 1.f, int decimals = 2) {
    ParamMetaData m;
    m.name = name;
    m.minValue = lo;
    m.maxValue = hi;
    m.defaultValue = def;
    m.displayFactor = factor;
    m.unit = unit;
    m.decimals = decimals;
    m.supportsStringValue = true;
    return m;
}

/** A float shown as factor x 2^value in the unit. */
inline ParamMetaData powerOfTwoFloat(const char* name, float lo, float hi, float def, const char* unit,
                                     int decimals = 2) {
    ParamMetaData m = linearFloat(name, lo, hi, def, unit, 1.f, decimals);
    m.displayMode = ParamMetaData::A_TWO_TO_THE_B;
    m.powerSlope = 1.f;
    m.powerOffset = 0.f;
    return m;
}

/** An integer choice 0..n-1 shown by name. */
inline ParamMetaData choiceInt(const char* name, std::initializer_list<const char*> names, int def = 0) {
    ParamMetaData m;
    m.name = name;
    m.valueKind = ParamMetaData::INT;
    m.minValue = 0.f;
    m.maxValue = static_cast<float>(names.size() - 1);
    m.defaultValue = static_cast<float>(def);
    m.displayMode = ParamMetaData::NAMED_CHOICES;
    int k = 0;
    for (const char* n : names) m.choiceNames[k++] = n;
    m.supportsStringValue = true;
    return m;
}

inline ParamMetaData percent(const char* name, float def) {
    return withDefault(named(ParamMetaData().asPercent(), name), def);
}

inline ParamMetaData percentBipolar(const char* name, float def) {
    return withDefault(named(ParamMetaData().asPercentBipolar(), name), def);
}

/** The record an unknown parameter number gets: a plain float named after the number. */
inline ParamMetaData unknownParam(int index) {
    ParamMetaData m;
    m.name = "Unknown " + std::to_string(index);
    return m;
}

}  // namespace vlk::effects::core
