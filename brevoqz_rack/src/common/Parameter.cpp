#include "Parameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "ParameterNumbers.h"
#include "skin/Skin.h"

const char fxslot_shortnames[16][8] = {"FX A1", "FX A2", "FX B1", "FX B2", "FX S1", "FX S2",
                                       "FX G1", "FX G2", "FX A3", "FX A4", "FX B3", "FX B4",
                                       "FX S3", "FX S4", "FX G3", "FX G4"};

std::atomic<uint8_t> parameterNameUpdated{0};

namespace {
void copyCut(char* dst, const char* src, size_t cap) {
    if (!src) src = "";
    std::snprintf(dst, cap, "%s", src);
}

// Formats into a fixed text field, cutting what does not fit; the field always ends terminated.
template <typename... Args>
void formatCut(char* dst, size_t cap, fmt::format_string<Args...> f, Args&&... args) {
    auto res = fmt::format_to_n(dst, cap - 1, f, std::forward<Args>(args)...);
    *res.out = 0;
}

void markNameUpdated() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    parameterNameUpdated.store(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

float nearest(float x) {
    return std::floor(x + 0.5f);
}

// 0.005 + 0.99 (v - min) / (max - min); the differences are taken in 64 bits so that the full-range
// integer type cannot overflow.
float integerPosition(int v, int mn, int mx) {
    return static_cast<float>(static_cast<double>(static_cast<float>(int64_t{v} - mn)) * 0.99 /
                                  static_cast<double>(static_cast<float>(int64_t{mx} - mn)) +
                              0.005);
}

bool isOneOf(int t, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), t) != list.end();
}
}  // namespace

void get_prefix(char* out, ControlGroup group, int entry, int scene) {
    char part[16];
    switch (group) {
        case group_osc:
            formatCut(part, sizeof(part), "osc{}_", entry + 1);
            break;
        case group_filter:
            formatCut(part, sizeof(part), "filter{}_", entry + 1);
            break;
        case group_envelope:
            formatCut(part, sizeof(part), "env{}_", entry + 1);
            break;
        case group_fx:
            formatCut(part, sizeof(part), "fx{}_", entry + 1);
            break;
        default:
            part[0] = 0;
            break;
    }
    if (scene == 1 || scene == 2)
        formatCut(out, 256, "{:c}_{}", static_cast<char>('a' + scene - 1), static_cast<const char*>(part));
    else
        formatCut(out, 256, "{}", static_cast<const char*>(part));
}

Parameter::Parameter() = default;
Parameter::~Parameter() = default;

Parameter* Parameter::assign(std::shared_ptr<ParameterIDCounter::ParameterIDPromise> idp, int sceneIndex,
                             const char* name, const char* dispname, std::string_view path, int ctrlType,
                             const Brevo::Skin::Connector& connector, int sceneNumber, ControlGroup group,
                             int groupEntry, bool modulateable, int style, bool defaultDeactivation) {
    std::string cid;
    int x = 0, y = 0;
    if (connector.payload) {
        cid = connector.payload->id;
        x = static_cast<int>(connector.payload->x);
        y = static_cast<int>(connector.payload->y);
    }
    assign(std::move(idp), sceneIndex, name, dispname, path, ctrlType, cid, x, y, sceneNumber, group,
           groupEntry, modulateable, style, defaultDeactivation);
    has_connector = true;
    return this;
}

Parameter* Parameter::assign(std::shared_ptr<ParameterIDCounter::ParameterIDPromise> idp, int sceneIndex,
                             const char* name, const char* dispname, std::string_view path, int ctrlType,
                             const std::string& connectorId, int x, int y, int sceneNumber,
                             ControlGroup group, int groupEntry, bool modulateable, int style,
                             bool defaultDeactivation) {
    id_promise = idp.get();
    scene_index = sceneIndex;
    scene = sceneNumber;
    ctrlgroup = group;
    ctrlgroup_entry = groupEntry;
    can_modulate = modulateable;
    ctrlstyle = style;
    pos_x = x;
    pos_y = y;
    storage = nullptr;
    id = -1;

    copyCut(connector_id, connectorId.c_str(), sizeof(connector_id));
    copyCut(stream_name, name, sizeof(stream_name));
    copyCut(display_name, dispname, sizeof(display_name));
    create_fullname(display_name, full_name, ctrlgroup, ctrlgroup_entry);
    markNameUpdated();

    char prefix[256];
    get_prefix(prefix, ctrlgroup, ctrlgroup_entry, scene);
    formatCut(prefixed_name, sizeof(prefixed_name), "{}{}", static_cast<const char*>(prefix),
              static_cast<const char*>(stream_name));

    address = fmt::format("/param/{}", path.empty() ? std::string_view(prefixed_name) : path);

    row_offset = 0;
    bound_flag = false;
    binding_a = binding_b = -1;
    per_scene = (scene != 0);
    temposync = false;
    set_extend_range(false);
    absolute = false;
    porta_const_rate = porta_gliss = porta_retrigger = false;
    porta_curve = 0;
    deactivated = defaultDeactivation;

    set_type(ctrlType);
    if (valtype == valtype_float) value.f = default_value.f;
    bound_value(false);
    return this;
}

