#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ControlTypes.h"
#include "ParameterHooks.h"
#include "ParameterIDCounter.h"
#include "basic_blocks/dsp/Clamp.h"
#include "basic_blocks/params/ParamMetaData.h"

class BrevoStorage;
namespace Brevo::Skin {
class Connector;
}

// One parameter value. Which member is meaningful is given by the owning parameter's valtype; the
// per-block value arrays of the patch hold these cells.
union pdata {
    int i;
    bool b;
    float f;
};
static_assert(sizeof(pdata) == 4, "a value cell is one 4-byte word");

enum valtypes : int {
    valtype_int = 0,
    valtype_bool = 1,
    valtype_float = 2,
};

enum ControlGroup : uint8_t {
    group_global = 0,
    group_unlabelled = 1,
    group_osc = 2,
    group_mix = 3,
    group_filter = 4,
    group_envelope = 5,
    group_lfo = 6,
    group_fx = 7,
};

// Short names of the 16 effect slots, index = slot position.
extern const char fxslot_shortnames[16][8];

// Raised (with full barriers) whenever a parameter name changes; nothing clears it.
extern std::atomic<uint8_t> parameterNameUpdated;

// Writes the stream-name prefix of a group ("a_osc1_", "fx4_", "b_") into out (256 bytes).
void get_prefix(char* out, ControlGroup group, int entry, int scene);

struct ParameterDisplayInfo {
    // Bits of `flags`.
    static constexpr uint64_t useMinLabel = 0x1;
    static constexpr uint64_t useMaxLabel = 0x2;
    static constexpr uint64_t useDefaultLabel = 0x4;
    static constexpr uint64_t displayMinValue = 0x8;
    static constexpr uint64_t displayMaxValue = 0x10;
    static constexpr uint64_t semitonesOrKeys = 0x20;
    static constexpr uint64_t unipolarUnlessBipolar = 0x40;
    static constexpr uint64_t ratiosAndTones = 0x80;
    static constexpr uint64_t typedModulationDepth = 0x100;
    static constexpr uint64_t millisecondsBelowOne = 0x200;

    char unit[128]{};
    char absolute_unit[128]{};
    float scale{1.f};
    float base{1.f};
    float exponent_scale{1.f};
    int decimals{2};
    uint64_t flags{0};
    float rate_sign{1.f};
    char min_label[128]{};
    char max_label[128]{};
    char default_label[128]{};
    float min_display_value{0.f};
    float max_display_value{0.f};
    float note_entry_limit{-1.f};
    bool note_entry{false};
    float extend_factor{1.f};
    float absolute_factor{1.f};
};

/** A flag the audio thread may flip while the panel reads it: every read and write of the one byte
 * is a relaxed atomic access, so it can stand where a plain bool stood. */
