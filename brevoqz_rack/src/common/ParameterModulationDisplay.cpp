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

void Parameter::get_display_of_modulation_depth(char* txt, float m, bool bp, ModulationDisplayMode mode,
                                                ModulationDisplayInfoWindowStrings* info) const {
    if (mode != DepthOnly && mode != DepthSummary && mode != RangeAndInfo) return;

    const bool hp = highPrecisionReadouts();
    const int d = decimalsShown(hp);
    const int dt = hp ? 6 : 2;
    float v = loadValue().f;
    const float mn = loadMin().f, mx = loadMax().f;

    if (metadata && metadata->supportsStringValue) {
        const vlk::basic_blocks::params::ParamMetaData::FeatureState fs{
            hp, can_extend_range() && extend_range, false, isTimeType(ctrltype) && isTempoSynced()};
        if (auto md = metadata->modulationNaturalToString(v, m, bp, fs)) {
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
            return;
        }
        std::cout << "Modulation formatting failed for [" << metadata->name << "]" << std::endl;
    }

    // Tempo-synced depths read in percent of the value, next to the note length the knob shows.
    auto tempoSynced = [&](bool fillInfo) {
        const std::string ts = tempoSyncNotationValue(v * display_info.rate_sign);
        if (mode == DepthOnly || (mode == DepthSummary && !bp))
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
    };

    switch (display_kind) {
        case display_linear:
        case display_external: {
            std::string u = display_info.unit;
            getSemitonesOrKeys(u);
            if ((display_info.flags & ParameterDisplayInfo::unipolarUnlessBipolar) && !is_bipolar())
                m *= 0.5f;
            if (can_extend_range() && extend_range) v = get_extended(v);
            if (can_be_absolute() && absolute) {
                v *= display_info.absolute_factor;
                m *= display_info.absolute_factor;
                u = display_info.absolute_unit;
            }
            m *= display_info.scale;
            if (mode == RangeAndInfo) v *= display_info.scale;
            const char* uc = u.c_str();

            if (mode == DepthOnly || (mode == DepthSummary && !bp))
                copyOut(txt, printf_string("%.*f %s", d, m, uc));
            else if (mode == DepthSummary)
                copyOut(txt, printf_string("%s %.*f %s", twoWaySign(m), d, std::fabs(m), uc));
            else {
                if (bp)
                    copyOut(txt,
                            printf_string("%.*f %s %.*f %s %.*f %s", d, v - m, "<", d, v, ">", d, v + m, uc));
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
            return;
        }
        case display_exponential: {
            if (isTempoSynced()) {
                tempoSynced(true);
                return;
            }
            auto shown = [&](float x) {
                return display_info.base * std::pow(2.f, display_info.exponent_scale * x);
            };
            float b0 = shown(v), bu = shown(v + m), bd = shown(v - m);
            std::string u = display_info.unit;
            getSemitonesOrKeys(u);
            if (display_info.flags & ParameterDisplayInfo::displayMinValue) {
                if (v <= mn) b0 = display_info.min_display_value;
                if (v - m <= mn) bd = display_info.min_display_value;
                if (v + m <= mn) bu = display_info.min_display_value;
            }
            if (display_info.note_entry_limit > 0.f) {
                bu = std::min(bu, display_info.note_entry_limit);
                bd = std::min(bd, display_info.note_entry_limit);
            }
            const bool maxLabel = display_info.flags & ParameterDisplayInfo::useMaxLabel;

            if (mode == DepthOnly)
                copyOut(txt, printf_string("%.*f %s", d, bu - b0, u.c_str()));
            else if (mode == DepthSummary) {
                if (maxLabel && v + m >= mx)
                    copyOut(txt, display_info.max_label);
                else
                    copyOut(txt, printf_string("%s%.*f %s", bu - b0 > 0.f ? "+" : "", d, bu - b0, u.c_str()));
            } else {
                float k = 1.f;
                int db = d;
                std::string unit = u;
                if ((display_info.flags & ParameterDisplayInfo::millisecondsBelowOne) && b0 < 1.f) {
                    k = 1000.f;
                    unit = "ms";
                    db = hp ? 2 : 1;
                }
                const char* uc = unit.c_str();
                if (bp)
                    copyOut(txt, printf_string("%.*f %s %.*f %s %.*f %s", d, bd * k, "<", db, b0 * k, ">", d,
                                               bu * k, uc));
                else
                    copyOut(txt, printf_string("%.*f %s %.*f %s", db, b0 * k, ">", d, bu * k, uc));
                if (info) {
                    info->baseText = printf_string("%.*f %s", db, b0 * k, uc);
                    info->upperValueText = printf_string("%.*f", d, bu * k);
                    info->upperChangeText =
                        printf_string("%s%.*f", bu - b0 > 0.f ? "+" : "", d, (bu - b0) * k);
                    info->lowerValueText = bp ? printf_string("%.*f", d, bd * k) : "";
                    info->lowerChangeText =
                        bp ? printf_string("%s%.*f", bd - b0 > 0.f ? "+" : "", d, (bd - b0) * k) : "";
                    if (bp && maxLabel) {
                        if (v >= mx) info->baseText = display_info.max_label;
                        if (v + m >= mx)
                            info->upperValueText = info->upperChangeText = display_info.max_label;
                        if (v - m >= mx)
                            info->lowerValueText = info->lowerChangeText = display_info.max_label;
                    }
                }
            }
            return;
        }
        case display_decibel: {
            auto dB = [](float x) { return std::clamp(18.f * std::log2(x), -192.f, 96.f); };
            const float b = dB(v), up = dB(std::max(v + m, 0.0000001f)), dn = dB(std::max(v - m, 0.0000001f));
            const char* unit = display_info.unit;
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
            return;
        }
        default:
            break;
    }

    // Plain float types.
    if (ctrltype == ctl_off_on) {
        const float s = display_info.scale;
        const char* unit = display_info.unit;
        if (mode != RangeAndInfo)
            copyOut(txt, printf_string("%.*f %s", d, m * s, unit));
        else {
            copyOut(txt, printf_string("%.*f %s %.*f %s", d, v * s, ">", d, (v + m) * s, unit));
            if (info) {
                info->baseText = printf_string("%.*f %s", d, v * s, unit);
                info->upperValueText = printf_string("%.*f", d, (v + m) * s);
                info->upperChangeText = printf_string("%s%.*f", s * m > 0.f ? "+" : "", d, m * s);
                info->lowerValueText = "";
                info->lowerChangeText = "";
            }
        }
        return;
    }

    if (ctrltype == ctl_fm_ratio) {
        if (absolute) {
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
        auto ratioText = [&](float e, const char* inverseFormat) {
            return e < 0.f ? printf_string(inverseFormat, dt, -e) : printf_string("C : %.*f", dt, e);
        };
        if (extend_range) {
            const float r = m >= 0.f ? m - 1.f : m + 1.f;
            const float q = (r + 31.f) * 0.015625f;
            const float n = 2.f * (31.f * q);
            if (mode == DepthOnly || (mode == DepthSummary && !bp))
                copyOut(txt, printf_string("C : %.*f", dt, n));
            else if (mode == DepthSummary)
                copyOut(txt, printf_string("C : %s %.*f", twoWaySign(m), dt, std::fabs(n)));
            else {
                if (info) {
                    info->baseText = ratioText(get_extended(v), "C : 1 / %.*f");
                    info->upperValueText = ratioText(get_extended(v + 32.f * q), "C : 1 / %.*f");
                    info->upperChangeText = printf_string("%.*f", dt, n);
                    if (bp) {
                        info->lowerValueText = ratioText(get_extended(v - 32.f * q), "C : 1/%.*f");
                        info->lowerChangeText = printf_string("%.*f", dt, -n);
                    }
                }
                copyOut(txt, printf_string("C: %.*f %s %.*f", 2, v, twoWaySign(m), 2, std::fabs(m)));
            }
            return;
        }
        if (mode == DepthOnly || (mode == DepthSummary && !bp))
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
        return;
    }

    if (isTempoSynced()) {
        tempoSynced(false);
        return;
    }

    // Every other type: the raw value in percent.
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
