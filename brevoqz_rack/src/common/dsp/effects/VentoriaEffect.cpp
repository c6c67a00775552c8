#include "VentoriaEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "BrevoStorage.h"
#include "ControlTypes.h"
#include "PatchStorageTypes.h"
#include "UserDefaults.h"

namespace {
// The most any formatter writes, whatever room its caller offers.
constexpr int max_text = 256;

// A float's integer part, defined for every input: NaN gives 0, anything beyond int's range its end.
int truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(x);
}

VentoriaEffect::VXFxSelectorMapper selectorMapper;
}  // namespace

void VentorBaseClass::getIntegralDisplayForValue(long index, float value, char* text) {
    const double bound = parameterIntegralUpperBound(index);
    std::snprintf(text, max_text, "%d", truncated(static_cast<double>(value) * (bound + 0.99)));
}

std::vector<VentorBaseClass::Registration> VentorBaseClass::pluginRegistry() {
    static const std::vector<Registration> list = {
        {[](int, double sampleRate, int precision) -> std::unique_ptr<VentorBaseClass> {
             return std::make_unique<VentoriaNoOp>(sampleRate, precision);
         },
         0, -1, "NoOp", "NoOp (Ventoria Build Skipped)"}};
    return list;
}

std::vector<int> VentorBaseClass::pluginRegistryOrdering() {
    static const std::vector<int> ordering = [] {
        // Group names in byte order; within a group by display order, entries without one last.
        std::map<std::string, std::map<int, int>> groups;
        for (const Registration& r : pluginRegistry()) {
            auto& group = groups[r.group_name];
            if (r.display_order >= 0)
                group.emplace(r.display_order, r.id);
            else
                group.emplace(100000000, -1);
        }
        std::vector<int> out;
        for (const auto& [name, entries] : groups)
            for (const auto& [key, id] : entries) out.push_back(id);
        return out;
    }();
    return ordering;
}

bool VentoriaNoOp::getEffectName(char* name) {
    std::strcpy(name, "NoOp");
    return true;
}

void VentoriaNoOp::processReplacing(float** /*inputs*/, float** outputs, long frames) {
    for (long k = 0; k < frames; ++k) outputs[0][k] = outputs[1][k] = 0.f;
}

const std::vector<VentorBaseClass::Registration>& VentoriaEffect::registry() {
    static const std::vector<VentorBaseClass::Registration> list = VentorBaseClass::pluginRegistry();
    return list;
}

const std::vector<int>& VentoriaEffect::ordering() {
    static const std::vector<int> list = VentorBaseClass::pluginRegistryOrdering();
    return list;
}

int VentoriaEffect::clampedIndex(int index) {
    return std::clamp(index, 0, static_cast<int>(registry().size()) - 1);
}

int VentoriaEffect::VXFxSelectorMapper::remapStreamedIndexToDisplayIndex(int i) const {
    return registry()[clampedIndex(i)].display_order;
}

std::string VentoriaEffect::VXFxSelectorMapper::nameAtStreamedIndex(int i) const {
    return registry()[clampedIndex(i)].display_name;
}

std::string VentoriaEffect::VXFxSelectorMapper::groupNameAtStreamedIndex(int i) const {
    return registry()[clampedIndex(i)].group_name;
}

std::vector<int> VentoriaEffect::VXFxSelectorMapper::totalIndexOrdering() const {
    return ordering();
}

namespace {
using slot_spec::S;
using slot_spec::typed;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S ventoriaSlots[] = {
    val(0, "FX", 120, 1, 0.f),    val(1, "Param 0", 1, 0, 0.f),  val(2, "Param 1", 1, 0, 0.f),
    val(3, "Param 2", 1, 0, 0.f), val(4, "Param 3", 1, 0, 0.f),  val(5, "Param 4", 1, 0, 0.f),
    val(6, "Param 5", 1, 0, 0.f), val(7, "Param 6", 1, 0, 0.f),  val(8, "Param 7", 1, 0, 0.f),
    val(9, "Param 8", 1, 0, 0.f), val(10, "Param 9", 1, 0, 0.f), typed(11, "Param 10", 1, 0)};
}  // namespace

