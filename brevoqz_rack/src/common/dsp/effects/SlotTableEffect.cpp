#include "SlotTableEffect.h"

#include <cmath>

#include "ControlTypes.h"
#include "PatchStorageTypes.h"

namespace {
void storeValue(Parameter& p, float v) {
    if (p.valtype == valtype_float)
        p.value.f = v;
    else if (p.valtype == valtype_int)
        p.value.i = static_cast<int>(std::lround(v));
    else
        p.value.b = v > 0.5f;
}

using S = SlotSpec;

// init_ctrltypes stores a value it also makes the default; init_default_values writes the same.
constexpr S val(int i, const char* n, int type, int row, float v, bool setsDefault = false) {
    return {i, n, type, row, S::Value, v, S::Leave, setsDefault ? v : NAN};
}
constexpr S typed(int i, const char* n, int type, int row) {
    return {i, n, type, row, S::Keep};
}
constexpr S atMin(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Minimum, 0.f, deact};
}
constexpr S atMax(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Maximum, 0.f, deact};
}
constexpr S active(int i, const char* n, int type, int row, float v, bool setsDefault = false) {
    return {i, n, type, row, S::Value, v, S::Clear, setsDefault ? v : NAN};
}

template <size_t N>
constexpr SlotLayout layoutOf(const S (&slots)[N]) {
    return {slots, static_cast<int>(N)};
}
}  // namespace

void SlotTableEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int k = 0; k < layout.count; ++k) {
        const SlotSpec& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        if (s.name) p.set_name(s.name);
        p.set_type(s.ctrltype);
        if (s.minimum != s.maximum) {
            p.min_value.f = s.minimum;
            p.max_value.f = s.maximum;
        }
        if (!std::isnan(s.parameter_default)) {
            if (p.valtype == valtype_int)
                p.default_value.i = static_cast<int>(std::lround(s.parameter_default));
            else
                p.default_value.f = s.parameter_default;
        }
    }
    // The type resets the row, so rows come after every type.
    for (int k = 0; k < layout.count; ++k)
        fx_storage->p[layout.slots[k].index].row_offset = layout.slots[k].row_offset;
}

void SlotTableEffect::init_default_values() {
    for (int k = 0; k < layout.count; ++k) {
        const SlotSpec& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        switch (s.stored) {
            case SlotSpec::Value:
                storeValue(p, s.value);
                break;
            case SlotSpec::Minimum:
                p.value = p.min_value;
                break;
            case SlotSpec::Maximum:
                p.value = p.max_value;
                break;
            case SlotSpec::TypeDefault:
                p.value = p.default_value;
                break;
            case SlotSpec::Keep:
                break;
        }
        if (s.deactivated != SlotSpec::Leave) p.deactivated = s.deactivated == SlotSpec::Raise;
        if (s.deform_type >= 0) p.deform_type = s.deform_type;
        if (s.extend_off) p.set_extend_range(false);
    }
}