void Parameter::create_fullname(const char* dn, char* fn, ControlGroup group, int entry,
                                const char* lfoPrefixOverride) const {
    // Labels, an LFO name given by the caller included, are at most 15 characters.
    char label[16];
    bool hasLabel = true;
    switch (group) {
        case group_osc:
            formatCut(label, sizeof(label), "Osc {}", entry + 1);
            break;
        case group_filter:
            formatCut(label, sizeof(label), "Filter {}", entry + 1);
            break;
        case group_envelope:
            formatCut(label, sizeof(label), "{}", entry == 0 ? "Amp EG" : "Filter EG");
            break;
        case group_lfo:
            if (lfoPrefixOverride)
                formatCut(label, sizeof(label), "{}", lfoPrefixOverride);
            else if (entry <= 22)
                formatCut(label, sizeof(label), "LFO {}", entry - 16);
            else
                formatCut(label, sizeof(label), "Scene LFO {}", entry - 22);
            break;
        case group_fx:
            formatCut(label, sizeof(label), "{}",
                      (entry >= 0 && entry < 16) ? fxslot_shortnames[entry] : "N/A");
            break;
        default:
            hasLabel = false;
            break;
    }
    if (hasLabel)
        formatCut(fn, 64, "{} {}", static_cast<const char*>(label), dn);
    else
        formatCut(fn, 64, "{}", dn);
}

void Parameter::set_name(const char* n) {
    copyCut(display_name, n, sizeof(display_name));
    create_fullname(display_name, full_name, ctrlgroup, ctrlgroup_entry);
    markNameUpdated();
}

const char* Parameter::get_name() const {
    if (dynamic_name && isOneOf(ctrltype, {1, 2, 5, 6, 10, 14, 19, 43, 142, 152, 155}))
        return dynamic_name->getName(this);
    return display_name;
}

void Parameter::set_user_data(ParamUserData* ud) {
    switch (ctrltype) {
        case ctl_filter_type:
        case ctl_waveshaper_type:
        case ctl_distortion_model:
        case ctl_ventoria_fx:
        case ctl_alias_wave:
            user_data = dynamic_cast<ParameterDiscreteIndexRemapper*>(ud);
            break;
        case ctl_percent_bipolar_dynamic:
        case ctl_ventoria_param:
        case ctl_ventoria_param_bipolar:
        case ctl_ventoria_param_int:
            user_data = dynamic_cast<ParameterExternalFormatter*>(ud);
            break;
        case ctl_alias_threshold:
        case ctl_morph:
            user_data = dynamic_cast<CountedSetUserData*>(ud);
            break;
        default:
            user_data = nullptr;
            std::cout << "Setting userdata on a non-supporting param ignored" << std::endl;
            break;
    }
}

float Parameter::get_value_f01() const {
    if (ctrltype == ctl_none) return 0.f;
    const pdata shown = loadValue();
    switch (valtype) {
        case valtype_int:
            return integerPosition(shown.i, loadMin().i, loadMax().i);
        case valtype_bool:
            return shown.b ? 1.f : 0.f;
        case valtype_float:
            return (shown.f - loadMin().f) / (loadMax().f - loadMin().f);
        default:
            return 0.f;
    }
}

float Parameter::get_default_value_f01() const {
    if (ctrltype == ctl_none) return 0.f;
    switch (valtype) {
        case valtype_int:
            return integerPosition(default_value.i, loadMin().i, loadMax().i);
        case valtype_bool:
            return default_value.b ? 1.f : 0.f;
        case valtype_float:
            return (default_value.f - loadMin().f) / (loadMax().f - loadMin().f);
        default:
            return 0.f;
    }
}

