#pragma once
// Builds a panel from its table of layout items: knobs and faders with their captions, four hidden
// depth editors and an arc display each, jacks, buttons, captions, the LCD area and its menu items,
// and the switches beside knobs. Also places the modulation section and the caption row over the
// bottom jacks. One instance per panel class.
//
// What the panel class W provides:
//   - `modulatableKnobs`: a std::array of N widgets::ModulatableKnob pointers, by parameter id;
//   - `modOverlays`: a std::array of 4 N widget pointers, entry 4 id + i;
//   - `static int modulatorParamId(int id, int i)`: the depth parameter of input i on parameter id;
//   - when clockInput >= 0, `ClockModule`: the module class whose `clockProc` names the clock style.
#include <cmath>
#include <string>

#include <rack.hpp>

#include "framework/QZModule.h"
#include "layout/LayoutCallbacks.h"
#include "layout/LayoutItem.h"
#include "panel/QZModuleWidget.h"
#include "widgets/Buttons.h"
#include "widgets/DepthEditors.h"
#include "widgets/DisplayControls.h"
#include "widgets/Knobs.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::layout {

template <class W, int Unused, int clockInput>
struct LayoutEngine {
    static constexpr float k = widgets::pixelsPerMillimetre;
    static constexpr float lcdTopPx = 25.4082f;
    static constexpr float captionHeightPx = 5 * k;

    static rack::math::Vec centerOf(const LayoutItem& item) {
        return rack::math::Vec(item.xMM * k, item.yMM * k);
    }
    static rack::math::Vec portCenterOf(const LayoutItem& item) {
        return rack::math::Vec(item.xMM * k, (item.yMM + 0.5f) * k);
    }

    static void layoutItem(W* panel, const LayoutItem& item, const std::string& panelName) {
        modules::QZModule* module = qzModuleOf(panel);
        switch (item.type) {
            case LayoutItem::KNOB9:
                return layoutKnob<widgets::Knob9>(panel, module, item, 0.f);
            case LayoutItem::KNOB12:
                return layoutKnob<widgets::Knob12>(panel, module, item, 2.5f);
            case LayoutItem::KNOB14:
                return layoutKnob<widgets::Knob14>(panel, module, item, 2.5f);
            case LayoutItem::KNOB16:
                return layoutKnob<widgets::Knob16>(panel, module, item, 3.5f);
            case LayoutItem::SLIDER_19:
                return layoutSlider(panel, module, item, "fader_bg.svg", 19.f, 5.f);
            case LayoutItem::SLIDER_25:
                return layoutSlider(panel, module, item, "fader_bg_25.svg", 25.f, 8.f);
            case LayoutItem::INPUT_PORT:
                return layoutInput(panel, module, item);
            case LayoutItem::OUTPUT_PORT:
                return layoutOutput(panel, module, item);
            case LayoutItem::MOMENTARY_BUTTON: {
                panel->addChild(rack::createParamCentered<widgets::MomentaryParamButton>(
                    portCenterOf(item), panel->module, item.id));
                panel->addChild(makeCaption(item, 0.f, style::QZStyle::LABEL_TEXT));
                return;
            }
            case LayoutItem::TOGGLE_BUTTON: {
                panel->addChild(rack::createParamCentered<widgets::ToggleParamButton>(
                    portCenterOf(item), panel->module, item.id));
                panel->addChild(makeCaption(item, 0.f, style::QZStyle::LABEL_TEXT));
                return;
            }
            case LayoutItem::GROUP_LABEL: {
                auto* g = widgets::GroupLabel::createAboveCenterWithColSpan(
                    item.label, rack::math::Vec(item.xMM, item.yMM), item.span, item.columnWidthMM);
                g->shortLeft = item.hasExtra("SHORTLEFT");
                g->shortRight = item.hasExtra("SHORTRIGHT");
                panel->addChild(g);
                return;
            }
            case LayoutItem::LABEL: {
                auto* l = widgets::Label::createWithBaselineBox(
                    rack::math::Vec((item.xMM - 7.f) * k, (item.yMM + 8.573f - 5.f) * k),
                    rack::math::Vec(item.span * 14.f * k, captionHeightPx), item.label, 7.2f,
                    style::QZStyle::LABEL_TEXT);
                applyDynamicCaption(l, module, item);
                panel->addChild(l);
                return;
            }
            case LayoutItem::LCD_BACKGROUND: {
                auto* bg = widgets::LCDBackground::createWithHeight(item.yMM, 12.f, lcdTopPx);
                bg->centerRule = item.hasExtra("CENTER_RULE");
                bg->splitLower = item.hasExtra("SPLIT_LOWER");
                if (!module) bg->noModuleText = panelName;
                panel->addChild(bg);
                return;
            }
            case LayoutItem::LCD_MENU_ITEM:
                return layoutMenuItem(panel, item);
            case LayoutItem::POWER_SWITCH:
                return layoutSwitch(panel, item, widgets::ActivateKnobSwitch::POWER);
            case LayoutItem::EXTENDED_SWITCH:
                return layoutSwitch(panel, item, widgets::ActivateKnobSwitch::EXTENDED);
            case LayoutItem::VINTAGE_SWITCH:
                return layoutSwitch(panel, item, widgets::ActivateKnobSwitch::VINTAGE);
            default:
                return;
        }
    }