VentoriaEffect::VentoriaEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(ventoriaSlots)) {
    registry();
    ordering();
}

VentoriaEffect::~VentoriaEffect() {
    for (int i = sub_params - 1; i >= 0; --i) formatters[i].reset();
    sub_effect.reset();
}

bool VentoriaEffect::reloadMarker() const {
    return fx_storage->p[0].deactivated;
}

int VentoriaEffect::displayPrecision() const {
    if (!storage) return 2;
    return Brevo::Storage::getUserDefaultValue(storage, Brevo::Storage::highPrecisionReadouts, 0) != 0 ? 6
                                                                                                       : 2;
}

void VentoriaEffect::setSelectorType(bool withMapper) {
    Parameter& p = fx_storage->p[0];
    p.set_type(ctl_ventoria_fx);
    p.max_value.i = static_cast<int>(registry().size()) - 1;
    p.row_offset = 1;
    if (withMapper) p.set_user_data(&selectorMapper);
}

void VentoriaEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    setSelectorType(false);
    fx_storage->p[0].deactivated = false;
    for (int i = 0; i < sub_params; ++i)
        if (!formatters[i]) formatters[i] = std::make_unique<VXFxParamFormatter>(this, i);
    last_selected = -1;
}

void VentoriaEffect::resetCtrlTypes(bool keepValues) {
    setSelectorType(true);
    const int k = sub_effect ? sub_effect->parameter_count : 0;
    const int used = std::clamp(k, 0, sub_params);
    for (int i = 0; i < used; ++i) {
        Parameter& p = fx_storage->p[i + 1];
        char name[max_text]{};
        sub_effect->getParameterName(i, name);
        name[max_text - 1] = 0;
        if (sub_effect->isParameterIntegral(i)) {
            const int bound = sub_effect->parameterIntegralUpperBound(i);
            const float v = keepValues ? p.value.f : sub_effect->getParameter(i);
            p.set_type(ctl_ventoria_param_int);
            p.min_value.i = 0;
            p.max_value.i = bound;
            p.value.i = truncated(static_cast<double>(v) * (bound + 0.999));
        } else {
            const float v = keepValues ? p.value.f : sub_effect->getParameter(i);
            p.set_type(sub_effect->isParameterBipolar(i) ? ctl_ventoria_param_bipolar : ctl_ventoria_param);
            p.value.f = v;
        }
        p.set_name(name);
        p.set_user_data(formatters[i].get());
        p.row_offset = 3;
    }
    if (k > sub_params - 1) return;
    for (int slot = used + 1; slot <= sub_params; ++slot) {
        Parameter& p = fx_storage->p[slot];
        p.set_type(ctl_none);
        const std::string name = "Param " + std::to_string(slot - 1);
        p.set_name(name.c_str());
    }
}

void VentoriaEffect::setupSubFX(int index, bool keepValues) {
    const int precision = displayPrecision();
    const auto& entry = registry()[clampedIndex(index)];
    sub_effect = entry.factory(entry.id, storage ? storage->sampleRateDouble : 0.0, precision);
    sub_effect->storage = storage;
    last_selected = index;
    resetCtrlTypes(keepValues);
    for (int slot = 1; slot <= sub_params; ++slot) {
        Parameter& p = fx_storage->p[slot];
        if (p.ctrltype != ctl_none) p.default_value = p.value;
    }
}

void VentoriaEffect::init_default_values() {
    SlotTableEffect::init_default_values();  // slots 0 to 10 at 0
}

void VentoriaEffect::updateAfterReload() {
    fx_storage->p[0].deactivated = true;
    setupSubFX(fx_storage->p[0].value.i, true);
}