float Parameter::value_to_normalized(float v) const {
    switch (valtype) {
        case valtype_int:
            return (v - static_cast<float>(loadMin().i)) /
                   (static_cast<float>(loadMax().i) - static_cast<float>(loadMin().i));
        case valtype_bool:
            return v > 0.5f ? 1.f : 0.f;
        case valtype_float:
            return (v - loadMin().f) / (loadMax().f - loadMin().f);
        default:
            return 0.f;
    }
}

void Parameter::set_value_f01_bounded(float x, bool force_integer) {
    pdata next = value;
    switch (valtype) {
        case valtype_float:
            next.f = loadMin().f + (loadMax().f - loadMin().f) * x;
            break;
        case valtype_bool:
            next.b = (x > 0.5f);
            break;
        case valtype_int: {
            // Inverse of the 0.005 + 0.99 x margins of get_value_f01. The span of two 32-bit ints is
            // exact as a difference of doubles, and a step within the 32-bit range truncates as a
            // 32-bit int: the device's core converts both itself, and 64-bit ints only in library
            // calls.
            const double span = static_cast<double>(loadMax().i) - static_cast<double>(loadMin().i);
            const double t = (static_cast<double>(x) - 0.005) * 1.0101010101010102 * span + 0.5;
            const int64_t step = t > -2147483648.0 && t < 2147483648.0
                                     ? static_cast<int32_t>(t)
                                     : std::clamp<int64_t>(Brevo::ParameterNumbers::truncSaturated(t),
                                                           -(int64_t{1} << 40), int64_t{1} << 40);
            next.i = static_cast<int>(std::clamp<int64_t>(loadMin().i + step, INT_MIN, INT_MAX));
            break;
        }
        default:
            break;
    }
    bound(next, force_integer);
    storeValue(next);
}

void Parameter::bound_value(bool force_integer) {
    pdata v = value;
    bound(v, force_integer);
    storeValue(v);
}

void Parameter::bound(pdata& cell, bool force_integer) const {
    if (isTempoSynced() && valtype == valtype_float) cell.f = snapToTempoLengths(cell.f);
    if (ctrltype == ctl_vocoder_bands) cell.i = cell.i - (cell.i % 4);
    if (force_integer && valtype == valtype_float) {
        float& v = cell.f;
        if (!snapAmountPitchOrLevel(v) && !snapFrequencyOrTime(v)) snapEngineStep(v);
    }

    switch (valtype) {
        case valtype_int:
            if (cell.i < min_value.i) cell.i = min_value.i;
            if (cell.i >= max_value.i) cell.i = max_value.i;
            break;
        case valtype_float:
            // A value that is not a number (a NaN position, a NaN typed into a module) would reach the audio
            // code; it goes to the minimum like a time that rounds to nothing.
            cell.f = vlk::basic_blocks::dsp::clampNanLow(cell.f, min_value.f, max_value.f);
            break;
        default:
            break;
    }
}

// A synced value: the fraction of its power of two snapped to plain, triplet (4/3) or dotted (3/2)
// lengths.
float Parameter::snapToTempoLengths(float v) {
    float n = std::trunc(v);
    float r = v - n;
    if (r < 0.f) {
        r += 1.f;
        n -= 1.f;
    }
    const float p = std::pow(2.f, r);
    float frac = 0.f;
    if (p > 1.41f)
        frac = 0.5849625f;
    else if (p > 1.167f)
        frac = 0.4150375f;
    return n + frac;
}

// The steps a forced-integer edit lands on, by control type: amounts, pitches, ratios and levels.
bool Parameter::snapAmountPitchOrLevel(float& v) const {
    const int t = ctrltype;
    if (isOneOf(t, {1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  65,
                    68, 110, 111, 112, 114, 115, 118, 121, 122, 133, 142, 143, 152, 155, 157})) {
        v = std::floor(v * 100.f) / 100.f;
    } else if ((t >= 26 && t <= 37) || isOneOf(t, {126, 127, 160})) {
        v = std::floor(v);
    } else if (isOneOf(t, {24, 116, 124, 159})) {
        // Silence (and a negative amplitude, which has no decibel value) goes to the minimum.
        if (!(v > 0.f))
            v = -INFINITY;
        else {
            const float db = std::clamp(18.f * std::log2(v), -192.f, 96.f);
            const float k = nearest(db);
            v = std::min(std::pow(2.f, k / 18.f), 2.f);
        }
    } else if (isOneOf(t, {16, 18, 23, 137})) {
        if (!extend_range) v = nearest(v);
    } else if (t == ctl_osc_pitch) {
        if (absolute) {
            const float s = extend_range ? 120.f : 12.f;
            v = std::floor(v * s) / s;
        } else
            v = nearest(v);
    } else if (t == ctl_fm_ratio) {
        if (absolute)
            v = static_cast<float>(std::floor((static_cast<double>(v) - 16.0) / 16.0 * 69.0 + 69.0 + 0.5) /
                                   4.3125);
        else if (extend_range) {
            if (v > 16.f) {
                const float m = (v - 16.f) * 31.f / 16.f + 1.f;
                v = (nearest(m) - 1.f) / 1.9375f + 16.f;
            } else {
                const float m = (16.f - v) * 31.f / 16.f + 1.f;
                v = (1.f - nearest(m)) / 1.9375f + 16.f;
            }
        } else
            v = nearest(v);
    } else {
        return false;
    }
    return true;
}

