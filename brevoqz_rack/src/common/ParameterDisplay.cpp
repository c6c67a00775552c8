// Parameter value display: get_display, get_display_alt and the unit and note-length helpers.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "BrevoPatch.h"
#include "Parameter.h"
#include "ParameterChoiceNames.h"
#include "ParameterNumbers.h"
#include "StorageQueries.h"
#include "basic_blocks/params/TempoSyncNotation.h"
#include "dsp/Oscillator.h"
#include "dsp/OscillatorChoiceNames.h"
#include "dsp/effects/EffectChoiceNames.h"
#include "filters/FilterTypeNames.h"
#include "waveshapers/WaveshaperTypeNames.h"

namespace {
const char* const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Integer position of a 0..1 control position, the inverse of the 0.005 + 0.99 x margins.
int integerAtPosition(int mn, int mx, float ef) {
    const double t =
        (static_cast<double>(ef) - 0.005) * 1.0101010101010102 * static_cast<double>(int64_t{mx} - mn) + 0.5;
    const int64_t steps = std::clamp<int64_t>(Brevo::ParameterNumbers::truncSaturated(t), -(int64_t{1} << 40),
                                              int64_t{1} << 40);
    return static_cast<int>(std::clamp<int64_t>(mn + steps, INT_MIN, INT_MAX));
}

template <typename Table>
std::string entryClamped(const Table& table, int v, int maxIndex) {
    const int n = static_cast<int>(std::size(table));
    if (v < 0) v = 0;
    if (v > maxIndex) v = maxIndex;
    if (v >= n) v = n - 1;
    return table[v];
}

std::string entryOrEmpty(std::initializer_list<const char*> names, int v) {
    if (v < 0 || v >= static_cast<int>(names.size())) return "";
    return *(names.begin() + v);
}

// Key of the note nearest to a value (halves away from zero), kept within the range a note name can show.
int keyNear(float v, int offset) {
    return static_cast<int>(
        std::clamp<int64_t>(Brevo::ParameterNumbers::roundSaturated(v) + offset, -100000, 100000));
}

int floorDiv(int a, int b) {
    return static_cast<int>(std::floor(static_cast<double>(a) / b));
}
}  // namespace

bool Parameter::highPrecisionReadouts() const {
    return Brevo::StorageQueries::highPrecisionReadouts(storage);
}

std::string Parameter::tempoSyncNotationValue(float v) const {
    return vlk::basic_blocks::params::tempoSyncNotation(v);
}

void Parameter::getSemitonesOrKeys(std::string& unit) const {
    if (!(display_info.flags & ParameterDisplayInfo::semitonesOrKeys) || absolute) return;
    unit = "semitones";
    if (Brevo::StorageQueries::tuningIsNonStandard(storage) &&
        Brevo::StorageQueries::tuningAppliedAfterModulation(storage))
        unit = "keys";
}

std::string Parameter::noteText(int key) const {
    const int c = Brevo::StorageQueries::middleC(storage);
    return fmt::format("{:s}{:d}", noteNames[((key % 12) + 12) % 12], floorDiv(key, 12) - c);
}

