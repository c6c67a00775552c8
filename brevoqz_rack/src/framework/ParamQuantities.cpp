#include "framework/ParamQuantities.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "Parameter.h"
#include "framework/QZModule.h"
#include "framework/TempoSyncSupport.h"

namespace vlk::brevoqz_rack::modules {

namespace {
/** The number a text starts with, 0 when it starts with none (as the C library reads it). */
float leadingNumber(const std::string& s) {
    return std::strtof(s.c_str(), nullptr);
}
}  // namespace

// ---- engine-bound values

Parameter* BrevoParameterParamQuantity::boundParameter() {
    auto* m = dynamic_cast<QZModule*>(module);
    return m ? m->brevoDisplayParameterForParamId(paramId) : nullptr;
}

std::string BrevoParameterParamQuantity::getCalculatedName() {
    Parameter* p = boundParameter();
    return p ? p->get_name() : "Brevo Parameter";
}

std::string BrevoParameterParamQuantity::getDisplayValueString() {
    return getDisplayValueStringForValue(getValue());
}

std::string BrevoParameterParamQuantity::getDisplayValueStringForValue(float value) {
    auto* m = dynamic_cast<QZModule*>(module);
    Parameter* p = m ? m->brevoDisplayParameterForParamId(paramId) : nullptr;
    if (!p) return ParamQuantity::getDisplayValueString();
    // A tempo-synced parameter shows where it is, whatever value was asked for.
    const float shown = p->isTempoSynced() ? p->get_value_f01() : value;
    char main[256], alt[256];
    p->get_display(main, true, shown);
    p->get_display_alt(alt, true, shown);
    if (alt[0] != 0) {
        if (std::string(alt) == " ") return main;
        return std::string(main) + " (" + alt + ")";
    }
    if (!p->isTempoSynced() || !m->storage) return main;
    return std::string(main) + " @ " + fmt::format("{:.1f}bpm", m->storage->shownTempoSyncRatio() * 120.f);
}

void BrevoParameterParamQuantity::setDisplayValueString(std::string s) {
    Parameter* p = boundParameter();
    if (!p) {
        ParamQuantity::setDisplayValueString(s);
        return;
    }
    std::string error;
    p->set_value_from_string(s, error);
    // Whether or not the text parsed, the quantity ends equal to the engine parameter.
    setValue(p->get_value_f01());
}

std::string BrevoParameterParamQuantity::getLabel() {
    Parameter* p = boundParameter();
    return p ? p->get_name() : ParamQuantity::getLabel();
}

void BrevoParameterParamQuantity::randomize() {
    if (randomizeHook)
        randomizeHook(this);
    else
        ParamQuantity::randomize();
}

// ---- modulation depths

const char* const BrevoParameterModulationQuantity::kNotModulated = "cannot be modulated";

Parameter* BrevoParameterModulationQuantity::boundParameter() {
    auto* m = dynamic_cast<QZModule*>(module);
    return m ? m->brevoDisplayParameterForModulatorParamId(paramId) : nullptr;
}

std::string BrevoParameterModulationQuantity::getCalculatedName() {
    Parameter* p = boundParameter();
    return sourceLabel + (p ? std::string(" to ") + p->get_name() : " to Unkown Brevo Parameter");
}

std::string BrevoParameterModulationQuantity::getLabel() {
    if (!boundParameter()) return ParamQuantity::getLabel() + " SOFTWARE ERROR";
    return getCalculatedName();
}

std::string BrevoParameterModulationQuantity::getDisplayValueString() {
    Parameter* p = boundParameter();
    if (!p) return ParamQuantity::getDisplayValueString();
    if (floatValuesOnly && p->valtype != valtype_float) return kNotModulated;
    const float depth = (p->loadMax().f - p->loadMin().f) * getValue();
    char infoText[256], summary[256];
    ModulationDisplayInfoWindowStrings info;
    p->get_display_of_modulation_depth(infoText, depth, true, Parameter::RangeAndInfo, &info);
    p->get_display_of_modulation_depth(summary, depth, true, Parameter::DepthSummary, nullptr);
    if (info.baseText.empty()) return summary;
    if (abbreviateDisplay) return info.upperChangeText;
    return info.upperChangeText + "\n" + info.baseText + " @ 0v\n" + info.upperValueText + " @ 10v\n" +
           info.lowerValueText + " @ -10v";
}

void BrevoParameterModulationQuantity::setDisplayValueString(std::string s) {
    Parameter* p = boundParameter();
    if (!p) {
        ParamQuantity::setDisplayValueString(s);
        return;
    }
    std::string error;
    bool valid = false;
    float depth = p->calculate_modulation_value_from_string(s, error, valid);
    if (!valid) return;
    if (p->extend_range) depth = p->get_extended(depth);
    setValue(depth);
}

// ---- notes

namespace {
const char* const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

template <int center>
std::string MidiNoteParamQuantity<center>::getDisplayValueString() {
    const float n = this->getValue() + center;
    const double frequency = 440.0 * std::pow(2.0, (static_cast<double>(n) - 69.0) / 12.0);
    const int k = static_cast<int>(std::round(n));
    const int r = ((k % 12) + 12) % 12;  // notes below 0 still name a letter
    const int octave = (k - r) / 12 - 1;
    return fmt::format("{:6.2f} Hz (~{}{})", frequency, noteNames[r], octave);
}

template <int center>
void MidiNoteParamQuantity<center>::setDisplayValueString(std::string s) {
    const float f = leadingNumber(s);
    if (f > 0.f) {
        this->setValue(12.f * std::log2(f / 440.f));
        return;
    }
    if (s.empty()) return;
    static constexpr int semitoneOfLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = s[0];
    int semitone;
    if (letter >= 'A' && letter <= 'G')
        semitone = semitoneOfLetter[letter - 'A'];
    else if (letter >= 'a' && letter <= 'g')
        semitone = semitoneOfLetter[letter - 'a'];
    else
        return;  // neither a frequency nor a note: left as it was
    size_t pos = 1;
    int accidental = 0;
    if (pos < s.size() && s[pos] == '#')
        accidental = 1, ++pos;
    else if (pos < s.size() && s[pos] == 'b')
        accidental = -1, ++pos;
    const int octave = static_cast<int>(std::strtol(s.c_str() + pos, nullptr, 10));
    this->setValue(static_cast<float>(12 * (octave + 1) + semitone + accidental - center));
}

template struct MidiNoteParamQuantity<69>;

template <int center>
std::string VOctParamQuantity<center>::getDisplayValueString() {
    const float note = 12.f * this->getValue() + center;
    const double frequency = 440.0 * std::pow(2.0, (static_cast<double>(note) - 69.0) / 12.0);
    const int n = static_cast<int>(std::round(note));
    const int i = ((n % 12) + 12) % 12;
    const int octave = static_cast<int>(std::round((n - i) / 12.0 - 1.0));
    return fmt::format("{:6.2f} Hz (~{}{})", frequency, noteNames[i], octave);
}

template <int center>
void VOctParamQuantity<center>::setDisplayValueString(std::string s) {
    const float f = leadingNumber(s);
    if (f > 0.f) {
        this->setValue((12.f * std::log2(f / 440.f) + 69.f - center) / 12.f);
        return;
    }
    static constexpr int semitoneOfLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = s.empty() ? 0 : s[0];
    int semitone;
    if (letter >= 'A' && letter <= 'G') {
        semitone = semitoneOfLetter[letter - 'A'];
    } else if (letter >= 'a' && letter <= 'g') {
        semitone = semitoneOfLetter[letter - 'a'];
    } else {
        this->setValue(0.f);
        return;
    }
    size_t pos = 1;
    int accidental = 0;
    if (pos < s.size() && s[pos] == '#')
        accidental = 1, ++pos;
    else if (pos < s.size() && s[pos] == 'b')
        accidental = -1, ++pos;
    const int octave = static_cast<int>(std::strtol(s.c_str() + pos, nullptr, 10));
    this->setValue(static_cast<float>(12 * (octave + 1) + semitone + accidental - center) / 12.f);
}

template struct VOctParamQuantity<60>;

// ---- decibels

std::string DecibelParamQuantity::getDisplayValueString() {
    const float v = getValue();
    if (v < 0.0001f) return "-inf dB";
    const float g = std::max(v, 0.f);
    return fmt::format("{:.4} dB", 6.f * std::log2(g * g * g));
}

void DecibelParamQuantity::setDisplayValueString(std::string s) {
    if (s.find("-inf") != std::string::npos) {
        setValue(0.f);
        return;
    }
    const float db = leadingNumber(s);
    float x = std::cbrt(std::pow(2.f, db / 6.f));
    // Outside the control's range the entry means 0 dB rather than a clamp (kept as users know it).
    if (!(x >= 0.f && x <= 2.f)) x = 1.f;
    setValue(x);
}

// ---- envelope times

std::string CTEnvTimeParamQuantity::getDisplayValueString() {
    const float v = getValue();
    std::string minText;
    if (v < 0.0001f && getMinString(minText)) return minText;
    const float lo = minLog2Time.load(std::memory_order_relaxed),
                hi = maxLog2Time.load(std::memory_order_relaxed);
    const float x = lo + (hi - lo) * v;
    if (isTempoSync()) return temposync_support::temposyncLabel(x, false);
    return fmt::format("{:.4f} s", std::pow(2.f, x));
}

void CTEnvTimeParamQuantity::setDisplayValueString(std::string s) {
    float t = leadingNumber(s);
    const float lo = minLog2Time.load(std::memory_order_relaxed),
                hi = maxLog2Time.load(std::memory_order_relaxed);
    t = std::clamp(t, std::pow(2.f, lo), std::pow(2.f, hi));
    setValue((std::log2(t) - lo) / (hi - lo));
}

// ---- mode forwarding

rack::engine::ParamQuantity* TypeSwappingParameterQuantity::implementer() {
    auto it = implementers.find(mode());
    if (it == implementers.end()) return nullptr;
    rack::engine::ParamQuantity* q = it->second.get();
    if (q->module != module) {
        q->module = module;
        q->paramId = paramId;
    }
    return q;
}

std::string TypeSwappingParameterQuantity::getLabel() {
    rack::engine::ParamQuantity* q = implementer();
    return q ? q->getLabel() : "";
}

std::string TypeSwappingParameterQuantity::getDisplayValueString() {
    rack::engine::ParamQuantity* q = implementer();
    return q ? q->getDisplayValueString() : "";
}

void TypeSwappingParameterQuantity::setDisplayValueString(std::string s) {
    if (rack::engine::ParamQuantity* q = implementer()) q->setDisplayValueString(s);
}

void TypeSwappingParameterQuantity::randomize() {
    if (rack::engine::ParamQuantity* q = implementer()) q->randomize();
}

std::string TypeSwappingParameterQuantity::getCalculatedName() {
    rack::engine::ParamQuantity* q = implementer();
    if (!q) return "";
    if (auto* named = dynamic_cast<CalculatedName*>(q)) return named->getCalculatedName();
    return q->name;
}

// ---- from-to depths

std::string ModulateFromToParamQuantity::getCalculatedName() {
    std::string target;
    if (module && toParamId >= 0 && toParamId < static_cast<int>(module->paramQuantities.size()) &&
        module->paramQuantities[toParamId])
        target = module->paramQuantities[toParamId]->getLabel();
    return "Mod " + std::to_string(fromIndex + 1) + " to " + target;
}

}  // namespace vlk::brevoqz_rack::modules
