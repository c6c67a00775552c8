#pragma once
// A row of N consecutive module parameters drawn as bars and edited with the mouse: click to set a
// bar to the pointer's height, drag to paint across bars (shift for a finer vertical drag), double
// click for the default, right click for a menu with an exact value and "Zero", "Default", "Max",
// "Min". Values go through the module's quantities with one undo step per change.
#include <functional>
#include <string>

#include <fmt/format.h>
#include <rack.hpp>

#include "framework/QZModule.h"
#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::widgets {

template <int N>
struct NBarWidget : rack::widget::Widget, style::StyleParticipant {
    using QZStyle = style::QZStyle;

    BufferedDrawFunctionWidget* bdw = nullptr;
    BufferedDrawFunctionWidgetOnLayer* bdwMarkers = nullptr;
    modules::QZModule* module = nullptr;
    int paramId = 0;
    float lastValues[N]{}, lastMins[N]{}, lastMaxes[N]{};
    bool lastActive[N]{};
    std::function<bool(modules::QZModule*, int)> isActive = [](modules::QZModule*, int) { return true; };
    std::string barLabel = "Step";
    std::function<void(NBarWidget*, rack::ui::Menu*)> makeAdditionalMenu = [](NBarWidget*, rack::ui::Menu*) {
    };
    rack::math::Vec dragPos;
    rack::ui::Tooltip* tooltip = nullptr;
    double tooltipHideTime = -1.0;
    bool buttonReleased = true;
    int dragMods = 0;

    /** The exact-value field of the right-click menu: Enter sets the bar and closes the menu. */
    struct StepTextField : rack::ui::TextField {
        NBarWidget* bar = nullptr;
        modules::QZModule* module = nullptr;
        int paramId = 0;
        int index = 0;
        void step() override {
            if (APP->event) APP->event->setSelectedWidget(this);
            TextField::step();
        }
        void onSelectKey(const SelectKeyEvent& e) override {
            if (e.action == GLFW_PRESS && (e.key == GLFW_KEY_ENTER || e.key == GLFW_KEY_KP_ENTER)) {
                bar->setBarTo(index, static_cast<float>(std::atof(text.c_str())));
                if (auto* overlay = getAncestorOfType<rack::ui::MenuOverlay>()) overlay->requestDelete();
                e.consume(this);
                return;
            }
            if (!e.isConsumed()) TextField::onSelectKey(e);
        }
    };