namespace {
constexpr S resonatorSlots[] = {val(0, "Frequency 1", 128, 1, -18.6305f),
                                val(1, "Resonance 1", 133, 1, 0.75f, true),
                                val(2, "Gain 1", 24, 1, 0.7937005f, true),
                                val(3, "Frequency 2", 129, 3, 8.038216f),
                                val(4, "Resonance 2", 133, 3, 0.75f, true),
                                val(5, "Gain 2", 24, 3, 0.7937005f, true),
                                val(6, "Frequency 3", 130, 5, 35.901348f),
                                val(7, "Resonance 3", 133, 5, 0.75f, true),
                                val(8, "Gain 3", 24, 5, 0.7937005f, true),
                                val(9, "Mode", 131, 7, 1.f),
                                val(10, "Gain", 26, 7, 0.f),
                                val(11, "Mix", 1, 7, 1.f, true)};
constexpr S reverb2Slots[] = {val(0, "Pre-Delay", 61, 1, -4.f),   val(1, "Room Size", 5, 3, 0.f),
                              val(2, "Decay Time", 60, 3, 0.75f), val(3, "Diffusion", 1, 3, 1.f),
                              val(4, "Buildup", 1, 3, 1.f),       val(5, "Modulation", 1, 3, 0.5f),
                              val(6, "LF Damping", 1, 5, 0.2f),   val(7, "HF Damping", 1, 5, 0.2f),
                              val(8, "Width", 27, 7, 0.f),        val(9, "Mix", 1, 7, 0.33f)};
constexpr S waveShaperSlots[] = {atMin(0, "Low Cut", 40, 1, S::Raise),
                                 atMax(1, "High Cut", 41, 1, S::Raise),
                                 val(2, "Shape", 76, 3, 0.f),
                                 val(3, "Bias", 5, 3, 0.f),
                                 {4, "Drive", 29, 3, S::TypeDefault},
                                 atMin(5, "Low Cut", 40, 5, S::Clear),
                                 atMax(6, "High Cut", 41, 5, S::Clear),
                                 {7, "Gain", 29, 7, S::TypeDefault},
                                 val(8, "Mix", 1, 7, 1.f)};
constexpr S ringModulatorSlots[] = {val(0, "Shape", 99, 1, 0.f),
                                    val(1, "Frequency", 141, 1, 60.f),
                                    val(2, "Unison Detune", 79, 1, 0.2f),
                                    val(3, "Unison Voices", 78, 1, 1.f),
                                    val(4, "Forward Bias", 1, 3, 0.3f),
                                    val(5, "Linear Region", 1, 3, 0.7f),
                                    atMin(6, "Low Cut", 40, 5, S::Clear),
                                    atMax(7, "High Cut", 41, 5, S::Clear),
                                    val(8, "Mix", 1, 7, 1.f)};
constexpr S rotarySpeakerSlots[] = {
    val(0, "Horn Rate", 63, 1, 1.f), val(1, "Doppler", 1, 11, 0.25f),
    val(2, "Tremolo", 1, 11, 0.5f),  val(3, "Rotor Rate", 114, -3, 0.7f, true),
    val(4, "Drive", 115, 1, 0.f),    val(5, "Model", 104, -3, 0.f),
    val(6, "Width", 27, 7, 1.f),     val(7, "Mix", 1, 7, 1.f)};
constexpr S bramblorSlots[] = {val(0, "Threshold", 33, 1, -24.f, true),
                               val(1, "Speed", 1, 1, 0.5f, true),
                               atMin(2, "Low Cut", 40, 1, S::Clear),
                               atMax(3, "High Cut", 41, 1, S::Clear),
                               val(4, "Pitch", 18, 3, 0.f),
                               val(5, "Ring Modulation", 1, 3, 0.5f, true),
                               val(6, "Width", 5, 5, 1.f),
                               val(7, "Mix", 1, 5, 1.f, true)};
constexpr S vocoderSlots[] = {val(0, "Gain", 26, 1, 0.f),
                              val(1, "Gate", 33, 1, -96.f),
                              val(2, "Env Follow", 1, 3, 0.f),
                              val(3, "Q", 5, 3, 0.f),
                              val(5, "Bands", 103, 3, 20.f),
                              val(6, "Min Frequency", 49, 3, -15.47408f),
                              val(7, "Max Frequency", 50, 3, 49.095779f),
                              val(8, "Input", 119, 5, 0.f),
                              val(9, "Range", 5, 5, 0.f),
                              val(10, "Center", 5, 5, 0.f),
                              val(11, "Mix", 1, 7, 1.f)};
constexpr S ventoriaSlots[] = {
    val(0, "FX", 120, 1, 0.f),    val(1, "Param 0", 1, 0, 0.f),  val(2, "Param 1", 1, 0, 0.f),
    val(3, "Param 2", 1, 0, 0.f), val(4, "Param 3", 1, 0, 0.f),  val(5, "Param 4", 1, 0, 0.f),
    val(6, "Param 5", 1, 0, 0.f), val(7, "Param 6", 1, 0, 0.f),  val(8, "Param 7", 1, 0, 0.f),
    val(9, "Param 8", 1, 0, 0.f), val(10, "Param 9", 1, 0, 0.f), typed(11, "Param 10", 1, 0)};
constexpr S audioInputSlots[] = {
    val(0, "Channel", 7, 1, 0.f), val(1, "Pan", 7, 1, 0.f), val(2, "Level", 33, 1, -96.f),
    val(3, "Channel", 7, 3, 0.f), val(4, "Pan", 7, 3, 0.f), val(5, "Level", 33, 3, 0.f),
    val(6, "Channel", 7, 5, 0.f), val(7, "Pan", 7, 5, 0.f), val(8, "Level", 33, 5, -96.f),
    val(9, "Width", 5, 7, 1.f),   val(10, "Mix", 1, 7, 1.f)};
constexpr S audioInputSendSlots[] = {val(0, "Channel", 7, 1, 0.f),  val(1, "Pan", 7, 1, 0.f),
                                     val(2, "Level", 33, 1, -96.f), val(3, "Channel", 7, 3, 0.f),
                                     val(4, "Pan", 7, 3, 0.f),      val(5, "Level", 33, 3, 0.f),
                                     val(9, "Width", 5, 7, 1.f),    val(10, "Mix", 1, 7, 1.f)};
constexpr S ensembleSlots[] = {val(0, "Anti-Alias Filter", 38, 1, 45.232643f, true),
                               val(1, "Frequency 1", 145, 3, -2.4739311f),
                               val(2, "Depth 1", 1, 3, 1.f),
                               val(3, "Frequency 2", 145, 3, 2.4646683f),
                               val(4, "Depth 2", 1, 3, 0.6f),
                               val(5, "Type", 147, 5, 2.f),
                               val(6, "Clock Rate", 148, 5, 40.f),
                               val(7, "Saturation", 1, 5, 0.f, true),
                               val(8, "Feedback", 1, 5, 0.f, true),
                               val(9, "Width", 5, 9, 1.f, true),
                               val(10, "Mix", 1, 9, 1.f, true),
                               active(11, "Reconstruction Filter", 39, 3, 45.232643f, true)};
constexpr S kestSlots[] = {val(0, "Threshold", 33, 1, -24.f), val(1, "Ratio", 134, 1, 10.f),
                           typed(2, "Flip", 87, 1), val(3, "Mix", 1, 3, 1.f, true)};
constexpr S exciterSlots[] = {val(0, "Drive", 1, 1, 0.5f, true), val(1, "Tone", 1, 1, 0.5f, true),
                              val(2, "Attack", 139, 3, 0.5f, true), val(3, "Release", 140, 3, 0.5f, true),
                              val(4, "Mix", 1, 5, 0.5f, true)};
constexpr S dravikSlots[] = {val(0, "Drive", 27, 1, 0.f),       val(1, "Squash", 1, 1, 0.5f, true),
                             val(2, "Stab", 1, 1, 0.5f, true),  val(3, "Asymmetry", 1, 1, 1.f, true),
                             val(4, "Bias", 1, 1, 0.f),         val(5, "Frequency", 38, 3, 70.f, true),
                             val(6, "Separation", 45, 3, 0.5f), val(7, "Waveform", 107, 5, 0.f),
                             active(8, "Rate", 64, 5, -2.f),    val(9, "Depth", 1, 5, 0.f),
                             val(10, "Width", 27, 7, 0.f),      val(11, "Gain", 27, 7, 0.f)};
constexpr S springReverbSlots[] = {
    val(0, "Size", 1, 1, 0.5f, true),       val(1, "Decay", 158, 1, 0.5f, true),
    val(2, "Reflections", 1, 1, 1.f, true), val(3, "HF Damping", 1, 1, 0.5f, true),
    val(4, "Spin", 1, 3, 0.5f, true),       val(5, "Chaos", 1, 3, 0.f, true),
    val(6, "Knock", 138, 3, 0.f, true),     val(7, "Mix", 1, 5, 0.5f, true)};
constexpr S tapeSlots[] = {{0, "Drive", 152, 1, S::Value, 0.85f, S::Clear, 0.85f, 1},
                           val(1, "Saturation", 1, 1, 0.5f, true),
                           val(2, "Bias", 1, 1, 0.5f, true),
                           val(3, "Tone", 5, 1, 0.f, true),
                           active(4, "Speed", 154, 3, 30.f),
                           // Stored at 1.0 while the parameter's default is 10.
                           {5, "Gap", 153, 3, S::Value, 1.f, S::Leave, 10.f, -1, 1.f, 50.f},
                           {6, "Spacing", 153, 3, S::Value, 0.1f, S::Leave, 0.1f, -1, 0.1f, 20.f},
                           {7, "Thickness", 153, 3, S::Value, 0.1f, S::Leave, 0.1f, -1, 0.1f, 50.f},
                           active(8, "Depth", 2, 5, 0.f, true),
                           val(9, "Amount", 1, 5, 0.f, true),
                           val(10, "Variance", 1, 5, 0.f, true),
                           val(11, "Mix", 1, 7, 1.f, true)};

constexpr S off(int i, const char* n, int type, int row, float v) {
    return {i, n, type, row, S::Value, v, S::Raise};
}
constexpr S flagOnly(int i, const char* n, int type, int row, S::Flag deact) {
    return {i, n, type, row, S::Keep, 0.f, deact};
}

constexpr S distortionSlots[] = {val(0, "Gain", 36, 1, 0.f),      val(1, "Frequency", 38, 1, 0.f),
                                 val(2, "Bandwidth", 51, 1, 2.f), flagOnly(3, "High Cut", 41, 1, S::Clear),
                                 typed(4, "Drive", 28, 5),        typed(5, "Feedback", 5, 5),
                                 val(6, "Gain", 36, 7, 0.f),      val(7, "Frequency", 38, 7, 0.f),
                                 val(8, "Bandwidth", 51, 7, 2.f), flagOnly(9, "High Cut", 41, 7, S::Clear),
                                 val(10, "Gain", 27, 9, 0.f),     val(11, "Model", 104, -11, 0.f)};
constexpr S frequencyShifterSlots[] = {val(0, "Left", 47, 1, 0.f), val(1, "Right", 5, 1, 1.f),
                                       atMin(2, "Time", 52, 3, S::Leave), val(3, "Feedback", 1, 3, 0.f),
                                       val(4, "Mix", 1, 5, 1.f)};
constexpr S pluratorSlots[] = {val(0, "Extra Noise", 1, 1, 0.f),
                               val(1, "Center", 43, 3, -9.f),
                               {2, nullptr, 19, 3, S::Value, 0.25f, S::Leave, NAN, -1, 0.f, 0.f, true},
                               {3, nullptr, 19, 3, S::Value, -0.25f, S::Leave, NAN, -1, 0.f, 0.f, true},
                               val(4, "Feedback", 5, 3, 0.75f),
                               active(5, "Tone", 6, 3, 0.f),
                               val(6, "Comb 1", 24, 5, 0.7937005f),
                               val(7, "Comb 2", 24, 5, 0.7937005f),
                               val(8, "Comb 3", 24, 5, 0.7937005f),
                               val(9, "Pan 2", 157, 7, 0.25f),
                               val(10, "Pan 3", 157, 7, -0.25f),
                               val(11, "Mix", 1, 7, 1.f)};
constexpr S conditionerSlots[] = {flagOnly(0, "Bass", 127, 1, S::Clear),
                                  flagOnly(1, "Treble", 127, 1, S::Clear),
                                  typed(2, "Width", 5, 3),
                                  typed(3, "Balance", 5, 5),
                                  typed(4, "Threshold", 31, 13),
                                  typed(5, "Attack Rate", 5, 13),
                                  typed(6, "Release Rate", 5, 13),
                                  typed(7, "Gain", 31, 15),
                                  off(8, "Side Low Cut", 40, -7, -60.f)};
constexpr S graphicEQSlots[] = {
    active(0, "30 Hz", 126, 1, 0.f),  active(1, "60 Hz", 126, 1, 0.f),   active(2, "120 Hz", 126, 1, 0.f),
    active(3, "250 Hz", 126, 1, 0.f), active(4, "500 Hz", 126, 1, 0.f),  active(5, "1 kHz", 126, 1, 0.f),
    active(6, "2 kHz", 126, 1, 0.f),  active(7, "4 kHz", 126, 1, 0.f),   active(8, "8 kHz", 126, 1, 0.f),
    active(9, "12 kHz", 126, 1, 0.f), active(10, "16 kHz", 126, 1, 0.f), val(11, "Gain", 26, 3, 0.f)};
constexpr S parametricEQSlots[] = {
    active(0, "Gain 1", 37, 1, 0.f), val(1, "Frequency 1", 38, 1, -30.f), val(2, "Bandwidth 1", 51, 1, 2.f),
    active(3, "Gain 2", 37, 3, 0.f), val(4, "Frequency 2", 38, 3, 6.f),   val(5, "Bandwidth 2", 51, 3, 2.f),
    active(6, "Gain 3", 37, 5, 0.f), val(7, "Frequency 3", 38, 5, 54.f),  val(8, "Bandwidth 3", 51, 5, 2.f),
    val(9, "Gain", 26, 7, 0.f),      val(10, "Mix", 5, 7, 1.f, true)};
constexpr S midSideToolSlots[] = {val(0, "Matrix", 156, 1, 0.f),    off(1, "Low Cut", 40, 3, -60.f),
                                  off(2, "Gain", 126, 3, 0.f),      val(3, "Frequency", 38, 3, -6.6304898f),
                                  off(4, "High Cut", 41, 3, 70.f),  off(5, "Low Cut", 40, 5, -60.f),
                                  off(6, "Gain", 126, 5, 0.f),      val(7, "Frequency", 38, 5, 50.2131f),
                                  off(8, "High Cut", 41, 5, 70.f),  val(9, "Mid Gain", 34, 7, 0.f),
                                  val(10, "Side Gain", 34, 7, 0.f), val(11, "Balance", 7, 7, 0.f)};
constexpr S chorusSlots[] = {val(0, "Time", ctl_chorus_time, 7, -6.f),
                             val(1, "Rate", ctl_lfo_rate, -1, -2.f),
                             val(2, "Depth", ctl_percent, -1, 0.3f),
                             val(3, "Feedback", ctl_percent, 3, 0.5f),
                             active(4, "Low Cut", ctl_freq_audible_deactivatable_low, 5, -36.f),
                             active(5, "High Cut", ctl_freq_audible_deactivatable_high, 5, 36.f),
                             val(6, "Mix", ctl_percent, 9, 1.f),
                             val(7, "Width", ctl_decibel_narrow, 5, 0.f)};
constexpr S fogwenSlots[] = {val(0, "Mode", ctl_granular_mode, 1, 0.f),
                             val(1, "Quality", ctl_granular_quality, 1, 0.f),
                             val(2, "Position", ctl_percent, 3, 0.f),
                             val(3, "Size", ctl_percent_bipolar_dynamic, 3, 0.5f, true),
                             val(4, "Pitch", ctl_granular_pitch, 3, 0.f),
                             val(5, "Density", ctl_percent_bipolar_dynamic, 3, 0.f),
                             val(6, "Texture", ctl_percent_bipolar_dynamic, 3, 0.f),
                             val(7, "Spread", ctl_percent, 3, 0.f),
                             val(8, "Freeze", ctl_off_on, 5, 0.f),
                             val(9, "Feedback", ctl_percent, 5, 0.f),
                             val(10, "Reverb", ctl_percent, 7, 0.f),
                             val(11, "Mix", ctl_percent, 7, 0.5f, true)};
}  // namespace

