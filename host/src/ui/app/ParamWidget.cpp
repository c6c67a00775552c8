#include "rack/app/ParamWidget.hpp"

#include "rack/app/Scene.hpp"
#include "rack/context.hpp"
#include "rack/history.hpp"
#include "rack/settings.hpp"
#include "rack/ui/MenuHelpers.hpp"
#include "rack/ui/TextField.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::app {

void pushParamChange(engine::ParamQuantity* pq, float oldValue, float newValue, const std::string& name) {
    if (!pq || !pq->module || oldValue == newValue) return;
    history::State* history = contextGet()->history;
    if (!history) return;
    auto* h = new history::ParamChange;
    h->name = name;
    h->moduleId = pq->module->id;
    h->paramId = pq->paramId;
    h->oldValue = oldValue;
    h->newValue = newValue;
    history->push(h);
}

namespace {

/** The tooltip of a parameter: its name and value, then its description, kept up to date. */
struct ParamTooltip : ui::Tooltip {
    ParamWidget* paramWidget = nullptr;
    void step() override {
        if (engine::ParamQuantity* pq = paramWidget->getParamQuantity()) {
            text = pq->getString();
            std::string description = pq->getDescription();
            if (!description.empty()) text += "\n" + description;
        }
        Tooltip::step();
    }
};

/** The context menu's field: shows the value and sets what is typed (Enter), with undo. */
struct ParamField : ui::TextField {
    ParamWidget* paramWidget = nullptr;
    void setParamWidget(ParamWidget* pw) {
        paramWidget = pw;
        if (engine::ParamQuantity* pq = pw->getParamQuantity()) {
            text = pq->getDisplayValueString();
            selectAll();
        }
    }
    void onAction(const ActionEvent& e) override {
        engine::ParamQuantity* pq = paramWidget->getParamQuantity();
        if (pq) {
            float oldValue = pq->getValue();
            pq->setDisplayValueString(text);
            pushParamChange(pq, oldValue, pq->getValue(), "set parameter");
        }
        if (auto* overlay = getAncestorOfType<ui::MenuOverlay>()) overlay->requestDelete();
        e.consume(this);
    }
};

}  // namespace

ParamWidget::~ParamWidget() {
    destroyTooltip();
}

engine::ParamQuantity* ParamWidget::getParamQuantity() {
    if (!module || paramId < 0 || paramId >= static_cast<int>(module->paramQuantities.size())) return nullptr;
    return module->paramQuantities[paramId];
}

void ParamWidget::createTooltip() {
    if (tooltip || !settings::tooltips || !getParamQuantity()) return;
    auto* t = new ParamTooltip;
    t->paramWidget = this;
    ui::menuRoot()->addChild(t);
    tooltip = t;
}

void ParamWidget::destroyTooltip() {
    if (!tooltip) return;
    if (tooltip->parent) tooltip->parent->removeChild(tooltip);
    delete tooltip;
    tooltip = nullptr;
}

void ParamWidget::step() {
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        float value = pq->getValue();
        // NaN never equals itself, so the first step always reports the value.
        if (!(value == lastValue_)) {
            lastValue_ = value;
            widget::EventContext c;
            ChangeEvent e;
            e.context = &c;
            onChange(e);
        }
    }
    Widget::step();
}

void ParamWidget::draw(const DrawArgs& args) {
    Widget::draw(args);
}

void ParamWidget::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.action == GLFW_PRESS && e.button == GLFW_MOUSE_BUTTON_RIGHT && (e.mods & RACK_MOD_MASK) == 0) {
        destroyTooltip();
        createContextMenu();
        e.consume(this);
    }
}

void ParamWidget::onDoubleClick(const DoubleClickEvent&) {
    resetAction();
}

void ParamWidget::onEnter(const EnterEvent&) {
    createTooltip();
}

void ParamWidget::onLeave(const LeaveEvent&) {
    destroyTooltip();
}

void ParamWidget::createContextMenu() {
    ui::Menu* menu = createMenu();
    engine::ParamQuantity* pq = getParamQuantity();
    if (pq) {
        menu->addChild(createMenuLabel(pq->getString()));
        auto* field = new ParamField;
        field->box.size.x = 100;
        field->setParamWidget(this);
        menu->addChild(field);
        // Typing goes straight to the field.
        if (widget::EventState* events = contextGet()->event) events->setSelectedWidget(field);
        if (pq->resetEnabled) {
            menu->addChild(createMenuItem("Initialize", "Double-click", [this]() { resetAction(); }));
        }
        std::string description = pq->getDescription();
        if (!description.empty()) menu->addChild(createMenuLabel(description));
    }
    appendContextMenu(menu);
}

void ParamWidget::resetAction() {
    engine::ParamQuantity* pq = getParamQuantity();
    if (!pq || !pq->resetEnabled || !pq->isBounded()) return;
    float oldValue = pq->getValue();
    pq->reset();
    pushParamChange(pq, oldValue, pq->getValue(), "reset parameter");
}

}  // namespace rack::app
