#include "widgets/PresetJogSelector.h"

#include <algorithm>
#include <cmath>

namespace vlk::brevoqz_rack::widgets {

rack::engine::SwitchQuantity* SteppedParamAsPresetJog::switchQuantity() {
    if (!module) return nullptr;
    return dynamic_cast<rack::engine::SwitchQuantity*>(getParamQuantity());
}

void SteppedParamAsPresetJog::setup() {
    GenericPresetJogSelector<PlotAreaKnob>::setup();
    if (module) initParamQuantity();
}

bool SteppedParamAsPresetJog::isDirty() {
    rack::engine::SwitchQuantity* q = switchQuantity();
    if (!q) return false;
    const int v = static_cast<int>(std::round(q->getValue()));
    const bool changed = v != lastValue;
    lastValue = v;
    return changed;
}

std::string SteppedParamAsPresetJog::getPresetName() {
    rack::engine::SwitchQuantity* q = switchQuantity();
    if (!q || q->labels.empty()) return "ERROR";
    const int index = std::clamp(static_cast<int>(std::round(q->getValue() - q->getMinValue())), 0,
                                 static_cast<int>(q->labels.size()) - 1);
    return q->labels[index];
}

void SteppedParamAsPresetJog::onPresetJog(int direction) {
    rack::engine::SwitchQuantity* q = switchQuantity();
    if (!q) return;
    int n = static_cast<int>(std::round(q->getValue())) + direction;
    if (q->getMinValue() > n)
        n = static_cast<int>(q->getMaxValue());
    else if (n > q->getMaxValue())
        n = static_cast<int>(q->getMinValue());
    q->setValue(static_cast<float>(n));
}

void SteppedParamAsPresetJog::onShowMenu() {
    rack::engine::SwitchQuantity* q = switchQuantity();
    if (!q) return;
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel(q->getLabel()));
    menu->addChild(new rack::ui::MenuSeparator);
    const int current = static_cast<int>(std::floor(q->getValue() - q->getMinValue()));
    for (int i = 0; i < static_cast<int>(q->labels.size()); ++i) {
        const float value = q->getMinValue() + static_cast<float>(i);
        menu->addChild(
            rack::createMenuItem(q->labels[i], CHECKMARK(i == current), [q, value] { q->setValue(value); }));
    }
}

template struct GenericPresetJogSelector<rack::widget::Widget>;
template struct GenericPresetJogSelector<rack::app::ParamWidget>;
template struct GenericPresetJogSelector<PlotAreaKnob>;

void appendGroupedTypeMenu(rack::ui::Menu* menu, const GroupedTypeMapper& mapper, const GroupedTypeMenu& how,
                           const std::string& noGroup) {
    const int current = how.current();
    std::string lastGroup = noGroup;
    for (const auto& [type, group] : mapper.entries) {
        const int t = type;
        if (group.empty()) {
            menu->addChild(
                rack::createMenuItem(how.nameOf(t), CHECKMARK(t == current), [how, t] { how.choose(t); }));
        } else if (group != lastGroup) {
            const bool holdsCurrent =
                std::any_of(mapper.entries.begin(), mapper.entries.end(),
                            [&](const auto& e) { return e.second == group && e.first == current; });
            menu->addChild(rack::createSubmenuItem(group, CHECKMARK(holdsCurrent),
                                                   [&mapper, how, g = group](rack::ui::Menu* sub) {
                                                       appendTypeGroupMenu(sub, mapper, g, how);
                                                   }));
            lastGroup = group;
        }
    }
}

void appendTypeGroupMenu(rack::ui::Menu* menu, const GroupedTypeMapper& mapper, const std::string& group,
                         const GroupedTypeMenu& how) {
    const int current = how.current();
    for (const auto& [type, g] : mapper.entries) {
        if (g != group) continue;
        const int t = type;
        menu->addChild(
            rack::createMenuItem(how.nameOf(t), CHECKMARK(t == current), [how, t] { how.choose(t); }));
    }
}

}  // namespace vlk::brevoqz_rack::widgets
