// Parameter typed value entry: set_value_from_string and its helpers. A text is read in the forms the
// value display produces (choice names, labels, note names, ratios, milliseconds, plain numbers in the
// shown unit). A float text that holds none of them reads as the number 0; an integer one is refused.

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <regex>

#include <fmt/format.h>

#include "BrevoPatch.h"
#include "Parameter.h"
#include "ParameterNumbers.h"
#include "StorageQueries.h"

namespace {
using Brevo::ParameterNumbers::leadingNumber;

const char* const invalidInput = "Invalid value input!";
const char* const ratiosNotAllowed = "Ratios not allowed when tuning after modulation!";

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool isNoteLetter(char c) {
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

// A whole note name: letter, sharps, flats, an optional signed octave, nothing else.
bool isNoteName(const std::string& s) {
    size_t i = 0;
    if (s.empty() || !isNoteLetter(s[i++])) return false;
    while (i < s.size() && s[i] == '#') ++i;
    while (i < s.size() && s[i] == 'b') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    return i == s.size();
}

long long roundHalfAway(double x) {
    return Brevo::ParameterNumbers::roundSaturated(x);
}
}  // namespace

void Parameter::set_error_message(std::string& errMsg, const std::string& valueText, const std::string& unit,
                                  ErrorMessageMode mode) {
    if (mode == Plain)
        errMsg = valueText;
    else
        errMsg = fmt::format("Input can't be {} than {} {}!", mode == TooLarge ? "larger" : "smaller",
                             valueText, unit);
}

double Parameter::get_freq_from_note_name(std::string s, double fallback) const {
    if (s.empty() || !isNoteLetter(s[0])) return fallback;
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(s[0] >= 'a' ? s[0] - 'a' + 'A' : s[0]);
    int semitone = semitones[letter - 'A'];
    size_t i = 1;
    while (i < s.size() && s[i] == '#') {
        ++semitone;
        ++i;
    }
    while (i < s.size() && s[i] == 'b') {
        --semitone;
        ++i;
    }
    const long octave = std::strtol(s.c_str() + i, nullptr, 10);
    const int c = Brevo::StorageQueries::middleC(storage);
    // In double: the octave of a typed text can be as large as a long reaches (32 bits on the target).
    return 440.0 * std::pow(2.0, ((static_cast<double>(octave) + c) * 12.0 + semitone - 69.0) / 12.0);
}

bool Parameter::set_value_from_string(const std::string& s, std::string& errMsg) {
    return set_value_from_string_onto(s, value, errMsg);
}

bool Parameter::set_value_from_string_onto(const std::string& s, pdata& onto, std::string& errMsg) {
    if (metadata && metadata->supportsStringValue) {
        std::string mdErr;
        if (auto v = metadata->valueFromString(s, mdErr, {})) {
            switch (valtype) {
                case valtype_int:
                    onto.i = Brevo::ParameterNumbers::intSaturated(std::round(*v));
                    break;
                case valtype_bool:
                    onto.b = *v > 0.5f;
                    break;
                default:
                    onto.f = *v;
                    break;
            }
            return true;
        }
        if (!mdErr.empty()) {
            errMsg = mdErr;
            return false;
        }
        std::cout << "Value from string failed" << std::endl;
    }

    switch (valtype) {
        case valtype_int:
            return enterInteger(s, onto, errMsg);
        case valtype_bool:
            if (equalsIgnoreCase(s, "On")) {
                onto.b = true;
                return true;
            }
            if (equalsIgnoreCase(s, "Off")) {
                onto.b = false;
                return true;
            }
            return false;
        case valtype_float:
            return enterFloat(s, onto, errMsg);
        default:
            return false;
    }
}

bool Parameter::enterInteger(const std::string& s, pdata& onto, std::string& errMsg) const {
    const long long mn = loadMin().i, mx = loadMax().i;
    long long n = mn - 1;
    long long divisor = 1, offset = 0;
    {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        if (end != s.c_str() && errno != ERANGE && v >= INT_MIN && v <= INT_MAX) n = v;
    }

    switch (ctrltype) {
        case ctl_fm_routing:
            // The routing names begin with a digit and a blank: let the name match decide.
            if (s.size() >= 2 && s[1] == ' ') n = mn - 1;
            break;
        case ctl_pitchbend_range:
            if (!extend_range) break;
            // The extended range counts cents.
            if (s.find('/') != std::string::npos) {
                if (Brevo::StorageQueries::tuningAppliedAfterModulation(storage)) {
                    errMsg = ratiosNotAllowed;
                    return false;
                }
                const auto cents = Brevo::StorageQueries::toneCents(s);
                if (!cents) {
                    // A ratio that is no tone (a zero or negative term, letters) sets two semitones.
                    n = 200;
                } else if (!std::isfinite(*cents)) {
                    errMsg = invalidInput;
                    return false;
                } else {
                    n = roundHalfAway(*cents);
                    divisor = 100;
                }
            } else {
                errno = 0;
                char* end = nullptr;
                const float x = std::strtof(s.c_str(), &end);
                if (end == s.c_str())
                    n = mn - 1;
                else if (errno == ERANGE || !std::isfinite(x))
                    n = mn - 2;
                else {
                    n = roundHalfAway(100.f * x);
                    divisor = 100;
                }
            }
            break;
        case ctl_split_point:
        case ctl_midi_key: {
            auto* patch = Brevo::StorageQueries::patchOf(storage);
            if (ctrltype == ctl_split_point && patch && patch->scenemode.value.i == 3) {
                // Channel split: channel c covers 8(c - 1) .. 8c - 1; take the highest of them.
                const auto digit = s.find_first_of("0123456789");
                const std::string rest = digit == std::string::npos ? "" : s.substr(digit);
                const double c = leadingNumber(rest).value_or(0.0);
                n = std::isnan(c) ? mn - 1 : Brevo::ParameterNumbers::truncSaturated(8.0 * c - 1.0);
                divisor = 8;
                offset = 1;
            } else if (n < mn && isNoteName(s)) {
                const double f = get_freq_from_note_name(s, 60.0);
                // Note frequencies map onto whole keys; round so that float noise cannot drop a key.
                n = Brevo::ParameterNumbers::truncSaturated(
                    std::floor(69.f + 12.f * std::log2(static_cast<float>(f / 440.0)) + 0.001f));
            }
            break;
        }
        default:
            break;
    }

    if (n >= mn && n <= mx) {
        onto.i = static_cast<int>(n);
        return true;
    }

    // Choice names. Only for ranges a menu could show: the unnamed full-range type has no names.
    if (mx - mn <= 65536) {
        for (long long v = mn; v <= mx; ++v) {
            const float pos =
                static_cast<float>(static_cast<double>(v - mn) * 0.99 / static_cast<double>(mx - mn) + 0.005);
            std::string shown = get_display(true, pos);
            if (shown.size() > 255) shown.resize(255);
            if (equalsIgnoreCase(shown, s)) {
                onto.i = static_cast<int>(v);
                return true;
            }
        }
    }

    const bool above = n > mx;
    const long long bound = above ? mx : mn;
    std::string unit = display_info.unit;
    getSemitonesOrKeys(unit);
    set_error_message(errMsg, fmt::format("{:d}", bound / divisor + offset), unit,
                      above ? TooLarge : TooSmall);
    return false;
}

bool Parameter::enterFloat(const std::string& s, pdata& onto, std::string& errMsg) const {
    if (display_info.max_label[0] && equalsIgnoreCase(s, display_info.max_label)) {
        onto.f = loadMax().f;
        return true;
    }
    if (display_info.min_label[0] && equalsIgnoreCase(s, display_info.min_label)) {
        onto.f = loadMin().f;
        return true;
    }

    const double x = leadingNumber(s).value_or(0.0);

    switch (display_kind) {
        case display_linear:
            return enterLinear(s, x, onto, errMsg);
        case display_exponential:
            return enterExponential(s, x, onto, errMsg);
        case display_decibel:
            return enterDecibel(x, onto, errMsg);
        case display_external:
            if (auto* ef = dynamic_cast<ParameterExternalFormatter*>(user_data)) {
                float r;
                if (ef->stringToValue(this, s.c_str(), r)) {
                    onto.f = std::clamp(r, loadMin().f, loadMax().f);
                    return true;
                }
            }
            return enterLinear(s, x, onto, errMsg);
        default:
            return enterPlainFloat(s, x, onto, errMsg);
    }
}

bool Parameter::enterLinear(const std::string& s, double x, pdata& onto, std::string& errMsg) const {
    if ((display_info.flags & ParameterDisplayInfo::ratiosAndTones) && s.find('/') != std::string::npos) {
        if (Brevo::StorageQueries::tuningAppliedAfterModulation(storage)) {
            errMsg = ratiosNotAllowed;
            return false;
        }
        if (auto cents = Brevo::StorageQueries::toneCents(s)) {
            x = *cents;
            if (display_info.flags & ParameterDisplayInfo::semitonesOrKeys) x /= 100.0;
        }
    }

    float factor = (can_extend_range() && extend_range) ? display_info.extend_factor : 1.f;
    if (can_be_absolute() && absolute) factor *= display_info.absolute_factor;

    auto v = static_cast<float>(x / display_info.scale / factor);
    float lowBound = loadMin().f;
    if ((display_info.flags & ParameterDisplayInfo::unipolarUnlessBipolar) && !is_bipolar()) {
        // A bipolar value shown as 0 .. 100 %.
        v = 2.f * v - 1.f;
        lowBound = 0.f;
    }
    if (std::isnan(v)) {
        errMsg = invalidInput;
        return false;
    }
    if (v >= loadMin().f && v <= loadMax().f) {
        onto.f = v;
        return true;
    }

    const bool above = v > loadMax().f;
    const float bound = above ? loadMax().f : lowBound;
    std::string unit = absolute ? display_info.absolute_unit : display_info.unit;
    getSemitonesOrKeys(unit);
    set_error_message(errMsg, fmt::format("{:g}", bound * factor * display_info.scale), unit,
                      above ? TooLarge : TooSmall);
    return false;
}

bool Parameter::enterExponential(const std::string& s, double x, pdata& onto, std::string& errMsg) const {
    if (display_info.flags & ParameterDisplayInfo::millisecondsBelowOne) {
        static const std::regex msPattern(R"((\d*(\.\d+)?)\s*(m|ms)$)",
                                          std::regex::ECMAScript | std::regex::icase);
        std::smatch m;
        if (std::regex_search(s, m, msPattern)) x = leadingNumber(m[1].str()).value_or(0.0) * 0.001;
    }
    // A text that begins with a note letter is a note name; what follows its octave (a unit) is ignored.
    if (display_info.note_entry) x = get_freq_from_note_name(s, x);

    if (x == 0.0) {
        if (display_info.min_display_value == 0.f) {
            onto.f = loadMin().f;
            return true;
        }
        errMsg = invalidInput;
        return false;
    }
    if (!(x > 0.0) || !std::isfinite(x)) {
        errMsg = invalidInput;
        return false;
    }

    const float v = std::log2(static_cast<float>(x / display_info.base)) / display_info.exponent_scale;
    if (v >= loadMin().f && v <= loadMax().f) {
        onto.f = v;
        return true;
    }
    const bool above = v > loadMax().f;
    const float bound = above ? loadMax().f : loadMin().f;
    const double shown = static_cast<double>(display_info.base) *
                         std::pow(2.0, static_cast<double>(bound) * display_info.exponent_scale);
    set_error_message(errMsg, fmt::format("{:g}", shown),
                      absolute ? display_info.absolute_unit : display_info.unit, above ? TooLarge : TooSmall);
    return false;
}

bool Parameter::enterDecibel(double x, pdata& onto, std::string& errMsg) const {
    if (std::isnan(x) || x == INFINITY) {
        errMsg = invalidInput;
        return false;
    }
    const float a = x == -INFINITY ? 0.f : std::min(std::pow(2.f, static_cast<float>(x) / 18.f), 2.f);
    if (a >= loadMin().f && a <= loadMax().f) {
        onto.f = a;
        return true;
    }
    const bool above = a > loadMax().f;
    const float bound = above ? loadMax().f : loadMin().f;
    set_error_message(errMsg, fmt::format("{:g}", std::clamp(18.f * std::log2(bound), -192.f, 96.f)), "dB",
                      above ? TooLarge : TooSmall);
    return false;
}

bool Parameter::enterPlainFloat(const std::string& s, double x, pdata& onto, std::string& errMsg) const {
    auto writeOrRange = [&](float v, const std::string& valueText, bool above) {
        if (std::isnan(v)) {
            errMsg = invalidInput;
            return false;
        }
        if (v >= loadMin().f && v <= loadMax().f) {
            onto.f = v;
            return true;
        }
        set_error_message(errMsg, valueText, "", above ? TooLarge : TooSmall);
        return false;
    };

    switch (ctrltype) {
        case ctl_fm_ratio: {
            if (absolute) {
                // A frequency: a note name or a number in Hz.
                const double f = get_freq_from_note_name(s, x);
                const float n = 69.f + 12.f * std::log2(static_cast<float>(f / 440.0));
                const float v = 16.f + 16.f * (n - 69.f) / 69.f;
                const bool above = v > loadMax().f;
                const float bound = above ? loadMax().f : loadMin().f;
                if (std::isnan(v)) {
                    errMsg = invalidInput;
                    return false;
                }
                if (v >= loadMin().f && v <= loadMax().f) {
                    onto.f = v;
                    return true;
                }
                set_error_message(
                    errMsg,
                    fmt::format("{:.2f}", 440.0 * std::pow(2.0, ((bound - 16.0) * 69.0 * 0.0625) / 12.0)),
                    "Hz", above ? TooLarge : TooSmall);
                return false;
            }

            // A ratio shown as "C : r" or "C : 1 / d": skip the prefix and any sign.
            const auto first = s.find_first_of("0123456789.");
            const std::string rest = first == std::string::npos ? std::string() : s.substr(first);
            float r;
            if (const auto slash = rest.find('/'); slash != std::string::npos) {
                const double a = leadingNumber(rest.substr(0, slash)).value_or(0.0);
                const double b = leadingNumber(rest.substr(slash + 1)).value_or(0.0);
                r = b == 0.0 ? 1.f : static_cast<float>(a / b);
            } else
                r = static_cast<float>(leadingNumber(rest).value_or(0.0));

            if (!extend_range) {
                const bool above = r > loadMax().f;
                return writeOrRange(r, fmt::format("C : {:.0f}", above ? loadMax().f : loadMin().f), above);
            }
            float v;
            if (r >= 1.f)
                v = static_cast<float>((static_cast<double>(r) - 1.0) * 16.0 / 31.0 + 16.0);
            else
                v = 16.f + (1.f - 1.f / r) * 0.516129f;
            const bool above = v > loadMax().f;
            return writeOrRange(
                v,
                above ? fmt::format("C : {:.0f}", loadMax().f) : fmt::format("C : 1 / {:.0f}", loadMax().f),
                above);
        }
        case ctl_compressor_ratio: {
            const auto v = static_cast<float>(x);
            const bool above = v > loadMax().f;
            return writeOrRange(v, fmt::format("1 : {:g}", above ? loadMax().f : loadMin().f), above);
        }
        default:
            return false;
    }
}