    static NBarWidget* create(rack::math::Vec pos, rack::math::Vec size, modules::QZModule* module,
                              int paramId) {
        auto* w = new NBarWidget;
        w->box = rack::math::Rect(pos, size);
        w->module = module;
        w->paramId = paramId;
        w->bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size, [w](NVGcontext* vg) {
            w->drawGrid(vg);
            w->drawBars(vg, true);
        });
        w->addChild(w->bdw);
        w->bdwMarkers = new BufferedDrawFunctionWidgetOnLayer(
            rack::math::Vec(0, 0), size, [w](NVGcontext* vg) { w->drawBars(vg, false); }, 1);
        w->addChild(w->bdwMarkers);
        return w;
    }

    ~NBarWidget() override {
        if (tooltip) {
            if (tooltip->parent) tooltip->parent->removeChild(tooltip);
            delete tooltip;
        }
    }

    rack::engine::ParamQuantity* quantity(int k) {
        if (!module || paramId + k < 0 || paramId + k >= static_cast<int>(module->paramQuantities.size()))
            return nullptr;
        return module->paramQuantities[paramId + k];
    }
    float barWidth() const { return box.size.x / N; }
    int barAt(float x) const { return std::clamp(static_cast<int>(x / barWidth()), 0, N - 1); }
    void markDirty() { bdw->dirty = bdwMarkers->dirty = true; }

    void step() override {
        for (int k = 0; module && k < N; ++k) {
            rack::engine::ParamQuantity* q = quantity(k);
            if (!q) continue;
            const float v = q->getValue(), lo = q->getMinValue(), hi = q->getMaxValue();
            if (v != lastValues[k] || lo != lastMins[k] || hi != lastMaxes[k]) markDirty();
            const bool active = isActive(module, k);
            if (active != lastActive[k]) markDirty();
            lastValues[k] = v;
            lastMins[k] = lo;
            lastMaxes[k] = hi;
            lastActive[k] = active;
        }
        if (tooltip && tooltipHideTime > 0 && rack::system::getTime() > tooltipHideTime) {
            tooltipHideTime = -1;
            if (tooltip->parent) tooltip->parent->removeChild(tooltip);
            delete tooltip;
            tooltip = nullptr;
        }
        Widget::step();
    }

    void drawGrid(NVGcontext* vg) {
        const float w = box.size.x, h = box.size.y;
        for (int i = 0; i <= N; ++i) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, i * w / N, 0);
            nvgLineTo(vg, i * w / N, h);
            nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
        }
    }

    static bool isBipolar(rack::engine::ParamQuantity* q) { return q->getMinValue() <= -0.1f; }

    void drawBars(NVGcontext* vg, bool background) {
        if (!module) return;
        const float h = box.size.y, bw = barWidth();
        auto line = [&](float x0, float y, float x1) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, x0, y);
            nvgLineTo(vg, x1, y);
            nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
        };
        for (int k = 0; k < N; ++k) {
            rack::engine::ParamQuantity* q = quantity(k);
            if (!q) continue;
            const NVGcolor c =
                style()->getColor(isActive(module, k) ? QZStyle::DISPLAY_CURVE : QZStyle::DISPLAY_GRID);
            const float range = q->getMaxValue() - q->getMinValue();
            const float x = k * bw;
            const bool bipolar = isBipolar(q);
            const float f = bipolar ? -q->getValue() / range : q->getValue() / range;
            const float tip = bipolar ? h * (0.5f + f) : (1 - f) * h;
            if (!background) {
                nvgBeginPath(vg);
                nvgRect(vg, x, tip - 0.738189f, bw, 1.476378f);
                nvgFillColor(vg, c);
                nvgFill(vg);
                continue;
            }
            auto fade = [&](float top, float bottom, float opaqueAt, float clearAt) {
                nvgBeginPath(vg);
                nvgRect(vg, x, top, bw, bottom - top);
                nvgFillPaint(vg, nvgLinearGradient(vg, x, opaqueAt, x, clearAt, nvgTransRGBAf(c, 0.9f),
                                                   nvgTransRGBAf(c, 0.f)));
                nvgFill(vg);
            };
            if (!bipolar) {
                fade(tip, h, tip, h);
            } else {
                if (f >= 0)
                    fade(h / 2, tip, tip, h / 2);
                else
                    fade(tip, h / 2, tip, h / 2);
                line(x, h / 2, x + bw);
            }
            line(x, h, x + bw);
        }
    }

    void setBarTo(int index, float value) {
        if (!module) return;
        rack::engine::ParamQuantity* q = quantity(index);
        if (!q) return;
        if (q->getValue() != value) {
            auto* change = new rack::history::ParamChange;
            change->name = fmt::format("change {} {} to {}", barLabel, index, value);
            change->moduleId = module->id;
            change->paramId = q->paramId;
            change->oldValue = q->getValue();
            change->newValue = value;
            if (APP->history)
                APP->history->push(change);
            else
                delete change;
        }
        q->setValue(value);
        if (tooltip) tooltip->text = fmt::format("{} {}: {}", barLabel, index, q->getDisplayValueString());
        markDirty();
    }

    void setFromPosition(rack::math::Vec pos) {
        if (!module) return;
        const int k = barAt(pos.x);
        rack::engine::ParamQuantity* q = quantity(k);
        if (!q) return;
        const float t = std::clamp(pos.y / box.size.y, 0.f, 1.f);
        setBarTo(k, q->getMinValue() + (1 - t) * (q->getMaxValue() - q->getMinValue()));
    }

    void createRightMouseMenu(float x) {
        if (!module) return;
        const int k = barAt(x);
        rack::engine::ParamQuantity* q = quantity(k);
        if (!q) return;
        rack::ui::Menu* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel("Set " + barLabel + " " + std::to_string(k)));
        auto* field = new StepTextField;
        field->bar = this;
        field->module = module;
        field->paramId = paramId;
        field->index = k;
        field->box.size.x = 100;
        field->setText(q->getDisplayValueString());
        menu->addChild(field);
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuLabel("Set to..."));
        menu->addChild(rack::createMenuItem("Zero", "", [this, k] { setBarTo(k, 0.f); }));
        if (q->getDefaultValue() != 0.f)
            menu->addChild(
                rack::createMenuItem("Default", "", [this, k, q] { setBarTo(k, q->getDefaultValue()); }));
        menu->addChild(rack::createMenuItem("Max", "", [this, k, q] { setBarTo(k, q->getMaxValue()); }));
        menu->addChild(rack::createMenuItem("Min", "", [this, k, q] { setBarTo(k, q->getMinValue()); }));
        makeAdditionalMenu(this, menu);
    }

    void onButton(const ButtonEvent& e) override {
        if (e.action == GLFW_PRESS) {
            if (e.button == GLFW_MOUSE_BUTTON_RIGHT && (e.mods & 15) == 0) {
                createRightMouseMenu(e.pos.x);
                e.consume(this);
                return;
            }
            dragMods = e.mods & 15;
            dragPos = e.pos;
            buttonReleased = false;
            setFromPosition(e.pos);
            e.consume(this);
        } else if (e.action == GLFW_RELEASE) {
            buttonReleased = true;
            e.consume(this);
        }
    }

    void onDragMove(const DragMoveEvent& e) override {
        if (buttonReleased) return;
        const float zoom = getAbsoluteZoom();
        const float finer = (dragMods & GLFW_MOD_SHIFT) ? 0.1f : 1.f;
        dragPos.x += e.mouseDelta.x / zoom;
        dragPos.y += e.mouseDelta.y * finer / zoom;
        setFromPosition(dragPos);
        e.consume(this);
    }

    void onDoubleClick(const DoubleClickEvent& e) override {
        if (!module) return;
        buttonReleased = true;
        const int k = barAt(dragPos.x);
        if (rack::engine::ParamQuantity* q = quantity(k)) setBarTo(k, q->getDefaultValue());
        e.consume(this);
        markDirty();
    }

    void onEnter(const EnterEvent& e) override {
        if (!tooltip && rack::settings::tooltips) {
            tooltip = new rack::ui::Tooltip;
            tooltipHideTime = -1;
            rack::widget::Widget* top = this;
            while (top->parent) top = top->parent;
            top->addChild(tooltip);
        }
        e.consume(this);
    }

    void onHover(const HoverEvent& e) override {
        if (tooltip && module) {
            const int k = barAt(e.pos.x);
            if (rack::engine::ParamQuantity* q = quantity(k))
                tooltip->text = fmt::format("{} {}: {}", barLabel, k, q->getDisplayValueString());
        }
        e.consume(this);
    }

    void onLeave(const LeaveEvent& e) override {
        tooltipHideTime = rack::system::getTime() + 0.05;
        e.consume(this);
    }

    void onStyleChanged() override {
        if (bdw) markDirty();
    }
};

}  // namespace vlk::brevoqz_rack::widgets