// Frequency offsets, bandwidths, times and rates.
bool Parameter::snapFrequencyOrTime(float& v) const {
    const int t = ctrltype;
    if (t == ctl_freq_shift || t == ctl_freq_offset) {
        if (extend_range)
            v = std::floor(v * 100.f) * 0.01f;
        else
            v = std::floor(v * 10.f + 0.5f) * 0.1f;
    } else if (t == ctl_bandwidth) {
        v = std::floor(v * 10.f) / 10.f;
    } else if ((t >= 52 && t <= 55) || (t >= 59 && t <= 62) || t == ctl_delay_time) {
        // Times are log2 seconds: bring the time to the nearest tenth of a second.
        if (isTempoSynced())
            v = nearest(v);
        else
            v = std::log2(nearest(std::pow(2.f, v) * 10.f) / 10.f);
    } else if (isOneOf(t, {63, 64, 145})) {
        if (isTempoSynced())
            v = nearest(v);
        else {
            const float q = std::pow(2.f, v);
            if (v < 0.f)
                v = std::clamp(std::log2(nearest(q * 10.f) / 10.f), min_value.f, max_value.f);
            else
                v = std::log2(nearest(q));
        }
    } else {
        return false;
    }
    return true;
}

// Detunes and the engines' own stepped controls; anything else goes to the nearest whole number.
void Parameter::snapEngineStep(float& v) const {
    const int t = ctrltype;
    if (t == ctl_unison_detune || t == ctl_string_detune) {
        if (absolute) {
            if (extend_range)
                v = std::floor(v * 192.f) / 192.f;
            else
                v = std::floor(v * 16.f) * 0.0625f;
        } else {
            const float s = extend_range ? 120.f : 100.f;
            v = std::floor(v * s) / s;
        }
    } else if (t == ctl_alias_threshold || t == ctl_morph) {
        if (auto* cs = dynamic_cast<CountedSetUserData*>(user_data)) {
            int g = cs->getCountedSetSize();
            if (extend_range) g -= 1;
            v = std::trunc(g * v) / std::max(g, 1) + 0.000001f;
            v = std::clamp(v, 0.f, 1.f);
        }
    } else if (t == ctl_chorus_time) {
        v = std::clamp(std::log2(nearest(std::pow(2.f, v) * 100.f) / 100.f), min_value.f, max_value.f);
    } else if (t == ctl_alias_mask) {
        v = std::trunc(v * 255.f) / 255.f;
    } else {
        v = nearest(v);
    }
}

float Parameter::get_extended(float x) const {
    if (!extend_range) return x;
    switch (ctrltype) {
        case ctl_percent_extendable_deform:
        case ctl_percent_extendable:
        case ctl_percent_extendable_fixed_default:
        case ctl_lfo_amplitude:
        case ctl_lfo_phase:
            return 2.f * x - 1.f;
        case ctl_pitch_semitones:
        case ctl_osc_pitch:
        case ctl_unison_detune:
        case ctl_string_detune:
            return 12.f * x;
        case ctl_fm_ratio:
            // 0..32 spreads over the ratios -32..-1 (1/32 .. 1/1) and 1..32.
            if (x > 16.f) return (x - 16.f) * 31.f / 16.f + 1.f;
            return -((16.f - x) * 31.f / 16.f + 1.f);
        case ctl_decibel_narrow_ext5:
            return 5.f * x;
        case ctl_decibel_narrow_ext2:
            return 2.f * x;
        case ctl_decibel_extendable:
        case ctl_decibel_narrow_ext3_deform:
            return 3.f * x;
        case ctl_freq_shift:
        case ctl_freq_offset:
            return 100.f * x;
        case ctl_detune_cents:
            return 6.f * x;
        case ctl_feedback_bipolar:
        case ctl_fm_feedback:
        case ctl_sine_feedback:
            return 4.f * x;
        default:
            return x;
    }
}