std::string Parameter::get_display(bool external, float ef) const {
    if (ctrltype == ctl_none) return "-";
    const pdata shown = loadValue();

    const bool hp = highPrecisionReadouts();

    if (metadata && metadata->supportsStringValue) {
        using MD = vlk::basic_blocks::params::ParamMetaData;
        float v;
        if (external) {
            const float e = std::clamp(ef, 0.f, 1.f);
            switch (metadata->valueKind) {
                case MD::INT:
                    v = metadata->minValue + std::trunc((e - 0.005) * 1.0101010101010102 *
                                                            (metadata->maxValue - metadata->minValue) +
                                                        0.5);
                    break;
                case MD::BOOL:
                    v = e > 0.5f ? metadata->maxValue : metadata->minValue;
                    break;
                default:
                    v = metadata->minValue + e * (metadata->maxValue - metadata->minValue);
                    break;
            }
        } else {
            v = valtype == valtype_int    ? static_cast<float>(shown.i)
                : valtype == valtype_bool ? (shown.b ? 1.f : 0.f)
                                          : shown.f;
        }
        const MD::FeatureState fs{hp, can_extend_range() && extend_range, false,
                                  can_temposync() && isTempoSynced()};
        if (auto txt = metadata->valueToString(v, fs)) return *txt;
    }

    switch (valtype) {
        case valtype_int: {
            const int v = external ? integerAtPosition(loadMin().i, loadMax().i, ef) : shown.i;
            if (display_kind == display_external) return displayFloat(static_cast<float>(v), hp);
            return displayInteger(v, hp);
        }
        case valtype_bool:
            return (external ? ef > 0.5f : shown.b) ? "On" : "Off";
        case valtype_float: {
            const float lo = loadMin().f;
            const float v = external ? lo + ef * (loadMax().f - lo) : shown.f;
            return displayFloat(v, hp);
        }
        default:
            return "";
    }
}

void Parameter::get_display(char* txt, bool external, float ef) const {
    std::snprintf(txt, 256, "%s", get_display(external, ef).c_str());
}

std::string Parameter::displayLinear(float v, bool hp) const {
    std::string unit = display_info.unit;
    getSemitonesOrKeys(unit);
    if ((display_info.flags & ParameterDisplayInfo::unipolarUnlessBipolar) && !is_bipolar())
        v = (v + 1.f) * 0.5f;
    if (can_extend_range() && extend_range) v = get_extended(v);
    if (can_be_absolute() && absolute) {
        v *= display_info.absolute_factor;
        unit = display_info.absolute_unit;
    }
    if (v >= loadMax().f && (display_info.flags & ParameterDisplayInfo::useMaxLabel))
        return display_info.max_label;
    if (v <= loadMin().f && (display_info.flags & ParameterDisplayInfo::useMinLabel))
        return display_info.min_label;
    if (v == default_value.f && (display_info.flags & ParameterDisplayInfo::useDefaultLabel))
        return display_info.default_label;
    return fmt::format("{:.{}f} {:s}", v * display_info.scale, decimalsShown(hp), unit);
}

std::string Parameter::displayFloat(float v, bool hp) const {
    const int d = decimalsShown(hp);
    switch (display_kind) {
        case display_linear:
            return displayLinear(v, hp);
        case display_exponential: {
            if (can_temposync() && isTempoSynced()) return tempoSyncNotationValue(v * display_info.rate_sign);
            if (can_extend_range() && extend_range) v = get_extended(v);
            std::string unit = display_info.unit;
            getSemitonesOrKeys(unit);
            float shown = display_info.base * std::pow(2.f, v * display_info.exponent_scale);
            int dec = d;
            if ((display_info.flags & ParameterDisplayInfo::millisecondsBelowOne) && shown < 1.f) {
                shown *= 1000.f;
                unit = "ms";
                dec = hp ? 2 : 1;
            }
            if (v >= loadMax().f) {
                if (display_info.flags & ParameterDisplayInfo::useMaxLabel) return display_info.max_label;
                if (display_info.flags & ParameterDisplayInfo::displayMaxValue)
                    shown = display_info.max_display_value;
            }
            if (v <= loadMin().f) {
                if (display_info.flags & ParameterDisplayInfo::useMinLabel) return display_info.min_label;
                if (display_info.flags & ParameterDisplayInfo::displayMinValue)
                    shown = display_info.min_display_value;
            }
            return fmt::format("{:.{}f} {:s}", shown, dec, unit);
        }
        case display_decibel: {
            if (v == 0.f) return "-inf dB";
            const float db = std::clamp(18.f * std::log2(v), -192.f, 96.f);
            return fmt::format("{:.{}f} dB", db, hp ? 6 : 2);
        }
        case display_external: {
            if (auto* ef = dynamic_cast<ParameterExternalFormatter*>(user_data)) {
                char buf[256]{};
                if (ef->formatValue(this, v, buf, 255)) return buf;
            }
            return displayLinear(v, hp);
        }
        default:
            break;
    }

    switch (ctrltype) {
        case ctl_fm_ratio:
            if (absolute) {
                const float n = 69.f + 69.f * ((v - 16.f) * 0.0625f);
                const float f = 440.f * std::pow(2.f, (n - 69.f) / 12.f);
                return fmt::format("{:.{}f} Hz", f, d);
            }
            if (extend_range) {
                const float e = get_extended(v);
                if (e < 0.f) return fmt::format("C : 1 / {:.{}f}", -e, d);
                return fmt::format("C : {:.{}f}", e, d);
            }
            return fmt::format("C : {:.{}f}", v, d);
        case ctl_compressor_ratio:
            return fmt::format("1 : {:.{}f}", v, d);
        case ctl_off_on:
            return v > 0.5f ? "On" : "Off";
        default:
            return fmt::format("{:.{}f}", v, d);
    }
}

