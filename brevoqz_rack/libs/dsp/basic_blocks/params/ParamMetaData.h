#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vlk::basic_blocks::params {
// Self-contained description of one parameter: kind, range, default, capabilities and how its value
// becomes text and back. Effects describe their parameters with it; the engine parameter keeps a copy
// and lets it format and parse values. A record is a plain value: copies are deep.
struct ParamMetaData {
    enum Type : uint8_t {
        FLOAT = 0,
        INT = 1,
        BOOL = 2,
        NONE = 3,
    };

    enum DisplayMode : uint8_t {
        LINEAR = 0,
        A_TWO_TO_THE_B = 1,  // displayFactor * 2^(powerOffset + powerSlope * value)
        CUBED_DECIBELS = 2,  // 20 log10(value^3) dB
        NAMED_CHOICES = 4,   // integer kind, names from choiceNames
        NOTE_NAMES = 5,      // integer kind, MIDI note names
    };

    enum AltUnitWhen : uint8_t {
        NEVER = 0,
        BELOW_THRESHOLD = 1,
        ABOVE_THRESHOLD = 2,
    };

    // The caller's current state of the engine features that change how a value reads.
    struct FeatureState {
        bool highPrecision{false};  // four more decimals
        bool extended{false};       // apply extendOffset + extendFactor * value
        bool reservedFlag{false};   // carried for the caller; no text operation reads it
        bool tempoSynced{false};    // show the value as a note length
    };

    struct ModulationDisplay {
        std::string depthText, depthSummary, baseText, upperValueText, lowerValueText, upperChangeText,
            lowerChangeText, rangeText;
    };

    // Octave offset of note names that every new record starts with.
    static int defaultMidiNoteOctaveOffset;

    Type valueKind{FLOAT};
    std::string name;
    float minValue{0.f};
    float maxValue{1.f};
    float defaultValue{0.f};
    bool canExtend{false};
    bool canDeform{false};
    bool canBeAbsolute{false};
    bool canTemposync{false};
    bool canDeactivate{false};
    float syncFactor{1.f};
    bool supportsStringValue{false};
    DisplayMode displayMode{LINEAR};
    std::string unit;
    std::string textAtMin;
    std::string textAtMax;
    std::string textAtDefault;
    std::unordered_map<int, std::string> choiceNames;
    int decimals{2};
    int noteOctaveOffset{defaultMidiNoteOctaveOffset};
    float displayFactor{0.f};
    float powerSlope{0.f};
    float powerOffset{0.f};
    float extendFactor{1.f};
    float extendOffset{0.f};
    AltUnitWhen altUnitWhen{NEVER};
    double altUnitThreshold{0.0};
    double altUnitFactor{0.0};
    std::string altUnit;

    // Presets: each returns a copy of this record with its kind, range and display set.
    ParamMetaData asPercent() const;
    ParamMetaData asPercentBipolar() const;
    ParamMetaData asDecibelNarrow() const;
    ParamMetaData asAudibleFrequency() const;
    ParamMetaData asLog2SecondsRange(float low, float high, float defaultValue) const;

    std::optional<std::string> valueToString(float value, const FeatureState& fs) const;
    std::optional<float> valueFromString(std::string_view text, std::string& errMsg,
                                         const FeatureState& fs) const;
    std::optional<ModulationDisplay> modulationNaturalToString(float base, float depth, bool bipolar,
                                                               const FeatureState& fs) const;

  private:
    int shownDecimals(const FeatureState& fs) const { return decimals + (fs.highPrecision ? 4 : 0); }
    std::optional<float> parseFloatValue(std::string_view text, const FeatureState& fs) const;
    std::string rangeErrorMessage() const;
};
}  // namespace vlk::basic_blocks::params