    /** Four columns of a Show Mod button, a "MOD n" caption and a modulation input. */
    static void addModulationSection(W* panel, int firstModInput, int firstShowModParam,
                                     float columnSpacingMM, float offsetMM) {
        auto columnX = [&](int n) { return LayoutConstants::firstColumn_MM + n * columnSpacingMM; };
        for (int n = 0; n < 4; ++n) {
            auto* l = widgets::Label::createWithBaselineBox(
                rack::math::Vec((columnX(n) - columnSpacingMM / 2) * k, (89.864f + offsetMM) * k),
                rack::math::Vec(columnSpacingMM * k, captionHeightPx), "MOD " + std::to_string(n + 1), 7.2f,
                style::QZStyle::LABEL_TEXT);
            panel->addChild(l);
        }
        for (int n = 0; n < 4; ++n) {
            auto* b = rack::createParamCentered<widgets::ModToggleParamButton>(
                rack::math::Vec(columnX(n) * k, (85.32f + offsetMM) * k), panel->module,
                firstShowModParam + n);
            panel->rack::app::ModuleWidget::addParam(b);
            auto* p = rack::createInputCentered<widgets::Port>(
                rack::math::Vec(columnX(n) * k, (100.16f + offsetMM) * k), panel->module, firstModInput + n);
            panel->rack::app::ModuleWidget::addInput(p);
        }
    }

    /** The output backdrop over the last two columns and the captions of the bottom jack row. */
    static void createLeftRightInputLabels(W* panel, const std::string& firstInput,
                                           const std::string& secondInput) {
        auto* backdrop = new widgets::OutputDecoration;
        backdrop->box.pos = rack::math::Vec(31.38f * k, 105.4518f * k);
        backdrop->box.size = rack::math::Vec(26.2f * k, 42.f);
        backdrop->setup();
        panel->addChild(backdrop);
        const std::string texts[4] = {firstInput, secondInput, "LEFT", "RIGHT"};
        for (int n = 0; n < 4; ++n) {
            const float x = LayoutConstants::firstColumn_MM + 14.f * n;
            panel->addChild(widgets::Label::createWithBaselineBox(
                rack::math::Vec((x - 7.f) * k, 104.203f * k), rack::math::Vec(14.f * k, captionHeightPx),
                texts[n], 7.2f, n < 2 ? style::QZStyle::LABEL_TEXT : style::QZStyle::OUTPUT_LABEL_TEXT));
        }
    }

  private:
    static modules::QZModule* qzModuleOf(W* panel) { return dynamic_cast<modules::QZModule*>(panel->module); }

    /** The caption under a control; J widens it and moves it down for the larger controls. */
    static widgets::Label* makeCaption(const LayoutItem& item, float J, style::QZStyle::Colors role) {
        return widgets::Label::createWithBaselineBox(
            rack::math::Vec((item.xMM - 7.f - J) * k, (item.yMM + 8.573f + J - 5.f) * k),
            rack::math::Vec((14.f + 2 * J) * k, captionHeightPx), item.label, 7.2f, role);
    }

