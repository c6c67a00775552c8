#include "panel/QZModuleWidget.h"

#include <cmath>

#include "framework/CalculatedName.h"
#include "widgets/Buttons.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

void QZModuleWidget::addChild(rack::widget::Widget* w) {
    // A knob switch's frames depend on its kind, which its creator sets before adding it.
    if (auto* s = dynamic_cast<ActivateKnobSwitch*>(w)) s->addFrames();
    if (auto* param = dynamic_cast<rack::app::ParamWidget*>(w)) {
        addParam(param);
    } else if (auto* port = dynamic_cast<rack::app::PortWidget*>(w)) {
        if (port->type == rack::engine::Port::OUTPUT)
            addOutput(port);
        else
            addInput(port);
    } else {
        rack::app::ModuleWidget::addChild(w);
    }
}

void QZModuleWidget::dirtyFB(rack::widget::Widget* w) {
    if (auto* fb = dynamic_cast<rack::widget::FramebufferWidget*>(w)) fb->dirty = true;
    for (rack::widget::Widget* child : w->children) dirtyFB(child);
}

void QZModuleWidget::onHoverKey(const HoverKeyEvent& e) {
    if (e.action == GLFW_PRESS && (e.mods & GLFW_MOD_ALT) && e.key >= '1' && e.key <= '4') {
        selectModulator(e.key - '1');
        e.consume(this);
        return;
    }
    rack::app::ModuleWidget::onHoverKey(e);
}

void QZModuleWidget::step() {
    if (nameRefreshCountdown > 0) {
        nameRefreshCountdown--;
    } else if (!module) {
        nameRefreshCountdown = 4;
    } else {
        const double now = rack::system::getTime();
        if (now - lastNameRefreshTime > 1.0) {
            if (modules::QZModule* m = qzModule()) m->snapCalculatedNames();
            lastNameRefreshTime = now;
        }
        nameRefreshCountdown = 4;
    }
    rack::widget::Widget::step();
}

void QZModuleWidget::addLCDDisplays() {
    if (children.empty()) return;
    for (rack::widget::Widget* child : children) {
        auto* bg = dynamic_cast<Background*>(child);
        if (bg && bg->panelName == "BlankVCO") {
            auto* lcd = new LCDBackground;
            lcd->setup(rack::math::Vec(12.588604f, 26.466873f), rack::math::Vec(154.82278f, 110.64909f));
            addChild(lcd);
            break;
        }
    }
    std::vector<LCDDisplay*> displays;
    for (rack::widget::Widget* child : children) {
        if (auto* bg = dynamic_cast<LCDBackground*>(child)) {
            auto* d = new LCDDisplay;
            d->box = bg->box;
            d->displayedWidgets.push_back(bg);
            displays.push_back(d);
        }
    }
    auto contains = [](const rack::math::Rect& r, rack::math::Vec c) {
        auto inside = [](float start, float size, float x) {
            return start <= x && (std::isinf(size) || x < start + size);
        };
        return inside(r.pos.x, r.size.x, c.x) && inside(r.pos.y, r.size.y, c.y);
    };
    for (rack::widget::Widget* child : children) {
        const rack::math::Vec centre = child->box.pos.plus(child->box.size.div(2));
        for (LCDDisplay* d : displays) {
            if (d->displayedWidgets.front() != child && contains(d->box, centre)) {
                d->displayedWidgets.push_back(child);
                break;
            }
        }
    }
    for (LCDDisplay* d : displays) rack::app::ModuleWidget::addChild(d);
}

void QZModuleWidget::resetStyleCouplingToModule() {
    modules::QZModule* m = qzModule();
    const bool coupled = !m || m->isCoupledToGlobalStyle;
    if (m && coupled) {
        m->localStyle = QZStyle::getGlobalStyle();
        m->localDisplayRegionColor = QZStyle::getGlobalDisplayRegionColor();
        m->localModulationColor = QZStyle::getGlobalModulationColor();
        m->localControlValueColor = QZStyle::getGlobalControlValueColor();
        m->localPowerButtonColor = QZStyle::getGlobalPowerButtonColor();
    }
    std::function<void(rack::widget::Widget*)> attach = [&](rack::widget::Widget* w) {
        if (auto* p = dynamic_cast<style::StyleParticipant*>(w)) {
            if (coupled)
                p->attachToGlobalStyle();
            else
                p->attachTo(&m->localStyle, &m->localDisplayRegionColor, &m->localModulationColor,
                            &m->localControlValueColor, &m->localPowerButtonColor);
        }
        for (rack::widget::Widget* child : w->children) attach(child);
    };
    attach(this);
    QZStyle::notifyStyleListeners();
}