std::string Parameter::displayInteger(int v, bool) const {
    if (auto text = namedChoiceText(v)) return *text;
    if (auto text = effectChoiceText(v)) return *text;
    switch (ctrltype) {
        case ctl_fm_ratio_int:
            return fmt::format("C : {:d}", v);
        case ctl_pitchbend_range: {
            std::string unit = display_info.unit;
            getSemitonesOrKeys(unit);
            if (extend_range) return fmt::format("{:0.2f} {:s}", v / 100.f, unit);
            return fmt::format("{:d} {:s}", v, unit);
        }
        case ctl_reverb_shape:
            return fmt::format("Type {:d}", v + 1);
        case ctl_env_shape:
            if (v >= 0 && v < 3) return entryOrEmpty({"Linear", "Quadratic", "Cubic"}, v);
            return fmt::format("{:d}", v);
        case ctl_env_attack_shape:
            if (v >= 0 && v < 3) return entryOrEmpty({"Convex", "Linear", "Concave"}, v);
            return fmt::format("{:d}", v);
        case ctl_unison_voices:
            return fmt::format("{:d} voice{:s}", v, v == 1 ? "" : "s");
        case ctl_split_point:
            if (auto* patch = Brevo::StorageQueries::patchOf(storage); patch && patch->scenemode.value.i == 3)
                return fmt::format("Channel {:d}", v / 8 + 1);
            return noteText(v);
        case ctl_midi_key:
            return noteText(v);
        case ctl_osc_route:
            return entryOrEmpty({"Filter 1", "Both", "Filter 2"}, v);
        case ctl_sine_shape:
        case ctl_ringmod_shape:
            if (v < 8) return fmt::format("Wave {:d} (TX {:d})", v + 1, v + 1);
            if (ctrltype == ctl_ringmod_shape && v == 28) return "Audio In";
            return fmt::format("Wave {:d}", v + 1);
        case ctl_sine_behavior:
            return v == 0 ? "Legacy (<v1.6.2)" : "Same as FM2/3";
        case ctl_vocoder_bands:
            return fmt::format("{:d} bands", v);
        default:
            return fmt::format("{:d}", v);
    }
}

