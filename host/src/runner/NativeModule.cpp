#include "NativeModule.hpp"

#include "NativeModuleWidget.hpp"

#include <rack/plugin/Plugin.hpp>

#include <bit>
#include <cstdint>
#include <filesystem>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace zazivi::runner {

namespace {

std::vector<std::string> names(const DevaZazivi::PositionNames& list, unsigned count) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < count && i < list.size(); ++i)
        out.emplace_back(list[i].empty() ? std::to_string(i) : std::string(list[i]));
    return out;
}

float stepScale(unsigned positions) {
    return positions > 1 ? 1.f / float(positions - 1) : 0.f;
}

}  // namespace

NativeModule::NativeModule(const DevaZazivi::NativeModuleRecord& record)
    : record_(record), core_(record.factory()) {
    if (!core_) throw std::runtime_error("the factory made no module");
    const auto& n = record.counts;
    config(n.num_params, n.num_inputs, n.num_outputs, n.num_lights);
    paramScale_.assign(n.num_params, 1.f);
    inputPatched_.assign(n.num_inputs, 0);
    outputPatched_.assign(n.num_outputs, 0);
    configureElements();
    paramSent_.resize(n.num_params);
    paramRead_.resize(n.num_params);
    for (int i = 0; i < int(n.num_params); ++i) {
        const float stored = params[i].getValue();
        paramRead_[i] = std::bit_cast<uint32_t>(stored);
        paramSent_[i] = stored * paramScale_[i];
        core_->set_param(i, paramSent_[i]);
    }
    for (const auto& route : record.bypass_routes) configBypass(route.input_id, route.output_id);
}

NativeModule::~NativeModule() = default;

void NativeModule::configureElements() {
    using namespace DevaZazivi;
    for (size_t k = 0; k < record_.elements.size(); ++k) {
        const auto& idx = record_.indices[k];
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                std::string name(e.name);
                const int p = idx.param_idx;
                if constexpr (std::is_same_v<E, Knob>) {
                    float span = e.max_value - e.min_value;
                    float def = span != 0.f ? (e.default_value - e.min_value) / span : 0.f;
                    configParam(p, 0.f, 1.f, def, name, std::string(e.units), 0.f, span * e.display_mult,
                                e.min_value * e.display_mult);
                } else if constexpr (std::is_same_v<E, KnobSnapped> || std::is_same_v<E, SwitchImage>) {
                    configSwitch(p, 0.f, float(e.num_pos > 0 ? e.num_pos - 1 : 0), float(e.default_pos), name,
                                 names(e.pos_names, e.num_pos));
                    paramScale_[p] = stepScale(e.num_pos);
                } else if constexpr (std::is_same_v<E, MenuChoice>) {
                    configSwitch(p, 0.f, float(e.num_choices > 0 ? e.num_choices - 1 : 0),
                                 float(e.default_choice), name, names(e.choice_names, e.num_choices));
                    paramScale_[p] = stepScale(e.num_choices);
                } else if constexpr (std::is_same_v<E, Button>) {
                    configButton(p, name);
                } else if constexpr (std::is_same_v<E, LitButton>) {
                    configButton(p, name);
                    configLight(idx.light_idx, name);
                } else if constexpr (std::is_same_v<E, JackInput>) {
                    configInput(idx.input_idx, name);
                } else if constexpr (std::is_same_v<E, JackOutput>) {
                    configOutput(idx.output_idx, name);
                } else if constexpr (std::is_same_v<E, Light>) {
                    configLight(idx.light_idx, name);
                } else if constexpr (std::is_same_v<E, GraphicDisplay>) {
                    configLight(idx.light_idx, name);
                    displays_.push_back({idx.light_idx, e.place.width_mm, e.place.height_mm});
                }
            },
            record_.elements[k]);
    }
}

void NativeModule::onSampleRateChange(const SampleRateChangeEvent& e) {
    core_->set_samplerate(e.sampleRate);
}

// The core is a virtual interface the compiler cannot see into, so every loop below works on
// local pointers and counts: through the members, each call would make it load them again.
void NativeModule::process(const ProcessArgs& args) {
    (void)args;
    CoreProcessor& core = *core_;
    sendChangedParams();
    const rack::engine::Input* in = inputs.data();
    uint8_t* inPatched = inputPatched_.data();
    for (int i = 0, n = int(inputs.size()); i < n; ++i) {
        const bool patched = in[i].isConnected();
        if (patched != bool(inPatched[i])) {
            inPatched[i] = patched;
            if (patched)
                core.mark_input_patched(i);
            else
                core.mark_input_unpatched(i);
        }
        if (patched) core.set_input(i, in[i].getVoltage(0));
    }
    rack::engine::Output* out = outputs.data();
    const int numOutputs = int(outputs.size());
    uint8_t* outPatched = outputPatched_.data();
    for (int i = 0; i < numOutputs; ++i) {
        const bool patched = out[i].isConnected();
        if (patched != bool(outPatched[i])) {
            outPatched[i] = patched;
            if (patched)
                core.mark_output_patched(i);
            else
                core.mark_output_unpatched(i);
        }
    }
    core.update();
    for (int i = 0; i < numOutputs; ++i) out[i].setVoltage(core.get_output(i));
    rack::engine::Light* light = lights.data();
    for (int i = 0, n = int(lights.size()); i < n; ++i) light[i].setBrightness(core.get_led_brightness(i));
}

// The core keeps what it was given, so only a parameter that moved is handed over: a call per
// parameter per sample would cost more than many a module's own work. Compared by bits, so a NaN
// that stays NaN is not sent again and -0 after 0 is. A stored value whose bits stayed gives the
// same scaled value, so only a value that changed is scaled and compared with what was sent.
void NativeModule::sendChangedParams() {
    const rack::engine::Param* param = params.data();
    uint32_t* read = paramRead_.data();
    for (int i = 0, n = int(params.size()); i < n; ++i) {
        const float stored = param[i].getValue();
        if (std::bit_cast<uint32_t>(stored) == read[i]) [[likely]]
            continue;
        read[i] = std::bit_cast<uint32_t>(stored);
        const float value = stored * paramScale_[i];
        if (std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(paramSent_[i])) continue;
        paramSent_[i] = value;
        core_->set_param(i, value);
    }
}

json_t* NativeModule::dataToJson() {
    std::string state = core_->save_state();
    return state.empty() ? nullptr : json_stringn(state.data(), state.size());
}

void NativeModule::dataFromJson(json_t* root) {
    if (json_is_string(root))
        core_->load_state(std::string_view(json_string_value(root), json_string_length(root)));
}

NativeModel::NativeModel(const DevaZazivi::NativeModuleRecord& record) : record_(record) {
    slug = record.slug;
    name = record.slug;
    description = record.description;
}

rack::engine::Module* NativeModel::createModule() {
    auto* m = new NativeModule(record_);
    m->model = this;
    return m;
}

rack::app::ModuleWidget* NativeModel::createModuleWidget(rack::engine::Module* module) {
    std::string root = plugin ? std::filesystem::path(plugin->path).parent_path().string() : std::string();
    auto* widget = new NativeModuleWidget(dynamic_cast<NativeModule*>(module), record_, std::move(root));
    widget->setModel(this);
    return widget;
}

void NativeModel::destroyModuleWidget(rack::app::ModuleWidget* widget) {
    delete widget;
}

}  // namespace zazivi::runner