namespace {

using LightField = QZStyle::LightColor modules::QZModule::*;

const QZStyle::LightColor allLightColors[] = {QZStyle::ORANGE, QZStyle::YELLOW, QZStyle::GREEN,
                                              QZStyle::AQUA,   QZStyle::BLUE,   QZStyle::PURPLE,
                                              QZStyle::PINK,   QZStyle::RED,    QZStyle::HIGH_CONTRAST};

/** Nine colour entries for one light: the global colour when coupled, else the module's field. */
void lightMenuFor(rack::ui::Menu* menu, modules::QZModule* m, LightField field,
                  QZStyle::LightColor (*getGlobal)(), void (*setGlobal)(QZStyle::LightColor)) {
    if (!m) return;
    const bool coupled = m->isCoupledToGlobalStyle;
    const QZStyle::LightColor current = coupled ? getGlobal() : m->*field;
    for (QZStyle::LightColor c : allLightColors) {
        menu->addChild(rack::createMenuItem(QZStyle::lightColorName(c), CHECKMARK(c == current), [=] {
            if (coupled)
                setGlobal(c);
            else
                m->*field = c;
            QZStyle::notifyStyleListeners();
        }));
    }
}

void skinMenuFor(rack::ui::Menu* menu, modules::QZModule* m) {
    if (!m) return;
    const bool coupled = m->isCoupledToGlobalStyle;
    const QZStyle::Style current = coupled ? QZStyle::getGlobalStyle() : m->localStyle;
    for (QZStyle::Style s : {QZStyle::DARK, QZStyle::MID, QZStyle::LIGHT}) {
        menu->addChild(rack::createMenuItem(QZStyle::styleName(s), CHECKMARK(s == current), [=] {
            if (coupled)
                QZStyle::setGlobalStyle(s);
            else
                m->localStyle = s;
            QZStyle::notifyStyleListeners();
        }));
    }
}

void knobLightMenuFor(rack::ui::Menu* menu, modules::QZModule* m) {
    if (!m) return;
    const bool distinct = QZStyle::getControlValueColorDistinct();
    menu->addChild(rack::createMenuItem("Same as Display Region", CHECKMARK(!distinct), [] {
        QZStyle::setControlValueColorDistinct(!QZStyle::getControlValueColorDistinct());
    }));
    if (!distinct) return;
    menu->addChild(new rack::ui::MenuSeparator);
    lightMenuFor(menu, m, &modules::QZModule::localControlValueColor, &QZStyle::getGlobalControlValueColor,
                 &QZStyle::setGlobalControlValueColor);
}

void colorsMenuFor(rack::ui::Menu* menu, modules::QZModule* m) {
    menu->addChild(rack::createSubmenuItem("Display Area", "", [m](rack::ui::Menu* sub) {
        lightMenuFor(sub, m, &modules::QZModule::localDisplayRegionColor,
                     &QZStyle::getGlobalDisplayRegionColor, &QZStyle::setGlobalDisplayRegionColor);
    }));
    menu->addChild(rack::createSubmenuItem("Knob and Slider Values", "",
                                           [m](rack::ui::Menu* sub) { knobLightMenuFor(sub, m); }));
    menu->addChild(rack::createSubmenuItem("Modulations", "", [m](rack::ui::Menu* sub) {
        lightMenuFor(sub, m, &modules::QZModule::localModulationColor, &QZStyle::getGlobalModulationColor,
                     &QZStyle::setGlobalModulationColor);
    }));
    menu->addChild(rack::createSubmenuItem("Power Buttons", "", [m](rack::ui::Menu* sub) {
        lightMenuFor(sub, m, &modules::QZModule::localPowerButtonColor, &QZStyle::getGlobalPowerButtonColor,
                     &QZStyle::setGlobalPowerButtonColor);
    }));
    const bool shadows = QZStyle::getShowShadows();
    menu->addChild(rack::createMenuItem("Show Knob Shadows", CHECKMARK(shadows),
                                        [shadows] { QZStyle::setShowShadows(!shadows); }));
}

void valueDisplayMenuFor(rack::ui::Menu* menu) {
    const struct {
        const char* text;
        bool (*get)();
        void (*set)(bool);
    } switches[] = {
        {"Knob Value Rings", &QZStyle::getShowKnobValuesAtRest, &QZStyle::setShowKnobValuesAtRest},
        {"Knob Modulation Animations", &QZStyle::getShowModulationAnimationOnKnobs,
         &QZStyle::setShowModulationAnimationOnKnobs},
        {"Display Modulation Animations", &QZStyle::getShowModulationAnimationOnDisplay,
         &QZStyle::setShowModulationAnimationOnDisplay},
    };
    for (const auto& s : switches) {
        const bool on = s.get();
        auto* set = s.set;
        menu->addChild(rack::createMenuItem(s.text, CHECKMARK(on), [set, on] { set(!on); }));
    }
}

}  // namespace