    static void applyDynamicCaption(widgets::Label* l, modules::QZModule* module, const LayoutItem& item) {
        if (!module || !item.hasDynamicLabel) return;
        l->module = module;
        l->hasDynamicText = true;
        l->dynamicText = item.dynamicLabelFunction;
    }

    /** Whether the control's id fits the panel's tables; a table that breaks this is logged and the
     * control is built without depth editors rather than writing past the tables. */
    static bool fitsTables(W* panel, const LayoutItem& item) {
        if (item.id >= 0 && static_cast<size_t>(item.id) < panel->modulatableKnobs.size() &&
            static_cast<size_t>(4 * item.id + 3) < panel->modOverlays.size())
            return true;
        WARN(
            "[BrevoQZRack] Layout: control %d lies outside the panel's %d modulation slots; no depth editors",
            item.id, static_cast<int>(panel->modulatableKnobs.size()));
        return false;
    }

    template <class Knob>
    static void layoutKnob(W* panel, modules::QZModule* module, const LayoutItem& item, float J) {
        auto* knob = rack::createParamCentered<Knob>(centerOf(item), panel->module, item.id);
        knob->isDeactivatedFn = item.deactivatedFunction;
        panel->addChild(knob->asWidget());
        auto* caption = makeCaption(item, J, style::QZStyle::LABEL_TEXT);
        applyDynamicCaption(caption, module, item);
        panel->addChild(caption);
        if (item.noModulationOverlays || !fitsTables(panel, item)) return;
        panel->modulatableKnobs[item.id] = knob;
        const float ringSize = (knob->knobSizeMM + 1.4f) * k;
        widgets::ModArcDisplay<widgets::ModRingKnob>* arcs = nullptr;
        for (int i = 0; i < 4; ++i) {
            auto* ring = widgets::ModRingKnob::createCentered(centerOf(item), ringSize, panel->module,
                                                              W::modulatorParamId(item.id, i));
            panel->modOverlays[4 * item.id + i] = ring;
            ring->setVisible(false);
            ring->underlyer = knob;
            knob->modRings.insert(ring);
            panel->addChild(ring);
            if (i == 0)
                arcs =
                    new widgets::ModArcDisplay<widgets::ModRingKnob>(module, centerOf(item), ring->drawSize);
            arcs->editors[i] = ring;
        }
        panel->rack::app::ModuleWidget::addChild(arcs);
    }

    static void layoutSlider(W* panel, modules::QZModule* module, const LayoutItem& item,
                             const std::string& art, float lengthMM, float J) {
        auto* slider = widgets::VerticalSlider::createCentered(centerOf(item), panel->module, item.id, art);
        slider->isDeactivatedFn = item.deactivatedFunction;
        panel->addChild(slider->asWidget());
        auto* caption = makeCaption(item, J, style::QZStyle::LABEL_TEXT);
        applyDynamicCaption(caption, module, item);
        panel->addChild(caption);
        if (item.noModulationOverlays || !fitsTables(panel, item)) return;
        panel->modulatableKnobs[item.id] = slider;
        widgets::ModArcDisplay<widgets::VerticalSliderModulator>* arcs = nullptr;
        for (int i = 0; i < 4; ++i) {
            auto* bar = widgets::VerticalSliderModulator::createCentered(
                centerOf(item), lengthMM, panel->module, W::modulatorParamId(item.id, i));
            panel->modOverlays[4 * item.id + i] = bar;
            bar->setVisible(false);
            bar->underlyer = slider;
            slider->modulators.insert(bar);
            panel->addChild(bar);
            if (i == 0)
                arcs = new widgets::ModArcDisplay<widgets::VerticalSliderModulator>(module, centerOf(item),
                                                                                    bar->drawSize);
            arcs->editors[i] = bar;
        }
        panel->rack::app::ModuleWidget::addChild(arcs);
    }