void Parameter::set_extend_range(bool on) {
    extend_range = on;
    switch (ctrltype) {
        case ctl_percent_extendable_deform:
        case ctl_percent_extendable:
        case ctl_lfo_phase:
            default_value.f = on ? 0.5f : 0.f;
            break;
        case ctl_pitch_semitones_wide_extendable:
            if (on) {
                storeMin(-117.3763f);
                storeMax(70.f);
                default_value.f = 3.f;
                display_kind = display_exponential;
                std::snprintf(display_info.unit, sizeof(display_info.unit), "Hz");
                display_info.base = 440.f;
                display_info.exponent_scale = 1.f / 12.f;
                display_info.decimals = 2;
                display_info.note_entry_limit = 880.f * std::pow(2.f, 70.f / 12.f);
                display_info.note_entry = true;
                display_info.flags = ParameterDisplayInfo::typedModulationDepth;
            } else {
                storeMin(-60.f);
                storeMax(60.f);
                default_value.f = 0.f;
                if (value.f < -60.f) value.f = -60.f;
                display_kind = display_linear;
                std::snprintf(display_info.unit, sizeof(display_info.unit), "semitones");
                display_info.note_entry = false;
                display_info.flags =
                    ParameterDisplayInfo::semitonesOrKeys | ParameterDisplayInfo::ratiosAndTones;
            }
            break;
        case ctl_pitchbend_range:
            min_value.i = 0;
            max_value.i = on ? 2400 : 24;
            default_value.i = on ? 200 : 2;
            break;
        case ctl_freq_middle_c:
            storeMin(on ? -117.3763f : -60.f);
            break;
        case ctl_resonator_freq_low:
            if (on) {
                storeMin(-34.4936f);
                storeMax(49.09578f);
            } else
                storeMax(-6.6305f);
            break;
        case ctl_resonator_freq_mid:
            if (on) {
                storeMin(-34.4936f);
                storeMax(49.09578f);
            } else {
                storeMin(-6.6305f);
                storeMax(21.23265f);
            }
            break;
        case ctl_resonator_freq_high:
            if (on) {
                storeMin(-34.4936f);
                storeMax(49.09578f);
            } else
                storeMin(21.23265f);
            break;
        default:
            break;
    }
}

void Parameter::clear_flags() {
    temposync = false;
    set_extend_range(false);
    absolute = false;
    deactivated = true;
    porta_const_rate = false;
    porta_gliss = false;
    porta_retrigger = false;
    porta_curve = 0;
}

bool Parameter::can_temposync() const {
    return isOneOf(ctrltype, {52, 53, 54, 55, 61, 62, 63, 64, 132});
}

bool Parameter::can_extend_range() const {
    return isOneOf(ctrltype, {4,  11, 12, 14, 16,  17,  19,  20,  22,  28,  29,  36,  42,  43,  44,  47,
                              48, 68, 79, 80, 102, 110, 111, 112, 118, 128, 129, 130, 133, 143, 155, 160});
}

bool Parameter::can_be_absolute() const {
    return isOneOf(ctrltype, {17, 20, 79, 80});
}

bool Parameter::can_deactivate() const {
    return isOneOf(ctrltype,
                   {2, 6, 37, 39, 40, 41, 46, 54, 64, 74, 76, 115, 120, 124, 126, 127, 132, 152, 154});
}

bool Parameter::has_deformoptions() const {
    return isOneOf(ctrltype, {3, 4, 9, 13, 46, 53, 65, 110, 112, 142, 150, 152, 159, 160});
}

bool Parameter::is_bipolar() const {
    if (dynamic_bipolar) return dynamic_bipolar->getValue(this);
    if (isOneOf(ctrltype, {5,  6,  7,  8,  9,  10, 13,  14,  18,  26,  27,  28,  29,  30,  36,
                           37, 45, 47, 48, 65, 80, 110, 112, 122, 126, 127, 137, 142, 157, 160}))
        return true;
    if (isOneOf(ctrltype, {4, 11, 12, 118, 155})) return extend_range;
    if (ctrltype == ctl_fm_ratio) return extend_range && !absolute;
    return false;
}
