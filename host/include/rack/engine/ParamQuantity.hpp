#pragma once
#include <string>
#include <vector>

#include <jansson.h>

#include "rack/Quantity.hpp"

namespace rack::engine {

struct Module;
struct Param;

/** Describes one parameter of a module: its range, default, name and how its value reads. */
struct ParamQuantity : Quantity {
    Module* module = nullptr;
    int paramId = -1;

    float minValue = 0.f;
    float maxValue = 1.f;
    float defaultValue = 0.f;

    std::string name;
    std::string unit;
    /** 0: linear display. Positive: display is base^value. Negative: display is log(value)/log(-base). */
    float displayBase = 0.f;
    float displayMultiplier = 1.f;
    float displayOffset = 0.f;
    int displayPrecision = 5;
    std::string description;

    bool resetEnabled = true;
    bool randomizeEnabled = true;
    /** The engine glides to new values instead of jumping (values set through setValue). */
    bool smoothEnabled = false;
    /** Values are rounded to whole numbers. */
    bool snapEnabled = false;

    Param* getParam();
    /** Sets the value at once, clamped to the range and snapped when snapping is on. */
    void setImmediateValue(float value);
    float getImmediateValue();

    void setValue(float value) override;
    float getValue() override;
    float getMinValue() override { return minValue; }
    float getMaxValue() override { return maxValue; }
    float getDefaultValue() override { return defaultValue; }
    float getDisplayValue() override;
    void setDisplayValue(float displayValue) override;
    int getDisplayPrecision() override { return displayPrecision; }
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
    std::string getLabel() override;
    std::string getUnit() override { return unit; }
    void reset() override;
    void randomize() override;

    virtual std::string getDescription() { return description; }
    virtual json_t* toJson();
    virtual void fromJson(json_t* rootJ);
};

/** A parameter with one label per whole value: switches and selectors. */
struct SwitchQuantity : ParamQuantity {
    std::vector<std::string> labels;

    std::string getDisplayValueString() override;
    /** Accepts a label (any letter case) or a number. */
    void setDisplayValueString(std::string s) override;
};

}  // namespace rack::engine