    static void layoutInput(W* panel, modules::QZModule* module, const LayoutItem& item) {
        auto* port = rack::createInputCentered<widgets::Port>(portCenterOf(item), panel->module, item.id);
        panel->addChild(port);
        if (item.hasExtra("mixmaster")) {
            if (!item.hasExtra("stereo_pair")) {
                // A broken built-in table; the jack still works, as a mono input.
                WARN("[BrevoQZRack] Layout: mixer input %d has no stereo pair; treated as mono", item.id);
            } else {
                port->auxSendInputMenu = true;
                port->stereoCompanionId = static_cast<int>(std::lround(item.extra("stereo_pair", -1.f)));
            }
        }
        auto* caption = makeCaption(item, 0.f, style::QZStyle::LABEL_TEXT);
        if constexpr (clockInput >= 0) {
            if (module && item.id == clockInput) {
                caption->module = module;
                caption->hasDynamicText = true;
                caption->dynamicText = [](modules::QZModule* m) {
                    auto* cm = dynamic_cast<typename W::ClockModule*>(m);
                    if (!cm) return clockCaption(false);
                    using Clock = std::remove_reference_t<decltype(cm->clockProc)>;
                    return clockCaption(cm->clockProc.clockStyle.load() != Clock::QUARTER_NOTE);
                };
                panel->addChild(caption);
                return;
            }
        }
        applyDynamicCaption(caption, module, item);
        panel->addChild(caption);
    }

    static void layoutOutput(W* panel, modules::QZModule* module, const LayoutItem& item) {
        auto* backdrop = new widgets::OutputDecoration;
        backdrop->box.pos = rack::math::Vec((item.xMM - 4.9f - 0.5f) * k, (item.yMM - 4.2f - 0.5f) * k);
        backdrop->box.size = rack::math::Vec(31.88976f, 42.51968f);
        backdrop->setup();
        panel->addChild(backdrop);
        panel->addChild(
            rack::createOutputCentered<widgets::Port>(portCenterOf(item), panel->module, item.id));
        auto* caption = makeCaption(item, 0.f, style::QZStyle::OUTPUT_LABEL_TEXT);
        applyDynamicCaption(caption, module, item);
        panel->addChild(caption);
    }

    static void layoutMenuItem(W* panel, const LayoutItem& item) {
        const float width = panel->box.size.x;
        const int side = static_cast<int>(item.extra("SIDE", 0.f));
        const float half = (width - 30.f) / 2.f;
        float x = 15.f, w = width - 30.f;
        if (side == 1) {
            w = half;
        } else if (side == -1) {
            x = 15.f + half;
            w = half;
        }
        auto* m = widgets::PlotAreaMenuItem::create(
            rack::math::Vec(x, (item.yMM - 0.7450905f) * k - captionHeightPx),
            rack::math::Vec(w, captionHeightPx), panel->module, item.id);
        m->upcaseDisplay = false;
        m->centerDisplay = true;
        if (item.deactivatedFunction) {
            m->isTransparentFn = [f = item.deactivatedFunction](rack::engine::Module* mod) {
                return f(dynamic_cast<modules::QZModule*>(mod));
            };
        }
        if (side != 0)
            m->transformDisplay = valueOnlyTransform;
        else
            m->transformDisplay = labelPrefixTransform(item.label);
        m->onShowMenu = [panel, m, copy = item]() {
            auto* module = qzModuleOf(panel);
            if (!module) return;
            rack::engine::ParamQuantity* q = m->getParamQuantity();
            if (!q) return;
            Parameter* e = module->brevoDisplayParameterForParamId(copy.id);
            if (!e || e->valtype != valtype_int) return;
            fillValueMenu(rack::createMenu<rack::ui::Menu>(), e, q);
        };
        panel->rack::app::ModuleWidget::addParam(m);
    }

    static void layoutSwitch(W* panel, const LayoutItem& item, uint8_t kind) {
        const float d = std::fabs(item.span) + 4.5f;
        const float x = item.span >= 0.f ? item.xMM + d : item.xMM - d;
        auto* s = new widgets::ActivateKnobSwitch;
        s->kind = kind;
        s->module = panel->module;
        s->paramId = item.id;
        s->initParamQuantity();
        s->box.pos = rack::math::Vec(x * k, (item.yMM - d) * k).minus(s->box.size.div(2));
        panel->addChild(s);  // adding loads the kind's frames, keeping the centre
    }
};

}  // namespace vlk::brevoqz_rack::layout