void QZModuleWidget::appendContextMenu(rack::ui::Menu* menu) {
    appendModuleSpecificMenu(menu);
    menu->addChild(new rack::ui::MenuSeparator);
    modules::QZModule* m = qzModule();
    menu->addChild(
        rack::createMenuItem("Use Global Style", CHECKMARK(m && m->isCoupledToGlobalStyle), [this] {
            modules::QZModule* q = qzModule();
            if (!q) return;
            q->isCoupledToGlobalStyle = !q->isCoupledToGlobalStyle;
            resetStyleCouplingToModule();
        }));
    menu->addChild(rack::createSubmenuItem("Skin", "", [m](rack::ui::Menu* sub) { skinMenuFor(sub, m); }));
    menu->addChild(
        rack::createSubmenuItem("Colors", "", [m](rack::ui::Menu* sub) { colorsMenuFor(sub, m); }));
    menu->addChild(
        rack::createSubmenuItem("Value Displays", "", [](rack::ui::Menu* sub) { valueDisplayMenuFor(sub); }));
}

void QZModuleWidget::addSelectionMenu(rack::ui::Menu* menu, rack::engine::ParamQuantity* pq,
                                      const std::vector<std::pair<std::string, int>>& choices) {
    const int current = static_cast<int>(std::round(pq->getValue()));
    for (const auto& [label, value] : choices) {
        const int v = value;
        menu->addChild(rack::createMenuItem(label, CHECKMARK(v == current),
                                            [pq, v] { pq->setValue(static_cast<float>(v)); }));
    }
}

void QZModuleWidget::addSelectionMenu(rack::ui::Menu* menu, rack::engine::ParamQuantity* pq) {
    auto* sq = dynamic_cast<rack::engine::SwitchQuantity*>(pq);
    if (!sq) return;
    const int current = static_cast<int>(std::round(sq->getValue()));
    const int lo = static_cast<int>(sq->getMinValue()), hi = static_cast<int>(sq->getMaxValue());
    for (int v = lo; v <= hi; ++v) {
        // The labels are indexed by the value itself: these switches start at 0.
        const std::string label = v >= 0 && v < static_cast<int>(sq->labels.size()) ? sq->labels[v] : "";
        menu->addChild(rack::createMenuItem(label, CHECKMARK(v == current),
                                            [sq, v] { sq->setValue(static_cast<float>(v)); }));
    }
}

void QZModuleWidget::addPolyChannelMenu(rack::ui::Menu* menu, std::atomic<int>& channel) {
    const int current = channel.load();
    for (int k = 0; k < 16; ++k)
        menu->addChild(rack::createMenuItem("Ch " + std::to_string(k + 1), CHECKMARK(current == k),
                                            [&channel, k] { channel.store(k); }));
}

void QZModuleWidget::addStereoAudioJacks(int firstInput, int firstOutput) {
    auto jack = [](int column) {
        return rack::math::Vec((9.48f + 14.f * column) * pixelsPerMillimetre, 114.5f * pixelsPerMillimetre);
    };
    for (int i = 0; i < 2; ++i) {
        auto* in = rack::createInputCentered<Port>(jack(i), module, firstInput + i);
        in->auxSendInputMenu = true;
        in->stereoCompanionId = firstInput + 1 - i;
        addChild(in);
    }
    for (int i = 0; i < 2; ++i) {
        auto* out = rack::createOutputCentered<Port>(jack(2 + i), module, firstOutput + i);
        out->mixerOutputMenu = true;
        out->stereoCompanionId = firstOutput + 1 - i;
        out->neighborOutputMenu = true;
        addChild(out);
    }
}

}  // namespace vlk::brevoqz_rack::widgets
