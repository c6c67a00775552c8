#pragma once
#include <string>

namespace rack {

/** Something with a value in a range that a person reads and types as text. */
struct Quantity {
    virtual ~Quantity() = default;

    virtual void setValue(float value) { (void)value; }
    virtual float getValue() { return 0.f; }
    virtual float getMinValue() { return 0.f; }
    virtual float getMaxValue() { return 1.f; }
    virtual float getDefaultValue() { return 0.f; }
    /** The value as shown to the user, after display scaling. */
    virtual float getDisplayValue() { return getValue(); }
    virtual void setDisplayValue(float displayValue) { setValue(displayValue); }
    /** Significant digits of the displayed value. */
    virtual int getDisplayPrecision() { return 5; }
    virtual std::string getDisplayValueString();
    /** Parses text the user typed; text that is not a number leaves the value alone. */
    virtual void setDisplayValueString(std::string s);
    virtual std::string getLabel() { return ""; }
    virtual std::string getUnit() { return ""; }
    /** "Label: value unit" as a tooltip shows it. */
    virtual std::string getString();
    virtual void reset() { setValue(getDefaultValue()); }
    virtual void randomize();

    bool isMin() { return getValue() <= getMinValue(); }
    bool isMax() { return getValue() >= getMaxValue(); }
    void setMin() { setValue(getMinValue()); }
    void setMax() { setValue(getMaxValue()); }
    void toggle() { setValue(isMin() ? getMaxValue() : getMinValue()); }
    void moveValue(float deltaValue) { setValue(getValue() + deltaValue); }
    float getRange() { return getMaxValue() - getMinValue(); }
    bool isBounded();
    /** The value mapped to 0..1 over the range. */
    float toScaled(float value);
    float fromScaled(float scaledValue);
    void setScaledValue(float scaledValue) { setValue(fromScaled(scaledValue)); }
    float getScaledValue() { return toScaled(getValue()); }
    void moveScaledValue(float deltaScaledValue);
};

}  // namespace rack