// Choices whose names come from the engine's tables, and the other fixed lists of names.
std::optional<std::string> Parameter::namedChoiceText(int v) const {
    const int mx = loadMax().i;
    switch (ctrltype) {
        case ctl_env_mode:
            return entryClamped(em_names, v, mx);
        case ctl_lfo_shape:
            return entryClamped(lt_names, v, mx);
        case ctl_lfo_trigger_mode:
            return entryClamped(lfo_trigger_mode_names, v, mx);
        case ctl_osc_type:
            return entryClamped(osc_type_names, v, mx);
        case ctl_fx_type:
            return entryClamped(fx_type_shortnames, v, mx);
        case ctl_fx_bypass_mode:
            return entryClamped(fxbypass_names, v, mx);
        case ctl_filter_config:
            return entryClamped(fbc_names, v, mx);
        case ctl_fm_routing:
            return entryClamped(fmr_names, v, mx);
        case ctl_filter_type:
            return entryClamped(vlk::filters::filter_type_names, v, mx);
        case ctl_waveshaper_type:
            return entryClamped(vlk::waveshapers::wst_names, v, mx);
        case ctl_window_shape:
            return entryClamped(window_names, v, mx);
        case ctl_scene_mode:
            return entryClamped(scene_mode_names, v, mx);
        case ctl_play_mode:
            return entryClamped(play_mode_names, v, mx);
        case ctl_character:
            return entryClamped(character_names, v, mx);
        case ctl_alias_wave:
            return entryClamped(alias_wave_name, v, mx);
        case ctl_granular_quality: {
            const int i = std::clamp(v, 0, 3);
            return entryOrEmpty(
                {"32k 16-bit Stereo", "32k 16-bit Mono", "16k 8-bit Stereo", "16k 8-bit Mono"}, i);
        }
        case ctl_filter_subtype:
            return filterSubtypeText(v);
        default:
            return std::nullopt;
    }
}

// The effects' and later oscillators' own choices.
std::optional<std::string> Parameter::effectChoiceText(int v) const {
    switch (ctrltype) {
        case ctl_distortion_model:
            if (v >= 0 && v < 8) return vlk::waveshapers::wst_names[FXWaveShapers[v]];
            return "";
        case ctl_flanger_mode:
            return entryOrEmpty({"Dry + Combs", "Combs Only", "Dry + Arp Combs", "Arp Combs Only"}, v);
        case ctl_fx_lfo_wave:
            return entryOrEmpty({"Sine", "Triangle", "Sawtooth", "Noise", "Sample & Hold", "Square"}, v);
        case ctl_phaser_stages:
            if (v == 1) return "Legacy (4 stages)";
            return fmt::format("{:d}", v);
        case ctl_vocoder_input:
            return entryOrEmpty({"Monosum", "Left Only", "Right Only", "Stereo"}, v);
        case ctl_ventoria_fx:
            if (auto* rm = dynamic_cast<ParameterDiscreteIndexRemapper*>(user_data))
                return rm->nameAtStreamedIndex(v);
            return fmt::format("{:d}", v);
        case ctl_resonator_mode:
            return entryOrEmpty({"Lowpass", "Bandpass", "Bandpass+Notch", "Highpass"}, v);
        case ctl_granular_mode:
            if (v >= 0 && v < 4)
                return entryOrEmpty({"Granularizer", "Pitch Shifter", "Looping Delay", "Spectral Madness"},
                                    v);
            return "Unknown Model";
        case ctl_string_exciter:
            return stringosc_excitation_name(v);
        case ctl_korrel_engine:
            return korrel_engine_name(v);
        case ctl_ensemble_stages:
            return ensemble_stage_name(v);
        case ctl_midside_matrix:
            return entryOrEmpty({"L-R > M-S > L-R", "L-R > M-S", "M-S > L-R"}, v);
        default:
            return std::nullopt;
    }
}

