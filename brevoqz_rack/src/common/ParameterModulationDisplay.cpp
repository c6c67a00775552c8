// Modulation depth display: the texts a modulation-depth control shows for a depth on a parameter.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "Parameter.h"

namespace {
std::string printf_string(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

void copyOut(char* txt, const std::string& s) {
    std::snprintf(txt, 256, "%s", s.c_str());
}

const char* twoWaySign(float m) {
    return m >= 0.f ? "+/-" : "-/+";
}

bool isTimeType(int t) {
    return (t >= 52 && t <= 55) || (t >= 61 && t <= 64) || t == 132;
}
}  // namespace

// One request for a depth's texts: the value and depth as the display kind reshapes them, and the
// decimals the readout uses. Each display kind writes its texts in its own step.
struct Parameter::ModulationDepthText {
    const Parameter& p;
    char* txt;
    float v, m;
    bool bp;
    ModulationDisplayMode mode;
    ModulationDisplayInfoWindowStrings* info;
    bool hp;
    int d;   // decimals of the readout
    int dt;  // decimals of percent and ratio readouts
    float mn, mx;

    bool depthAlone() const { return mode == DepthOnly || (mode == DepthSummary && !bp); }
    bool fromMetadata() const;
    void tempoSynced(bool fillInfo) const;
    void linear();
    void exponential() const;
    void decibel() const;
    void offOn() const;
    void fmRatio() const;
    void fmRatioExtended() const;
    void percent() const;
};

bool Parameter::ModulationDepthText::fromMetadata() const {
    const auto& metadata = p.metadata;
    const vlk::basic_blocks::params::ParamMetaData::FeatureState fs{
        hp, p.can_extend_range() && p.extend_range, false, isTimeType(p.ctrltype) && p.isTempoSynced()};
    auto md = metadata->modulationNaturalToString(v, m, bp, fs);
    if (!md) return false;
    if (mode == DepthOnly)
        copyOut(txt, md->depthText);
    else if (mode == DepthSummary)
        copyOut(txt, md->depthSummary);
    else {
        if (info) {
            info->baseText = md->baseText;
            info->upperValueText = md->upperValueText;
            info->lowerValueText = md->lowerValueText;
            info->upperChangeText = md->upperChangeText;
            info->lowerChangeText = md->lowerChangeText;
        }
        copyOut(txt, md->rangeText);
    }
    return true;
}

// Tempo-synced depths read in percent of the value, next to the note length the knob shows.
void Parameter::ModulationDepthText::tempoSynced(bool fillInfo) const {
    const std::string ts = p.tempoSyncNotationValue(v * p.display_info.rate_sign);
    if (depthAlone())
        copyOut(txt, printf_string("%.*f %c", dt, m * 100.f, '%'));
    else if (mode == DepthSummary)
        copyOut(txt, printf_string("+/- %.*f %c", dt, m * 100.f, '%'));
    else {
        if (bp)
            copyOut(txt, printf_string("%.*f %s %s %s %.*f %c", dt, -m * 100.f, "<", ts.c_str(), ">", dt,
                                       m * 100.f, '%'));
        else
            copyOut(txt, printf_string("%s %s %.*f %c", ts.c_str(), ">", dt, m * 100.f, '%'));
        if (fillInfo && info) {
            info->baseText = ts;
            info->upperValueText = info->upperChangeText = printf_string("%.*f %c", dt, m * 100.f, '%');
            info->lowerValueText = info->lowerChangeText = printf_string("%.*f %c", dt, -m * 100.f, '%');
        }
    }
}

// Reshapes value and depth (halved unipolar depth, extended range, absolute units, scale) first.
void Parameter::ModulationDepthText::linear() {
    const ParameterDisplayInfo& di = p.display_info;
    std::string u = di.unit;
    p.getSemitonesOrKeys(u);
    if ((di.flags & ParameterDisplayInfo::unipolarUnlessBipolar) && !p.is_bipolar()) m *= 0.5f;
    if (p.can_extend_range() && p.extend_range) v = p.get_extended(v);
    if (p.can_be_absolute() && p.absolute) {
        v *= di.absolute_factor;
        m *= di.absolute_factor;
        u = di.absolute_unit;
    }
    m *= di.scale;
    if (mode == RangeAndInfo) v *= di.scale;
    const char* uc = u.c_str();

    if (depthAlone())
        copyOut(txt, printf_string("%.*f %s", d, m, uc));
    else if (mode == DepthSummary)
        copyOut(txt, printf_string("%s %.*f %s", twoWaySign(m), d, std::fabs(m), uc));
    else {
        if (bp)
            copyOut(txt, printf_string("%.*f %s %.*f %s %.*f %s", d, v - m, "<", d, v, ">", d, v + m, uc));
        else
            copyOut(txt, printf_string("%.*f %s %.*f %s", d, v, ">", d, v + m, uc));
        if (info) {
            info->baseText = printf_string("%.*f %s", d, v, uc);
            info->upperValueText = printf_string("%.*f", d, v + m);
            info->upperChangeText = printf_string("%s%.*f", m > 0.f ? "+" : "", d, m);
            info->lowerValueText = bp ? printf_string("%.*f", d, v - m) : "";
            info->lowerChangeText = bp ? printf_string("%s%.*f", m < 0.f ? "+" : "", d, -m) : "";
        }
    }
}

void Parameter::ModulationDepthText::exponential() const {
    const ParameterDisplayInfo& di = p.display_info;
    auto shown = [&](float x) { return di.base * std::pow(2.f, di.exponent_scale * x); };
    float b0 = shown(v), bu = shown(v + m), bd = shown(v - m);
    std::string u = di.unit;
    p.getSemitonesOrKeys(u);
    if (di.flags & ParameterDisplayInfo::displayMinValue) {
        if (v <= mn) b0 = di.min_display_value;
        if (v - m <= mn) bd = di.min_display_value;
        if (v + m <= mn) bu = di.min_display_value;
    }
    if (di.note_entry_limit > 0.f) {
        bu = std::min(bu, di.note_entry_limit);
        bd = std::min(bd, di.note_entry_limit);
    }
    const bool maxLabel = di.flags & ParameterDisplayInfo::useMaxLabel;

    if (mode == DepthOnly) {
        copyOut(txt, printf_string("%.*f %s", d, bu - b0, u.c_str()));
        return;
    }
    if (mode == DepthSummary) {
        if (maxLabel && v + m >= mx)
            copyOut(txt, di.max_label);
        else
            copyOut(txt, printf_string("%s%.*f %s", bu - b0 > 0.f ? "+" : "", d, bu - b0, u.c_str()));
        return;
    }
    float k = 1.f;
    int db = d;
    std::string unit = u;
    if ((di.flags & ParameterDisplayInfo::millisecondsBelowOne) && b0 < 1.f) {
        k = 1000.f;
        unit = "ms";
        db = hp ? 2 : 1;
    }
    const char* uc = unit.c_str();
    if (bp)
        copyOut(txt,
                printf_string("%.*f %s %.*f %s %.*f %s", d, bd * k, "<", db, b0 * k, ">", d, bu * k, uc));
    else
        copyOut(txt, printf_string("%.*f %s %.*f %s", db, b0 * k, ">", d, bu * k, uc));
    if (!info) return;
    info->baseText = printf_string("%.*f %s", db, b0 * k, uc);
    info->upperValueText = printf_string("%.*f", d, bu * k);
    info->upperChangeText = printf_string("%s%.*f", bu - b0 > 0.f ? "+" : "", d, (bu - b0) * k);
    info->lowerValueText = bp ? printf_string("%.*f", d, bd * k) : "";
    info->lowerChangeText = bp ? printf_string("%s%.*f", bd - b0 > 0.f ? "+" : "", d, (bd - b0) * k) : "";
    if (bp && maxLabel) {
        if (v >= mx) info->baseText = di.max_label;
        if (v + m >= mx) info->upperValueText = info->upperChangeText = di.max_label;
        if (v - m >= mx) info->lowerValueText = info->lowerChangeText = di.max_label;
    }
}

void Parameter::ModulationDepthText::decibel() const {
    auto dB = [](float x) { return std::clamp(18.f * std::log2(x), -192.f, 96.f); };
    const float b = dB(v), up = dB(std::max(v + m, 0.0000001f)), dn = dB(std::max(v - m, 0.0000001f));
    const char* unit = p.display_info.unit;
    auto text = [&](float x) {
        return x > -192.f ? printf_string("%.*f %s", d, x, unit) : printf_string("-inf %s", unit);
    };
    if (mode != RangeAndInfo) {
        copyOut(txt, printf_string("%.*f %s", d, up - b, unit));
        return;
    }
    const std::string bt = text(b), ut = text(up), lt = text(dn);
    if (info) {
        info->baseText = bt;
        info->upperValueText = ut;
        info->lowerValueText = bp ? lt : "";
        info->upperChangeText = printf_string("%s%.*f %s", up - b > 0.f ? "+" : "", d, up - b, unit);
        info->lowerChangeText =
            bp ? printf_string("%s%.*f %s", dn - b > 0.f ? "+" : "", d, dn - b, unit) : "";
    }
    if (bp)
        copyOut(txt, lt + " < " + bt + " > " + ut);
    else
        copyOut(txt, bt + " > " + ut);
}

void Parameter::ModulationDepthText::offOn() const {
    const float s = p.display_info.scale;
    const char* unit = p.display_info.unit;
    if (mode != RangeAndInfo) {
        copyOut(txt, printf_string("%.*f %s", d, m * s, unit));
        return;
    }
    copyOut(txt, printf_string("%.*f %s %.*f %s", d, v * s, ">", d, (v + m) * s, unit));
    if (info) {
        info->baseText = printf_string("%.*f %s", d, v * s, unit);
        info->upperValueText = printf_string("%.*f", d, (v + m) * s);
        info->upperChangeText = printf_string("%s%.*f", s * m > 0.f ? "+" : "", d, m * s);
        info->lowerValueText = "";
        info->lowerChangeText = "";
    }
}

// An absolute FM ratio reads in Hz; a relative one as the carrier's ratio.
void Parameter::ModulationDepthText::fmRatio() const {
    if (p.absolute) {
        auto F = [](float x) { return 440.0 * std::pow(2.0, (x - 16.0) * 0.0625 * 69.0 / 12.0); };
        const double fb = F(v), fu = F(v + m), fd = F(v - m);
        if (mode != RangeAndInfo)
            copyOut(txt, printf_string("%.*f Hz", dt, fu - fb));
        else if (info) {
            info->baseText = printf_string("%.*f Hz", dt, fb);
            info->upperValueText = printf_string("%.*f Hz", dt, fu);
            info->lowerValueText = printf_string("%.*f Hz", dt, fd);
            info->upperChangeText = printf_string("%.*f Hz", dt, fu - fb);
            info->lowerChangeText = printf_string("%.*f Hz", dt, fb - fd);
            copyOut(txt, printf_string("%.*f Hz %.*f Hz %.*f Hz", dt, fd, dt, fb, dt, fu));
        }
        return;
    }
    if (p.extend_range) {
        fmRatioExtended();
        return;
    }
    if (depthAlone())
        copyOut(txt, printf_string("C : %.*f", dt, m));
    else if (mode == DepthSummary)
        copyOut(txt, printf_string("C : %s %.*f", twoWaySign(m), dt, std::fabs(m)));
    else {
        if (info) {
            info->baseText = printf_string("C : %.*f", dt, v);
            info->upperValueText = printf_string("%.*f", dt, v + m);
            info->upperChangeText = printf_string("%.*f", dt, m);
            if (bp) {
                info->lowerValueText = printf_string("%.*f", dt, v - m);
                info->lowerChangeText = printf_string("%.*f", dt, -m);
            }
        }
        copyOut(txt, printf_string("C: %.*f %s %.*f", 2, v, twoWaySign(m), 2, std::fabs(m)));
    }
}

void Parameter::ModulationDepthText::fmRatioExtended() const {
    auto ratioText = [&](float e, const char* inverseFormat) {
        return e < 0.f ? printf_string(inverseFormat, dt, -e) : printf_string("C : %.*f", dt, e);
    };
    const float r = m >= 0.f ? m - 1.f : m + 1.f;
    const float q = (r + 31.f) * 0.015625f;
    const float n = 2.f * (31.f * q);
    if (depthAlone())
        copyOut(txt, printf_string("C : %.*f", dt, n));
    else if (mode == DepthSummary)
        copyOut(txt, printf_string("C : %s %.*f", twoWaySign(m), dt, std::fabs(n)));
    else {
        if (info) {
            info->baseText = ratioText(p.get_extended(v), "C : 1 / %.*f");
            info->upperValueText = ratioText(p.get_extended(v + 32.f * q), "C : 1 / %.*f");
            info->upperChangeText = printf_string("%.*f", dt, n);
            if (bp) {
                info->lowerValueText = ratioText(p.get_extended(v - 32.f * q), "C : 1/%.*f");
                info->lowerChangeText = printf_string("%.*f", dt, -n);
            }
        }
        copyOut(txt, printf_string("C: %.*f %s %.*f", 2, v, twoWaySign(m), 2, std::fabs(m)));
    }
}

// Every other type: the raw value in percent.
void Parameter::ModulationDepthText::percent() const {
    if (mode == DepthOnly)
        copyOut(txt, printf_string("%.*f", d, m * 100.f));
    else if (mode == DepthSummary)
        copyOut(txt, printf_string("%.*f ... %.*f %c", d, (bp ? v - m : v) * 100.f, d, (v + m) * 100.f, '%'));
    else if (bp)
        copyOut(txt, printf_string("%.*f %s %.*f %s %.*f %c", d, (v - m) * 100.f, "<", d, v * 100.f, ">", d,
                                   (v + m) * 100.f, '%'));
    else
        copyOut(txt, printf_string("%.*f %s %.*f %c", d, v * 100.f, ">", d, (v + m) * 100.f, '%'));
}

void Parameter::get_display_of_modulation_depth(char* txt, float m, bool bp, ModulationDisplayMode mode,
                                                ModulationDisplayInfoWindowStrings* info) const {
    if (mode != DepthOnly && mode != DepthSummary && mode != RangeAndInfo) return;

    const bool hp = highPrecisionReadouts();
    ModulationDepthText t{*this, txt, loadValue().f,     m,          bp,          mode,
                          info,  hp,  decimalsShown(hp), hp ? 6 : 2, loadMin().f, loadMax().f};

    if (metadata && metadata->supportsStringValue) {
        if (t.fromMetadata()) return;
        std::cout << "Modulation formatting failed for [" << metadata->name << "]" << std::endl;
    }
    switch (display_kind) {
        case display_linear:
        case display_external:
            t.linear();
            return;
        case display_exponential:
            if (isTempoSynced())
                t.tempoSynced(true);
            else
                t.exponential();
            return;
        case display_decibel:
            t.decibel();
            return;
        default:
            break;
    }
    if (ctrltype == ctl_off_on)
        t.offOn();
    else if (ctrltype == ctl_fm_ratio)
        t.fmRatio();
    else if (isTempoSynced())
        t.tempoSynced(false);
    else
        t.percent();
}