void VentoriaEffect::suspend() {
    if (!fx_storage) return;
    fx_storage->p[0].deactivated = true;
    if (fx_storage->p[1].ctrltype == ctl_none) setupSubFX(fx_storage->p[0].value.i, true);
}

void VentoriaEffect::sampleRateReset() {
    if (sub_effect) sub_effect->sample_rate = static_cast<double>(storage->sampleRate);
}

const char* VentoriaEffect::group_label(int id) {
    if (id == 0) return "Type";
    if (id != 1) return nullptr;
    const std::string& name = sub_effect ? registry()[clampedIndex(last_selected)].display_name : "Effect";
    std::snprintf(label, sizeof label, "%s", name.c_str());
    return label;
}

int VentoriaEffect::group_label_ypos(int id) {
    return id == 0 ? 1 : id == 1 ? 5 : 0;
}

void VentoriaEffect::process(float* dataL, float* dataR) {
    Parameter& selector = fx_storage->p[0];
    if (selector.deactivated) selector.deactivated = false;
    const int selected = *param_int[0];
    if (!sub_effect || selected != last_selected || !selector.user_data)
        setupSubFX(selected, selector.user_data == nullptr);
    if (!sub_effect) return;

    if (sub_effect->flush_small_inputs) {
        for (int j = 0; j < block_size; ++j) {
            if (std::fabs(dataL[j]) <= 2e-15f) dataL[j] = 0.f;
            if (std::fabs(dataR[j]) <= 2e-15f) dataR[j] = 0.f;
        }
    }

    const int used = std::clamp(sub_effect->parameter_count, 0, sub_params);
    float outL[block_size], outR[block_size];
    for (int j = 0; j < block_size; ++j) {
        for (int i = 0; i < used; ++i) {
            Smoother& s = smoothers[i];
            s.target = std::clamp(*param_float[i + 1], 0.f, 1.f);  // from zero: no first-value jump
            const Parameter& p = fx_storage->p[i + 1];
            sub_effect->setParameter(i, p.ctrltype == ctl_ventoria_param_int ? p.get_value_f01() : s.value);
            s.process();
        }
        float* in[2] = {dataL + j, dataR + j};
        float* out[2] = {outL + j, outR + j};
        sub_effect->processReplacing(in, out, 1);
    }
    std::copy(outL, outL + block_size, dataL);
    std::copy(outR, outR + block_size, dataR);
}

bool VentoriaEffect::VXFxParamFormatter::formatValue(const Parameter* /*p*/, float value, char* text,
                                                     int length) const {
    if (!text || length <= 0) return false;
    const size_t room = static_cast<size_t>(std::min(length, max_text));
    VentorBaseClass* sub = fx->sub_effect.get();
    if (!sub) {
        std::snprintf(text, room, "VXA.ERROR %lf", static_cast<double>(value));
        return true;
    }
    char display[max_text]{};
    if (sub->isParameterIntegral(index)) {
        sub->getIntegralDisplayForValue(index, value, display);
        display[max_text - 1] = 0;
        std::snprintf(text, room, "%s", display);
        return true;
    }
    if (fx->reloadMarker()) sub->setParameter(index, value);
    sub->display_precision = fx->displayPrecision();
    char unit[max_text]{};
    sub->getParameterLabel(index, unit);
    sub->getParameterDisplay(index, display, value, true);
    unit[max_text - 1] = display[max_text - 1] = 0;
    std::snprintf(text, room, "%s%s%s", display, unit[0] ? " " : "", unit);
    return true;
}

bool VentoriaEffect::VXFxParamFormatter::stringToValue(const Parameter* /*p*/, const char* text,
                                                       float& value) const {
    VentorBaseClass* sub = fx->sub_effect.get();
    if (!sub || !text) return false;
    float parsed = 0.f;
    if (!sub->parseParameterValueFromString(index, text, parsed)) return false;
    if (!(parsed >= 0.f && parsed <= 1.f)) return false;
    value = parsed;
    return true;
}