std::string Parameter::filterSubtypeText(int v) const {
    auto* patch = Brevo::StorageQueries::patchOf(storage);
    if (!patch) return "";
    const FilterStorage* unit = nullptr;
    for (auto& sc : patch->scenes)
        for (auto& fu : sc.filters)
            if (!unit && fu.subtype.id == id) unit = &fu;
    if (!unit) return "";

    using namespace vlk::filters;
    const int t = unit->type.value.i;
    if (t < 0 || t >= num_filter_types) return "ERROR";
    if (v < 0 || v >= fut_subcount[t]) return "None";
    switch (t) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 9:
        case 23:
            return fut_def_subtypes[v];
        case 7:
        case 24:
        case 26:
            return fut_notch_subtypes[v];
        case 11:
        case 20:
        case 21:
        case 22:
            return fut_oxbow_2p_subtypes[v];
        case 12:
            return fut_oxbow_4p_subtypes[v];
        case 3:
        case 15:
            return fut_ldr_subtypes[v];
        case 13:
        case 14:
            return fut_k35_subtypes[v];
        case 8:
        case 25:
            return fut_comb_subtypes[v];
        case 10:
            return fut_vintageladder_subtypes[v];
        case 33:
            return fmt::format("{:s}, {:s}", fut_tripole_subtypes[v & 3],
                               fut_tripole_output_stage[(v >> 2) & 3]);
        default:  // 16 to 19 and 27 to 32
            return fmt::format("{:s} {:s}", fut_nlf_subtypes[v & 3], fut_nlf_saturators[(v >> 2) & 3]);
    }
}

void Parameter::get_display_alt(char* txt, bool, float) const {
    txt[0] = 0;
    const float v = loadValue().f;
    auto note = [&](int key) { std::snprintf(txt, 256, "~%s", noteText(key).c_str()); };
    switch (ctrltype) {
        case ctl_percent_bipolar_dynamic:
            if (auto* ef = dynamic_cast<ParameterExternalFormatter*>(user_data)) {
                char buf[257]{};
                if (ef->formatAltValue(this, v, buf, 256)) std::snprintf(txt, 256, "%.255s", buf);
            }
            break;
        case ctl_pitch_semitones_wide_extendable:
            if (extend_range) note(keyNear(v, 69));
            break;
        case 38:
        case 39:
        case 40:
        case 41:
        case 42:
        case 43:
        case 46:
        case 49:
        case 50:
        case 128:
        case 129:
        case 130:
            note(keyNear(v, 69));
            break;
        case ctl_freq_middle_c:
            note(keyNear(v, 60));
            break;
        case ctl_ringmod_frequency:
            note(keyNear(v, 0));
            break;
        case ctl_flanger_pitch:
            note(Brevo::ParameterNumbers::intSaturated(std::trunc(v)));
            break;
        case ctl_fm_ratio:
            if (absolute)
                note(keyNear((v - 16.f) * 0.0625f * 69.f, 69));
            else
                std::snprintf(txt, 256, " ");
            break;
        case ctl_lfo_rate:
        case ctl_lfo_rate_deactivatable: {
            float p = 1.f / (std::pow(2.f, v * display_info.exponent_scale) * display_info.base);
            if (isTempoSynced()) p *= Brevo::StorageQueries::tempoSyncRatioInv(storage);
            const char* unit = "s";
            if (p < 1.f) {
                p *= 1000.f;
                unit = "ms";
            }
            std::snprintf(txt, 256, "%.*f %s", highPrecisionReadouts() ? 6 : display_info.decimals, p, unit);
            break;
        }
        case ctl_alias_threshold:
        case ctl_morph:
            if (auto* cs = dynamic_cast<CountedSetUserData*>(user_data)) {
                const int s = cs->getCountedSetSize();
                if (!extend_range)
                    std::snprintf(txt, 256, "%d / %d",
                                  Brevo::ParameterNumbers::intSaturated(
                                      std::floor(std::min(static_cast<float>(s), 1.f + s * v))),
                                  s);
                else
                    std::snprintf(txt, 256, "%.2f / %d",
                                  std::min(static_cast<float>(s), std::max(0.f, 1.f + (s - 1) * v)), s);
            }
            break;
        case ctl_alias_mask: {
            const int bits = Brevo::ParameterNumbers::intSaturated(std::trunc(v * 255.f));
            for (int b = 0; b < 8; ++b) txt[b] = (bits & (0x80 >> b)) ? '1' : '0';
            txt[8] = 0;
            break;
        }
        default:
            break;
    }
}