class RelaxedFlag {
  public:
    RelaxedFlag() = default;
    RelaxedFlag(bool on) : v(on) {}  // NOLINT(google-explicit-constructor): replaces a plain bool
    RelaxedFlag(const RelaxedFlag& o) : v(o) {}
    RelaxedFlag& operator=(const RelaxedFlag& o) { return *this = static_cast<bool>(o); }
    RelaxedFlag& operator=(bool on) {
        std::atomic_ref<bool>(v).store(on, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const {  // NOLINT(google-explicit-constructor)
        return std::atomic_ref<bool>(const_cast<bool&>(v)).load(std::memory_order_relaxed);
    }

  private:
    bool v{false};
};

struct ModulationDisplayInfoWindowStrings {
    std::string baseText, upperValueText, lowerValueText, upperChangeText, lowerChangeText;
};

class Parameter {
  public:
    enum DisplayKind : uint8_t {
        display_none = 0,
        display_linear = 1,
        display_exponential = 2,
        display_decibel = 3,
        display_external = 4,
    };

    enum ErrorMessageMode {
        TooSmall = 0,
        TooLarge = 1,
        Plain = 2,
    };

    enum ModulationDisplayMode {
        DepthOnly = 0,
        DepthSummary = 1,
        RangeAndInfo = 2,
    };

    Parameter();
    virtual ~Parameter();

    // Registration (identity, names, flags, type) by the patch.
    Parameter* assign(std::shared_ptr<ParameterIDCounter::ParameterIDPromise> idp, int scene_index,
                      const char* name, const char* dispname, std::string_view path, int ctrltype,
                      const Brevo::Skin::Connector& connector, int scene = 0,
                      ControlGroup ctrlgroup = group_unlabelled, int ctrlgroup_entry = 0,
                      bool modulateable = true, int ctrlstyle = 0, bool defaultDeactivation = true);
    Parameter* assign(std::shared_ptr<ParameterIDCounter::ParameterIDPromise> idp, int scene_index,
                      const char* name, const char* dispname, std::string_view path, int ctrltype,
                      const std::string& connector_id, int x, int y, int scene = 0,
                      ControlGroup ctrlgroup = group_unlabelled, int ctrlgroup_entry = 0,
                      bool modulateable = true, int ctrlstyle = 0, bool defaultDeactivation = true);

    void create_fullname(const char* dn, char* fn, ControlGroup ctrlgroup, int ctrlgroup_entry,
                         const char* lfoPrefixOverride = nullptr) const;
    void set_name(const char* n);
    const char* get_name() const;
    void set_user_data(ParamUserData* ud);

    // Control types and the value model.
    void set_type(int ctrltype);
    float get_value_f01() const;
    float get_default_value_f01() const;
    float value_to_normalized(float v) const;
    // The knob push the oscillators, LFOs and effects make for every knob every block (a float
    // that snaps to nothing) is inline: of bound() only the range clamp applies there.
    void set_value_f01(float x, bool force_integer = false) {
        if (valtype == valtype_float && !force_integer && ctrltype != ctl_vocoder_bands && !isTempoSynced()) {
            pdata next = value;
            next.f = loadMin().f + (loadMax().f - loadMin().f) * x;
            next.f = vlk::basic_blocks::dsp::clampNanLow(next.f, min_value.f, max_value.f);
            storeValue(next);
            return;
        }
        set_value_f01_bounded(x, force_integer);
    }
    // Every other type and every snapping through bound().
    void set_value_f01_bounded(float x, bool force_integer);
    void bound_value(bool force_integer = false);
    // The value as one word: the audio thread sets values while the panel shows them, so the
    // setters store and the display texts load through these (relaxed; never a torn word).
    pdata loadValue() const {
        return std::atomic_ref<pdata>(const_cast<pdata&>(value)).load(std::memory_order_relaxed);
    }
    void storeValue(pdata v) { std::atomic_ref<pdata>(value).store(v, std::memory_order_relaxed); }
    // The range bounds change with the range switch on the audio thread; the panel's texts load them.
    pdata loadMin() const {
        return std::atomic_ref<pdata>(const_cast<pdata&>(min_value)).load(std::memory_order_relaxed);
    }
    pdata loadMax() const {
        return std::atomic_ref<pdata>(const_cast<pdata&>(max_value)).load(std::memory_order_relaxed);
    }
    void storeMin(float f) {
        std::atomic_ref<pdata>(min_value).store(floatCell(f), std::memory_order_relaxed);
    }
    void storeMax(float f) {
        std::atomic_ref<pdata>(max_value).store(floatCell(f), std::memory_order_relaxed);
    }
    static pdata floatCell(float f) {
        pdata cell{};
        cell.f = f;
        return cell;
    }
    float get_extended(float x) const;
    void set_extend_range(bool on);
    void clear_flags();

    bool can_temposync() const;
    bool can_extend_range() const;
    bool can_be_absolute() const;
    bool can_deactivate() const;
    bool has_deformoptions() const;
    bool is_bipolar() const;

    // Value texts.
    std::string get_display(bool external = false, float ef = 0.f) const;
    void get_display(char* txt, bool external = false, float ef = 0.f) const;
    void get_display_alt(char* txt, bool external = false, float ef = 0.f) const;
    std::string tempoSyncNotationValue(float v) const;
    void getSemitonesOrKeys(std::string& unit) const;

    // Typed values.
    bool set_value_from_string(const std::string& s, std::string& errMsg);
    bool set_value_from_string_onto(const std::string& s, pdata& onto, std::string& errMsg);
    double get_freq_from_note_name(std::string s, double fallback) const;
    static void set_error_message(std::string& errMsg, const std::string& value, const std::string& unit,
                                  ErrorMessageMode mode);

    // Modulation depth texts.
    void get_display_of_modulation_depth(char* txt, float modulationDepth, bool isBipolar,
                                         ModulationDisplayMode mode,
                                         ModulationDisplayInfoWindowStrings* info = nullptr) const;
    float calculate_modulation_value_from_string(const std::string& s, std::string& errMsg, bool& valid);

    std::optional<vlk::basic_blocks::params::ParamMetaData> metadata;
    std::string address;
    pdata value{};
    pdata default_value{};
    pdata min_value{};
    pdata max_value{};
    ParameterIDCounter::ParameterIDPromise* id_promise{nullptr};
    int id{0};
    char stream_name[64]{};
    char display_name[64]{};
    char prefixed_name[64]{};
    char full_name[64]{};
    char connector_id[64]{};
    bool can_modulate{false};
    int valtype{valtype_int};
    int scene{0};
    int ctrltype{ctl_none};
    int pos_x{0};
    int pos_y{0};
    int row_offset{0};
    // Whether the parameter takes part in its effect's layout; effects lower it for unused slots.
    bool enabled{true};
    ControlGroup ctrlgroup{group_global};
    int ctrlgroup_entry{0};
    int ctrlstyle{0};
    int binding_a{0};
    int binding_b{0};
    bool bound_flag{false};
    int scene_index{0};
    bool type_flag{false};
    float edit_rate{0.f};
    bool per_scene{false};
    bool temposync{false};
    // The sync flag changes on the audio thread (a clock patched or lost) while the panel's texts
    // read it: the flag's readers and the clock's writers go through these.
    bool isTempoSynced() const {
        return std::atomic_ref<bool>(const_cast<bool&>(temposync)).load(std::memory_order_relaxed);
    }
    void setTempoSynced(bool on) { std::atomic_ref<bool>(temposync).store(on, std::memory_order_relaxed); }
    bool absolute{false};
    bool deactivated{false};
    // Flipped by the effects' range switches on the audio thread while the panel's texts read it.
    RelaxedFlag extend_range{false};
    bool porta_const_rate{false};
    bool porta_gliss{false};
    bool porta_retrigger{false};
    int porta_curve{0};
    int deform_type{0};
    uint8_t display_kind{display_none};
    ParameterDisplayInfo display_info;
    ParamUserData* user_data{nullptr};
    ParameterDynamicNameFunction* dynamic_name{nullptr};
    ParameterDynamicDeactivationFunction* dynamic_deactivation{nullptr};
    ParameterDynamicBoolFunction* dynamic_bipolar{nullptr};
    bool has_connector{false};
    BrevoStorage* storage{nullptr};
    // MIDI controller and channel assigned from the MIDI defaults; the parameter never reads them.
    int midictrl{-1};
    int midichan{-1};

  private:
    struct ModulationDepthText;
    struct ModulationDepthEntry;
    static float snapToTempoLengths(float v);
    void bound(pdata& cell, bool force_integer) const;
    bool snapAmountPitchOrLevel(float& v) const;
    bool snapFrequencyOrTime(float& v) const;
    void snapEngineStep(float& v) const;
    bool highPrecisionReadouts() const;
    int decimalsShown(bool hp) const { return hp ? 6 : display_info.decimals; }
    std::string displayInteger(int v, bool hp) const;
    std::optional<std::string> namedChoiceText(int v) const;
    std::optional<std::string> effectChoiceText(int v) const;
    std::string displayFloat(float v, bool hp) const;
    std::string displayLinear(float v, bool hp) const;
    std::string filterSubtypeText(int v) const;
    std::string noteText(int key) const;
    bool enterInteger(const std::string& s, pdata& onto, std::string& errMsg) const;
    bool enterFloat(const std::string& s, pdata& onto, std::string& errMsg) const;
    bool enterLinear(const std::string& s, double x, pdata& onto, std::string& errMsg) const;
    bool enterExponential(const std::string& s, double x, pdata& onto, std::string& errMsg) const;
    bool enterDecibel(double x, pdata& onto, std::string& errMsg) const;
    bool enterPlainFloat(const std::string& s, double x, pdata& onto, std::string& errMsg) const;
};
