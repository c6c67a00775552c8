#pragma once

#include <string>
#include <vector>

class Parameter;

// Data another part attaches to a parameter with Parameter::set_user_data. The parameter borrows it:
// whoever attaches it keeps it alive while the parameter may use it.
struct ParamUserData {
    virtual ~ParamUserData() = default;
};

// Orders and groups the choices of a type parameter for menus; the stored value stays the type number.
struct ParameterDiscreteIndexRemapper : public ParamUserData {
    virtual int remapStreamedIndexToDisplayIndex(int i) const = 0;
    virtual std::string nameAtStreamedIndex(int i) const = 0;
    virtual bool hasGroupNames() const = 0;
    virtual std::string groupNameAtStreamedIndex(int i) const = 0;
    virtual bool sortGroupNames() const { return true; }
    virtual bool useRemappedOrderingForGroupsIfNotSorted() const { return false; }
    virtual bool supportsTotalIndexOrdering() const = 0;
    virtual std::vector<int> totalIndexOrdering() const = 0;
};

// Formats and parses a parameter's value on the parameter's behalf.
struct ParameterExternalFormatter : public ParamUserData {
    virtual bool formatValue(const Parameter* p, float value, char* txt, int txtlen) const = 0;
    virtual bool formatAltValue(const Parameter*, float, char* txt, int txtlen) const {
        if (txt && txtlen > 0) txt[0] = 0;
        return true;
    }
    virtual bool stringToValue(const Parameter* p, const char* txt, float& outVal) const = 0;
};

// A set of known size (for example the frames of an oscillator slot's wavetable).
struct CountedSetUserData : public ParamUserData {
    virtual int getCountedSetSize() const = 0;
};

struct ParameterDynamicNameFunction {
    virtual const char* getName(const Parameter* p) const = 0;
};

struct ParameterDynamicBoolFunction {
    virtual bool getValue(const Parameter* p) const = 0;
};

struct ParameterDynamicDeactivationFunction : public ParameterDynamicBoolFunction {
    // The parameter whose switch drives this one's deactivation, if any.
    virtual Parameter* getPrimaryDeactivationDriver(const Parameter*) const { return nullptr; }
};
