#include "ParamMetaData.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "TempoSyncNotation.h"

namespace vlk::basic_blocks::params {
int ParamMetaData::defaultMidiNoteOctaveOffset{0};

namespace {
const std::array<const char*, 12>& noteNames() {
    static const std::array<const char*, 12> names{"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
    return names;
}

std::optional<double> leadingDouble(std::string_view text) {
    const std::string s(text);
    const char* start = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return v;
}

std::optional<long> leadingInteger(std::string_view text) {
    const std::string s(text);
    const char* start = s.c_str();
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start) return std::nullopt;
    return v;
}

int pitchClassOfLetter(char c) {
    switch (c) {
        case 'C':
        case 'c':
            return 0;
        case 'D':
        case 'd':
            return 2;
        case 'E':
        case 'e':
            return 4;
        case 'F':
        case 'f':
            return 5;
        case 'G':
        case 'g':
            return 7;
        case 'A':
        case 'a':
            return 9;
        case 'B':
        case 'b':
            return 11;
        default:
            return -1;
    }
}
}  // namespace

ParamMetaData ParamMetaData::asPercent() const {
    auto res = *this;
    res.valueKind = FLOAT;
    res.minValue = 0.f;
    res.maxValue = 1.f;
    res.defaultValue = 0.f;
    res.displayMode = LINEAR;
    res.displayFactor = 100.f;
    res.unit = "%";
    res.supportsStringValue = true;
    res.decimals = 2;
    return res;
}

ParamMetaData ParamMetaData::asPercentBipolar() const {
    auto res = asPercent();
    res.minValue = -1.f;
    return res;
}

ParamMetaData ParamMetaData::asDecibelNarrow() const {
    auto res = *this;
    res.valueKind = FLOAT;
    res.minValue = -24.f;
    res.maxValue = 24.f;
    res.defaultValue = 0.f;
    res.displayMode = LINEAR;
    res.displayFactor = 1.f;
    res.unit = "dB";
    res.supportsStringValue = true;
    return res;
}

ParamMetaData ParamMetaData::asAudibleFrequency() const {
    auto res = *this;
    res.valueKind = FLOAT;
    res.minValue = -60.f;
    res.maxValue = 70.f;
    res.defaultValue = 0.f;
    res.displayMode = A_TWO_TO_THE_B;
    res.displayFactor = 440.f;
    res.powerSlope = 1.f / 12.f;
    res.powerOffset = 0.f;
    res.unit = "Hz";
    res.supportsStringValue = true;
    return res;
}

ParamMetaData ParamMetaData::asLog2SecondsRange(float low, float high, float def) const {
    auto res = *this;
    res.valueKind = FLOAT;
    res.minValue = low;
    res.maxValue = high;
    res.defaultValue = def;
    if (def < low) res.defaultValue = low;
    if (def > high) res.defaultValue = high;
    res.displayMode = A_TWO_TO_THE_B;
    res.displayFactor = 1.f;
    res.powerSlope = 1.f;
    res.powerOffset = 0.f;
    res.unit = "s";
    res.altUnitWhen = BELOW_THRESHOLD;
    res.altUnitThreshold = 1.0;
    res.altUnitFactor = 1000.0;
    res.altUnit = "ms";
    res.canTemposync = true;
    res.supportsStringValue = true;
    return res;
}

std::optional<std::string> ParamMetaData::valueToString(float value, const FeatureState& fs) const {
    const int d = shownDecimals(fs);

    if (valueKind == BOOL) {
        if (value < 0.5f) return textAtMin.empty() ? std::string("Off") : textAtMin;
        return textAtMax.empty() ? std::string("On") : textAtMax;
    }

    if (valueKind == INT) {
        const auto n = static_cast<int>(std::lround(value));
        switch (displayMode) {
            case NAMED_CHOICES: {
                auto it = choiceNames.find(n);
                if (it == choiceNames.end()) return std::nullopt;
                return it->second;
            }
            case NOTE_NAMES:
                if (n < 0) return std::string();
                return fmt::format("{:s}{:d}", noteNames()[n % 12], n / 12 - 1 + noteOctaveOffset);
            case LINEAR:
                if (unit.empty()) return fmt::format("{:d}", n);
                return fmt::format("{:d} {:s}", n, unit);
            default:
                return std::nullopt;
        }
    }

    if (!textAtMin.empty() && value == minValue) return textAtMin;
    if (!textAtMax.empty() && value == maxValue) return textAtMax;
    if (!textAtDefault.empty() && value == defaultValue) return textAtDefault;

    const float x = fs.extended ? extendOffset + extendFactor * value : value;

    if (fs.tempoSynced) return tempoSyncNotation(x * syncFactor);

    switch (displayMode) {
        case CUBED_DECIBELS:
            if (x <= 0.f) return std::string("-inf");
            return fmt::format("{:.{}f} dB", 20.f * std::log10(x * x * x), d);
        case LINEAR:
        case A_TWO_TO_THE_B: {
            if (!textAtMin.empty() && x == minValue) return textAtMin;
            if (!textAtMax.empty() && x == maxValue) return textAtMax;
            double shown;
            if (displayMode == LINEAR)
                shown = static_cast<float>(x * displayFactor);
            else
                shown = static_cast<double>(displayFactor) *
                        std::pow(2.0, static_cast<double>(powerOffset) +
                                          static_cast<double>(powerSlope) * static_cast<double>(x));
            const bool useAlt = (altUnitWhen == BELOW_THRESHOLD && shown < altUnitThreshold) ||
                                (altUnitWhen == ABOVE_THRESHOLD && shown > altUnitThreshold);
            if (useAlt) return fmt::format("{:.{}f} {:s}", shown * altUnitFactor, d, altUnit);
            return fmt::format("{:.{}f} {:s}", shown, d, unit);
        }
        default:
            return std::nullopt;
    }
}

std::string ParamMetaData::rangeErrorMessage() const {
    const FeatureState plain{};
    const auto lo = valueToString(minValue, plain);
    const auto hi = valueToString(maxValue, plain);
    if (!lo || !hi) return "Invalid input";
    return fmt::format("{} < val < {}", *lo, *hi);
}

std::optional<float> ParamMetaData::parseFloatValue(std::string_view text, const FeatureState& fs) const {
    if (!textAtMin.empty() && text == textAtMin) return minValue;
    if (!textAtMax.empty() && text == textAtMax) return maxValue;

    const auto leading = leadingDouble(text);
    if (!leading) return std::nullopt;
    double v = *leading;

    const bool altUnitApplies =
        altUnitWhen != NEVER && altUnitFactor != 0.0 && text.find(altUnit) != std::string_view::npos;

    switch (displayMode) {
        case LINEAR: {
            v = v / displayFactor;
            if (altUnitApplies) v = v / altUnitFactor;
            if (fs.extended) v = (v - extendOffset) / extendFactor;
            const auto r = static_cast<float>(v);
            if (r >= minValue && r <= maxValue) return r;
            return std::nullopt;
        }
        case A_TWO_TO_THE_B: {
            if (altUnitApplies) v = v / altUnitFactor;
            if (v < 0.0) return std::nullopt;
            const auto r = static_cast<float>((std::log2(v / displayFactor) - powerOffset) / powerSlope);
            if (r >= minValue && r <= maxValue) return r;
            return std::nullopt;
        }
        case CUBED_DECIBELS: {
            if (text == "-inf") return 0.f;
            const auto r = static_cast<float>(std::cbrt(std::pow(10.0, v / 20.0)));
            if (r >= minValue && r <= maxValue) return r;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<float> ParamMetaData::valueFromString(std::string_view text, std::string& errMsg,
                                                    const FeatureState& fs) const {
    if (valueKind == BOOL) {
        if (text == "On" || text == "on" || text == "1" || text == "true" || text == "True") return 1.f;
        if (text == "Off" || text == "off" || text == "0" || text == "false" || text == "False") return 0.f;
    } else if (valueKind == INT) {
        // Integer entries are not range checked: a note or a count outside the range is the caller's
        // to bound. Text that is neither a note nor a number is refused rather than read as 0.
        std::optional<long> n;
        if (displayMode == NOTE_NAMES && !text.empty() && pitchClassOfLetter(text[0]) >= 0) {
            int pc = pitchClassOfLetter(text[0]);
            size_t pos = 1;
            if (text.size() > 1 && text[1] == '#') {
                pc += 1;
                pos = 2;
            } else if (text.size() > 1 && text[1] == 'b') {
                pc -= 1;
                pos = 2;
            }
            const long octave = leadingInteger(text.substr(pos)).value_or(0);
            // In floating point: an absurd octave must not overflow a 32-bit long.
            return static_cast<float>(12.0 * (static_cast<double>(octave) + 1.0 - noteOctaveOffset) + pc);
        }
        if (displayMode == NOTE_NAMES || displayMode == LINEAR)
            n = leadingInteger(text);
        else
            return std::nullopt;
        if (n) return static_cast<float>(*n);
        errMsg = rangeErrorMessage();
        return std::nullopt;
    }

    if (auto v = parseFloatValue(text, fs)) return v;
    if (displayMode != LINEAR && displayMode != A_TWO_TO_THE_B && displayMode != CUBED_DECIBELS)
        return std::nullopt;
    errMsg = rangeErrorMessage();
    return std::nullopt;
}

std::optional<ParamMetaData::ModulationDisplay> ParamMetaData::modulationNaturalToString(
    float base, float depth, bool bipolar, const FeatureState& fs) const {
    if (valueKind != FLOAT || (displayMode != LINEAR && displayMode != A_TWO_TO_THE_B)) return std::nullopt;

    const int d = shownDecimals(fs);
    ModulationDisplay res;
    res.baseText = valueToString(base, fs).value_or("-ERROR-");

    if (displayMode == LINEAR) {
        const float a = displayFactor;
        const float change = depth * a;
        res.depthText = fmt::format("{:.{}f} {}", change, d, unit);
        if (!bipolar)
            res.depthSummary = res.depthText;
        else if (depth > 0.f)
            res.depthSummary = fmt::format("+/- {:.{}f} {}", change, d, unit);
        else
            res.depthSummary = fmt::format("-/+ {:.{}f} {}", -change, d, unit);
        res.upperValueText = fmt::format("{:.{}f}", (base + depth) * a, d);
        res.upperChangeText = fmt::format("{:.{}f}", change, d);
        if (bipolar) {
            res.lowerValueText = fmt::format("{:.{}f}", (base - depth) * a, d);
            res.lowerChangeText = fmt::format("{:.{}f}", -change, d);
        }
    } else {
        auto shown = [this](double x) {
            return static_cast<double>(displayFactor) * std::pow(2.0, static_cast<double>(powerSlope) * x);
        };
        const double p0 = shown(base);
        const double up = shown(static_cast<double>(base) + depth);
        const double delta = up - p0;
        res.depthText = fmt::format("{:.{}f} {}", delta, d, unit);
        if (!bipolar)
            res.depthSummary = res.depthText;
        else if (delta > 0.0)
            res.depthSummary = fmt::format("+/- {:.{}f} {}", delta, d, unit);
        else
            res.depthSummary = fmt::format("-/+ {:.{}f} {}", -delta, d, unit);
        res.upperValueText = fmt::format("{:.{}f}", up, d);
        res.upperChangeText = fmt::format("{:.{}f}", delta, d);
        if (bipolar) {
            const double down = shown(static_cast<double>(base) - depth);
            res.lowerValueText = fmt::format("{:.{}f}", down, d);
            res.lowerChangeText = fmt::format("{:.{}f}", p0 - down, d);
        }
    }

    if (bipolar)
        res.rangeText = fmt::format("{} {} < {} > {} {}", res.lowerValueText, unit, res.baseText,
                                    res.upperValueText, unit);
    else
        res.rangeText = fmt::format("{} > {} {}", res.baseText, res.upperValueText, unit);
    return res;
}
}  // namespace vlk::basic_blocks::params
