#pragma once
// The VCO panel: background and title, the display (wavetable selector, plot, octave and unison
// controls, the type's value item), the type's knob grid from its layout table, the modulation
// section, the jacks with their captions, and the context menu.
#include <array>
#include <cctype>
#include <string>

#include <rack.hpp>

#include "ParameterChoiceNames.h"
#include "panel/QZModuleWidget.h"
#include "vco/VCO.h"
#include "layout/LayoutCallbacks.h"
#include "panel/LayoutEngine.h"
#include "vco/HarmEd.h"
#include "vco/ui/OSCPlotWidget.h"
#include "vco/ui/WavetableMenu.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::vco::ui {

/** The caption of the Reset/Retrigger jack: the String and Korrel types and one-shot wavetables are
 * triggered, not reset. */
template <int N>
std::string resetCaption(modules::QZModule* m) {
    if constexpr (N == ot_string || N == ot_korrel) {
        (void)m;
        return "TRIG";
    } else if constexpr (VCOTraits<N>::usesWavetables) {
        auto* vco = dynamic_cast<VCO<N>*>(m);
        return vco && (vco->oscStorage->wavetable.flags & wtf_is_sample) ? "TRIG" : "RESET";
    } else {
        (void)m;
        return "RESET";
    }
}

/** The OCT control's text: positive shifts carry their sign. */
inline std::string octaveText(float value, const std::string& text) {
    return value > 0.f ? "+" + text : text;
}

template <int N>
struct VCOWidget : widgets::QZModuleWidget {
    using M = VCO<N>;
    using Engine = layout::LayoutEngine<VCOWidget<N>, 0, -1>;
    static constexpr float width = 180.f, height = 380.f;
    static constexpr float k = widgets::pixelsPerMillimetre;
    // The display's UNI control and the unison switches' menu items, for the types with unison.
    static constexpr bool showsUnison = VCOTraits<N>::capsUnison;
    static constexpr int outputLevelParam = M::OUTPUT_LEVEL;

    // Filled by the layout engine: knob of engine parameter p, overlay 4 * p + m of its input m.
    std::array<widgets::ModulatableKnob*, 8> modulatableKnobs{};
    std::array<rack::widget::Widget*, 32> modOverlays{};
    /** The Alt+1 to 4 shortcut's buttons; the Show Mod buttons are not placed here, so the shortcut
     * does nothing on these panels. */
    std::array<widgets::ModToggleParamButton*, 4> modulationToggles{};
    static int modulatorParamId(int id, int i) { return M::FIRST_DEPTH + 4 * id + i; }

    /** Plot and selector boxes of the display, in pixels. */
    static rack::math::Rect plotBox() {
        return VCOTraits<N>::usesWavetables ? rack::math::Rect(4.98f * k, 14.35f * k, 51.f * k, 26.f * k)
                                            : rack::math::Rect(4.98f * k, 9.35f * k, 51.f * k, 31.f * k);
    }
    static rack::math::Rect selectorBox() {
        return rack::math::Rect(4.98f * k, 9.35f * k, 51.f * k, 4.5f * k);
    }

    explicit VCOWidget(M* module) {
        setModule(module);
        box.size = rack::math::Vec(width, height);
        std::string title = std::string(osc_type_names[N]) + " VCO";
        for (auto& ch : title)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        addChild(new widgets::Background(box.size, title, "vco", "BlankVCO"));
        addDisplay(module);
        for (const layout::LayoutItem& item : VCOConfig<N>::getLayout())
            Engine::layoutItem(this, item, title);
        Engine::addModulationSection(this, M::MOD_INPUT, M::NUM_PARAMS, 14.f, 0.f);
        addJacks(module);
        addLCDDisplays();
        resetStyleCouplingToModule();
    }

    M* vco() { return dynamic_cast<M*>(module); }

    void step() override {
        if constexpr (VCOTraits<N>::usesWavetables) {
            if (M* m = vco()) rescanIfRequested(m);
        }
        if (M* m = vco()) m->refreshDisplaySlot();
        widgets::QZModuleWidget::step();
    }