const SlotLayout rotarySpeakerSlotLayout = layoutOf(rotarySpeakerSlots);
const SlotLayout distortionSlotLayout = layoutOf(distortionSlots);
const SlotLayout frequencyShifterSlotLayout = layoutOf(frequencyShifterSlots);
const SlotLayout parametricEQSlotLayout = layoutOf(parametricEQSlots);
const SlotLayout conditionerSlotLayout = layoutOf(conditionerSlots);
const SlotLayout reverb2SlotLayout = layoutOf(reverb2Slots);
const SlotLayout ringModulatorSlotLayout = layoutOf(ringModulatorSlots);
const SlotLayout resonatorSlotLayout = layoutOf(resonatorSlots);
const SlotLayout graphicEQSlotLayout = layoutOf(graphicEQSlots);
const SlotLayout ensembleSlotLayout = layoutOf(ensembleSlots);
const SlotLayout pluratorSlotLayout = layoutOf(pluratorSlots);
const SlotLayout waveShaperSlotLayout = layoutOf(waveShaperSlots);
const SlotLayout midSideToolSlotLayout = layoutOf(midSideToolSlots);
const SlotLayout vocoderSlotLayout = layoutOf(vocoderSlots);
const SlotLayout ventoriaSlotLayout = layoutOf(ventoriaSlots);
const SlotLayout bramblorSlotLayout = layoutOf(bramblorSlots);
const SlotLayout audioInputSceneSlotLayout = layoutOf(audioInputSlots);
const SlotLayout audioInputSlotLayout = layoutOf(audioInputSendSlots);
const SlotLayout dravikSlotLayout = layoutOf(dravikSlots);
const SlotLayout kestSlotLayout = layoutOf(kestSlots);
const SlotLayout exciterSlotLayout = layoutOf(exciterSlots);
const SlotLayout tapeSlotLayout = layoutOf(tapeSlots);
const SlotLayout springReverbSlotLayout = layoutOf(springReverbSlots);
const SlotLayout chorusSlotLayout = layoutOf(chorusSlots);
const SlotLayout fogwenSlotLayout = layoutOf(fogwenSlots);
