// Modulation depth entry: reads a typed depth in the units the depth display shows and returns it as a
// fraction of the parameter's range. Anything that is refused comes back with valid false. Outside
// the metadata route a text without a number reads as the number 0.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "Parameter.h"
#include "ParameterNumbers.h"
#include "StorageQueries.h"

namespace {
using Brevo::ParameterNumbers::leadingNumber;

const char* const outOfBounds = "Input is out of bounds!";
const char* const invalidInput = "Invalid value input!";
const char* const ratiosNotAllowed = "Ratios not allowed when tuning after modulation!";

std::optional<float> standardFloat(const std::string& s) {
    try {
        return std::stof(s);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

// One typed depth being read: the text, its leading number, the parameter's value and bounds, and
// where the verdict goes. Each display kind reads the text in its own step.
struct Parameter::ModulationDepthEntry {
    const Parameter& p;
    const std::string& s;
    std::string& errMsg;
    bool& valid;
    double x;  // the leading number, or 0
    float v, mn, mx;
    std::string unit;

    float refuse(const char* message) const {
        if (message) errMsg = message;
        valid = false;
        return 0.f;
    }
    void limitMessage(double limit, bool above, const std::string& u) const {
        set_error_message(errMsg, fmt::format("{:g}", limit), u, above ? TooLarge : TooSmall);
        valid = false;
    }
    float extendedRange() const {
        if (p.extend_range) return p.get_extended(mx) - p.get_extended(mn);
        return mx - mn;
    }
    float linear();
    float exponential() const;
    float typedExponentialDepth(char c, const std::string& rest, float r, bool& taken) const;
    float decibel() const;
    float fmRatio() const;
    float fmRatioExtended(const std::string& rest, double y) const;
    float offOn() const;
    float plain() const;
};

namespace {
// Depths typed for parameters that describe themselves: a linear depth in display units, or an
// exponential target relative to the shown value.
float metadataDepth(const vlk::basic_blocks::params::ParamMetaData& md, float value, const std::string& s,
                    std::string& errMsg, bool& valid) {
    auto refuse = [&]() {
        valid = false;
        return 0.f;
    };
    const float range = md.maxValue - md.minValue;
    using MD = vlk::basic_blocks::params::ParamMetaData;
    if (md.displayMode == MD::LINEAR) {
        auto x = standardFloat(s);
        if (!x) return refuse();
        const float depth = *x / md.displayFactor;
        if (std::fabs(depth) <= range) {
            valid = true;
            return depth / range;
        }
        errMsg = fmt::format("Maximum depth: {} {}", range * md.displayFactor, md.unit);
        return refuse();
    }
    if (md.displayMode == MD::A_TWO_TO_THE_B) {
        auto x = standardFloat(s);
        if (!x) return refuse();
        const double v = value;
        const double p0 = md.displayFactor * std::pow(2.0, md.powerSlope * v);
        const double target = *x + p0;
        if (target < 0.0) return refuse();
        const double t = std::log2(target / md.displayFactor) / md.powerSlope;
        if (t >= -range && t <= range) {
            valid = true;
            return static_cast<float>((t - v) / range);
        }
        return refuse();
    }
    return refuse();
}
}  // namespace

float Parameter::ModulationDepthEntry::linear() {
    const ParameterDisplayInfo& di = p.display_info;
    if ((di.flags & ParameterDisplayInfo::ratiosAndTones) && s.find('/') != std::string::npos) {
        if (Brevo::StorageQueries::tuningAppliedAfterModulation(p.storage)) return refuse(ratiosNotAllowed);
        if (auto cents = Brevo::StorageQueries::toneCents(s); cents && std::isfinite(*cents)) {
            x = *cents;
            if (di.flags & ParameterDisplayInfo::semitonesOrKeys) x /= 100.0;
        }
    }
    x /= di.scale;
    float lo = mn, hi = mx;
    if ((di.flags & ParameterDisplayInfo::unipolarUnlessBipolar) && !p.is_bipolar()) {
        x *= 2.0;
        lo = 0.f;
    }
    float limitFactor = 1.f;
    if (p.can_be_absolute() && p.absolute) {
        x /= di.absolute_factor;
        limitFactor = di.absolute_factor;
    }
    float r = mx - mn;
    if (p.can_extend_range() && p.extend_range) {
        lo = p.get_extended(mn);
        hi = p.get_extended(mx);
        r = hi - lo;
    }
    const auto depth = static_cast<float>(x / r);
    if (depth >= -1.f && depth <= 1.f) return depth;
    const float limit = (hi - lo) * di.scale * limitFactor;
    limitMessage(depth < -1.f ? -limit : limit, depth > 1.f, unit);
    return depth;
}

// A leading N is a depth in notes, C in cents, T a tone or ratio; `taken` tells whether the prefix
// decided the answer.
float Parameter::ModulationDepthEntry::typedExponentialDepth(char c, const std::string& rest, float r,
                                                             bool& taken) const {
    taken = true;
    if (c == 'N' || c == 'n' || c == 'C' || c == 'c') {
        const double n = leadingNumber(rest).value_or(0.0);
        return static_cast<float>((c == 'N' || c == 'n') ? n / r : n / 100.0 / r);
    }
    if (c == 'T' || c == 't') {
        if (Brevo::StorageQueries::tuningAppliedAfterModulation(p.storage)) return refuse(ratiosNotAllowed);
        if (auto cents = Brevo::StorageQueries::toneCents(rest); cents && std::isfinite(*cents))
            return static_cast<float>(*cents / 100.0 / r);
    }
    taken = false;
    return 0.f;
}

float Parameter::ModulationDepthEntry::exponential() const {
    const ParameterDisplayInfo& di = p.display_info;
    const double a = di.base, b = di.exponent_scale;
    const float r = extendedRange();
    if (p.temposync) return static_cast<float>((x / 100.0) / r);
    if ((di.flags & ParameterDisplayInfo::typedModulationDepth) && !s.empty()) {
        bool taken = false;
        const float depth = typedExponentialDepth(s[0], s.substr(1), r, taken);
        if (taken) return depth;
    }
    const double pw = std::pow(2.0, b * v);
    const double p0 = a * pw;
    const double target = a * (x / a + pw);
    if (target <= 0.0) {
        limitMessage(-p0, false, unit);
        return 0.f;
    }
    const float depth = (std::log2(static_cast<float>(target / a)) / static_cast<float>(b) - v) / r;
    if (depth < -1.f)
        limitMessage(-p0, false, unit);
    else if (depth > 1.f)
        limitMessage(a * std::pow(2.0, b * (v + r)) - p0, true, unit);
    if (di.note_entry_limit > 0.f && target > di.note_entry_limit)
        limitMessage(di.note_entry_limit - p0, true, unit);
    return depth;
}

float Parameter::ModulationDepthEntry::decibel() const {
    if (std::isnan(x)) return refuse(invalidInput);
    float lo = mn, hi = mx;
    if (p.extend_range) {
        lo = p.get_extended(mn);
        hi = p.get_extended(mx);
    }
    auto dB = [](float y) { return std::clamp(18.f * std::log2(y), -192.f, 96.f); };
    const float maxDb = dB(mx);
    if (x < -192.0 - maxDb) limitMessage(-192.f - maxDb, false, "dB");
    const float vDb = dB(v);
    const float target = std::pow(2.f, (static_cast<float>(x) + vDb) / 18.f);
    const float depth = (target - v) / (hi - lo);
    if (depth > 1.f) limitMessage(18.f * std::log2(v + (hi - lo)) - vDb, true, "dB");
    return depth;
}

float Parameter::ModulationDepthEntry::fmRatio() const {
    // Everything before the number is skipped: the "C : " the display puts in front, and a minus
    // sign with it, so a typed ratio depth is never downward.
    const auto first = s.find_first_of("0123456789,.");
    const std::string rest = first == std::string::npos ? std::string() : s.substr(first);
    const double y = leadingNumber(rest).value_or(0.0);

    if (p.absolute) {
        const double f0 = 440.0 * std::pow(2.0, (v - 16.0) * 0.0625 * 69.0 / 12.0);
        if (f0 + y <= 0.0) return refuse(invalidInput);
        return static_cast<float>((12.0 * std::log2((f0 + y) / 440.0) / 69.0 - (v - 16.0) * 0.0625) * 0.5);
    }
    if (p.extend_range) return fmRatioExtended(rest, y);
    const auto depth = static_cast<float>(y / (mx - mn));
    if (depth < -1.f || depth > 1.f) valid = false;
    return depth;
}

// The extended ratio takes "p/q" as well as a plain ratio; ratios below 1 count downwards.
float Parameter::ModulationDepthEntry::fmRatioExtended(const std::string& rest, double y) const {
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        const double p = leadingNumber(rest.substr(0, slash)).value_or(0.0);
        const double q = leadingNumber(rest.substr(slash + 1)).value_or(0.0);
        if (q == 0.0) return 0.016649324f;
        y = p / q;
        if (y < 1.0) y = -1.0 / (p / q);
    }
    double sv = y * 64.0 / 62.0 - 31.0;
    sv += y < 0.0 ? 1.0 : -1.0;
    const double u = sv >= -32.0 ? (sv + 1.0) * 16.0 / 31.0 + 16.0 : (sv - 1.0) * 16.0 / 31.0 + 16.0;
    return static_cast<float>(u * 0.03125);
}

float Parameter::ModulationDepthEntry::offOn() const {
    const ParameterDisplayInfo& di = p.display_info;
    const auto depth = static_cast<float>((x / di.scale) / (mx - mn));
    if (depth > 1.f)
        limitMessage(di.scale * (mx - mn), true, di.unit);
    else if (depth < -1.f)
        limitMessage(-(mx - mn) * di.scale, false, di.unit);
    return depth;
}

// Every other type: a fraction of the (extended) range.
float Parameter::ModulationDepthEntry::plain() const {
    const float r = extendedRange();
    const auto depth = static_cast<float>(x / r);
    if (depth > 1.f)
        limitMessage(r, true, unit);
    else if (depth < -1.f)
        limitMessage(-r, false, unit);
    return depth;
}

float Parameter::calculate_modulation_value_from_string(const std::string& s, std::string& errMsg,
                                                        bool& valid) {
    if (metadata && metadata->supportsStringValue) return metadataDepth(*metadata, value.f, s, errMsg, valid);

    errMsg = outOfBounds;
    valid = true;
    std::string unit = absolute ? display_info.absolute_unit : display_info.unit;
    getSemitonesOrKeys(unit);
    ModulationDepthEntry e{*this,   s,           errMsg,      valid, leadingNumber(s).value_or(0.0),
                           value.f, loadMin().f, loadMax().f, unit};

    switch (display_kind) {
        case display_linear:
        case display_external:
            return e.linear();
        case display_exponential:
            return e.exponential();
        case display_decibel:
            return e.decibel();
        default:
            break;
    }
    if (ctrltype == ctl_fm_ratio) return e.fmRatio();
    if (ctrltype == ctl_off_on) return e.offOn();
    return e.plain();
}