    void selectModulator(int n) override {
        if (n < 0 || n > 3 || !modulationToggles[n]) return;
        rack::engine::ParamQuantity* q = modulationToggles[n]->getParamQuantity();
        if (q) q->setValue(q->getValue() > 0.5f ? 0.f : 1.f);
    }

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override {
        M* m = vco();
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        addCheckItem(menu, m, "Retrigger With Phase=0", M::RETRIGGER_STYLE);
        if constexpr (showsUnison) {
            addCheckItem(menu, m, "Extend Unison Detune", M::EXTEND_UNISON);
            addCheckItem(menu, m, "Absolute Unison Detune", M::ABSOLUTE_UNISON);
        }
        menu->addChild(new rack::ui::MenuSeparator);
        if constexpr (VCOTraits<N>::usesWavetables) {
            menu->addChild(rack::createSubmenuItem("Wavetables", "", [m](rack::ui::Menu* sub) {
                WavetableMenuBuilder<N>::buildMenuOnto(sub, m);
            }));
            menu->addChild(new rack::ui::MenuSeparator);
        }
        menu->addChild(rack::createSubmenuItem("Character", "",
                                               [this, m](rack::ui::Menu* sub) { characterMenu(sub, m); }));
        addSlider(menu, m, M::DRIFT);
        addSlider(menu, m, outputLevelParam);
        menu->addChild(rack::createSubmenuItem("Halfband Filter", "",
                                               [this, m](rack::ui::Menu* sub) { downsampleMenu(sub, m); }));
        const bool dc = m->doDCBlock.load();
        menu->addChild(rack::createMenuItem("Apply DC Blocker", dc ? "\u2714" : "",
                                            [m] { m->doDCBlock.store(!m->doDCBlock.load()); }));
        VCOConfig<N>::addMenuItems(m, menu);
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createSubmenuItem(
            "Curve Poly Channel", "", [this, m](rack::ui::Menu* sub) { displayChannelMenu(sub, m); }));
    }

    virtual void characterMenu(rack::ui::Menu* menu, M* m) {
        if (!m) return;
        rack::engine::ParamQuantity* q = m->paramQuantities[M::CHARACTER];
        if (!q) return;
        const int current = static_cast<int>(std::lround(q->getValue()));
        for (int i = 0; i < 3; ++i)
            menu->addChild(rack::createMenuItem(character_names[i], current == i ? "\u2714" : "",
                                                [q, i] { q->setValue(static_cast<float>(i)); }));
    }

    virtual void downsampleMenu(rack::ui::Menu* menu, M* m) {
        if (!m) return;
        for (bool steep : {true, false}) {
            if (!steep) menu->addChild(new rack::ui::MenuSeparator);
            for (int order = 6; order >= 1; --order) {
                const bool marked = m->halfbandM == order && m->halfbandSteep == steep;
                menu->addChild(rack::createMenuItem(
                    "M = " + std::to_string(order) + ", " + (steep ? "steep" : "shallow"),
                    marked ? "\u2714" : "", [m, order, steep] { m->setHalfband(order, steep); }));
            }
        }
    }

    virtual void displayChannelMenu(rack::ui::Menu* menu, M* m) {
        if (!m) return;
        const int current = m->displayPolyChannel.load();
        for (int c = 0; c < 16; ++c)
            menu->addChild(rack::createMenuItem("Ch " + std::to_string(c + 1), current == c ? "\u2714" : "",
                                                [m, c] { m->displayPolyChannel.store(c); }));
    }

    /** The value item's menu: every integer value of its engine parameter, each choice one undo step. */
    static void showTypeMenu(M* m, rack::engine::ParamQuantity* q) {
        if (!m || !q) return;
        const int engineIndex = q->paramId - M::OSC_PARAM_0;
        if (engineIndex < 0 || engineIndex >= n_osc_params) return;
        Parameter* p = &m->oscStorageDisplay->param[engineIndex];
        if (p->valtype != valtype_int) return;
        const int lo = p->min_value.i, hi = p->max_value.i;
        rack::ui::Menu* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel(q->getLabel()));
        const float range = static_cast<float>(hi - lo);
        for (int v = lo; v <= hi; ++v) {
            const float x = static_cast<float>(
                static_cast<double>(static_cast<float>(v - lo)) * 0.99 / static_cast<double>(range) + 0.005);
            menu->addChild(rack::createMenuItem(p->get_display(true, x), v == p->value.i ? "\u2714" : "",
                                                [p, q, x] { layout::applyValueEntry(p, q, x); }));
        }
    }

  private:
    void addDisplay(M* module) {
        const rack::math::Rect plot = plotBox();
        if constexpr (VCOTraits<N>::usesWavetables) {
            auto* selector = new WavetableSelector<N>;
            selector->module = module;
            selector->box = selectorBox();
            selector->setup();
            addChild(selector);
        }
        auto* plotWidget = rack::createWidget<OSCPlotWidget<N>>(plot.pos);
        plotWidget->box = plot;
        plotWidget->setup(module);
        addChild(plotWidget);
        const float row = plot.getBottom(), left = plot.pos.x, rowHeight = 5.f * k;
        auto* oct = widgets::LabeledPlotAreaControl::create(rack::math::Vec(left + 2.f, row),
                                                            rack::math::Vec(34.f, rowHeight), "OCT", module,
                                                            M::OCTAVE_SHIFT);
        oct->formatValue = octaveText;
        addChild(oct);
        if constexpr (showsUnison) {
            auto* uni = widgets::LabeledPlotAreaControl::create(
                rack::math::Vec(left + 41.f, row), rack::math::Vec(31.f, rowHeight), "UNI", module,
                M::slotKnob(VCOTraits<N>::slots.unisonVoices));
            uni->minStep = 1;
            uni->maxStep = 16;
            uni->menuMaxStep = 9;
            addChild(uni);
        }
        if constexpr (VCOConfig<N>::showsOversamplingSwitch)
            addChild(widgets::PlotAreaSwitch::create(rack::math::Vec(left + 41.f, row),
                                                     rack::math::Vec(18.f, rowHeight), "2X", module,
                                                     VCOConfig<N>::oversamplingSwitch));
        if constexpr (VCOConfig<N>::valueItem.present) {
            constexpr float d = VCOConfig<N>::valueItem.offset;
            auto* item = widgets::PlotAreaMenuItem::create(rack::math::Vec(left + d, row),
                                                           rack::math::Vec(plot.size.x - d, rowHeight),
                                                           module, VCOConfig<N>::valueItem.param);
            item->onShowMenu = [item, module] { showTypeMenu(module, item->getParamQuantity()); };
            item->transformDisplay = VCOConfig<N>::rightMenuTransformFunction();
            addChild(item);
        }
    }

    void addJacks(M* module) {
        Engine::createLeftRightInputLabels(this, "V/OCT", "");
        auto jack = [](float xMM) { return rack::math::Vec(xMM * k, 114.5f * k); };
        auto* pitch = rack::createInputCentered<widgets::Port>(jack(9.48f), module, M::PITCH_CV);
        auto* retrigger = rack::createInputCentered<widgets::Port>(jack(23.48f), module, M::RETRIGGER);
        pitch->auxSendInputMenu = retrigger->auxSendInputMenu = true;
        pitch->stereoCompanionId = M::RETRIGGER;
        retrigger->stereoCompanionId = M::PITCH_CV;
        addInput(pitch);
        addInput(retrigger);
        auto* left = rack::createOutputCentered<widgets::Port>(jack(37.48f), module, M::OUTPUT_L);
        auto* right = rack::createOutputCentered<widgets::Port>(jack(51.48f), module, M::OUTPUT_R);
        for (auto* out : {left, right}) out->mixerOutputMenu = out->neighborOutputMenu = true;
        left->stereoCompanionId = M::OUTPUT_R;
        right->stereoCompanionId = M::OUTPUT_L;
        addOutput(left);
        addOutput(right);
        // The Reset caption (the second of the jack row's four) follows the module: the wavetable
        // types read their table's flags. Knob captions above the jack row may be empty too.
        for (auto* label : descendantsOfLabels()) {
            if (label->text != "" || label->box.pos.x < 16.f * k || label->box.pos.x > 17.f * k ||
                label->box.pos.y < 100.f * k)
                continue;
            label->module = module;
            label->hasDynamicText = true;
            label->dynamicText = resetCaption<N>;
            label->text = resetCaption<N>(module);
        }
    }

    std::vector<widgets::Label*> descendantsOfLabels() {
        std::vector<widgets::Label*> labels;
        for (rack::widget::Widget* w : children)
            if (auto* l = dynamic_cast<widgets::Label*>(w)) labels.push_back(l);
        return labels;
    }

    /** A rescan rebuilds the storage's list, which a load of this module reads: it waits for the
     * load to finish (the request stays set), and no load starts while it runs. */
    static void rescanIfRequested(M* m) {
        if (!m->rescanRequested.load()) return;
        uint8_t idle = M::LIST_IDLE;
        if (!m->wavetableListUser.compare_exchange_strong(idle, M::LIST_RESCANNING)) return;
        m->rescanRequested.store(false);
        modules::QZModule::guaranteeRackUserWavetablesDir();
        m->storage->extraContentPaths =
            modules::QZModule::host_userdirs("BrevoQZRack/BrevoQZRack_ExtraContent");
        m->storage->extraUserWavetablePaths = modules::QZModule::host_userdirs("BrevoQZRack/UserWavetables");
        m->storage->refresh_wtlist();
        m->wavetableListUser.store(M::LIST_IDLE);
    }

    static void addCheckItem(rack::ui::Menu* menu, M* m, const std::string& label, int id) {
        rack::engine::ParamQuantity* q = m->paramQuantities[id];
        if (!q) return;
        const bool marked = q->getValue() > 0.5f;
        menu->addChild(rack::createMenuItem(label, marked ? "\u2714" : "",
                                            [q, marked] { q->setValue(marked ? 0.f : 1.f); }));
    }

    static void addSlider(rack::ui::Menu* menu, M* m, int id) {
        auto* slider = new rack::ui::Slider;
        slider->quantity = m->paramQuantities[id];
        slider->box.size.x = 125.f;
        menu->addChild(slider);
    }
};

/** EDIT on the Alias plot: the harmonic editor takes the plot's place until it is closed. */
template <int N>
void OSCPlotWidget<N>::openEditor() {
    if constexpr (VCOConfig<N>::hasCustomEditor) {
        rack::widget::Widget* editor =
            VCOConfig<N>::createCustomEditorAt(box.pos, box.size, module, [this](rack::widget::Widget* w) {
                pendingRemovals.insert(w);
                show();
            });
        hide();
        if (parent) parent->addChild(editor);
        if (auto* panel = dynamic_cast<VCOWidget<N>*>(parent)) panel->resetStyleCouplingToModule();
    }
}

}  // namespace vlk::brevoqz_rack::vco::ui
