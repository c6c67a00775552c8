#include "layout/LayoutCallbacks.h"

#include <array>

#include "ControlTypes.h"
#include "Parameter.h"

namespace vlk::brevoqz_rack::layout {

std::string valueOnlyTransform(const std::string& s) {
    return s;
}

std::function<std::string(const std::string&)> labelPrefixTransform(std::string label) {
    return [label = std::move(label)](const std::string& s) { return label.empty() ? s : label + ": " + s; };
}

float integerPosition(int c, int minimum, int maximum) {
    const float above = static_cast<float>(c - minimum);
    const float range = static_cast<float>(maximum - minimum);
    if (range == 0.f) return 0.005f;
    return static_cast<float>(0.005 + 0.99 * static_cast<double>(above) / static_cast<double>(range));
}

void fillValueMenu(rack::ui::Menu* menu, Parameter* e, rack::engine::ParamQuantity* q) {
    if (!menu || !e || !q || e->valtype != valtype_int) return;
    menu->addChild(rack::createMenuLabel(q->getLabel()));
    const int step = e->ctrltype == ctl_vocoder_bands ? 4 : 1;
    if (e->min_value.i > e->max_value.i) return;
    for (int c = e->min_value.i; c <= e->max_value.i; c += step) {
        const float f = integerPosition(c, e->min_value.i, e->max_value.i);
        std::array<char, 256> text{};
        e->get_display(text.data(), true, f);
        text.back() = 0;
        menu->addChild(rack::createMenuItem(
            text.data(), e->value.i == c ? "\u2714" : "", [e, q, f] { applyValueEntry(e, q, f); }, false,
            false));
    }
}

void applyValueEntry(Parameter* e, rack::engine::ParamQuantity* q, float position) {
    auto* change = new rack::history::ParamChange;
    change->name = std::string("change ") + e->get_name();
    change->moduleId = q->module ? q->module->id : -1;
    change->paramId = q->paramId;
    change->oldValue = q->getValue();
    change->newValue = position;
    rack::Context* context = rack::contextGet();
    if (context && context->history)
        context->history->push(change);
    else
        delete change;
    q->setValue(position);
}

}  // namespace vlk::brevoqz_rack::layout
