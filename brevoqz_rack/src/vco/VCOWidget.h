#pragma once
// The VCO panel: background and title, the type's knob grid from its layout table, the modulation
// section, the jacks with their caption row, and the context menu of the module's switches.
#include <array>
#include <string>

#include <rack.hpp>

#include "ParameterChoiceNames.h"
#include "QZModuleWidget.h"
#include "VCO.h"
#include "layout/LayoutEngine.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::vco::ui {

/** The caption of the Reset/Retrigger jack. */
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

template <int N>
struct VCOWidget : widgets::QZModuleWidget {
    using M = VCO<N>;
    using Engine = layout::LayoutEngine<VCOWidget<N>, 0, -1>;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, 8> modulatableKnobs{};
    std::array<rack::widget::Widget*, 32> modOverlays{};
    static int modulatorParamId(int id, int i) { return M::FIRST_DEPTH + 4 * id + i; }

    explicit VCOWidget(M* module) {
        setModule(module);
        box.size = rack::math::Vec(width, height);
        std::string title = std::string(osc_type_names[N]) + " VCO";
        for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        addChild(new widgets::Background(box.size, title, "vco", "BlankVCO"));
        for (const layout::LayoutItem& item : VCOConfig<N>::getLayout())
            Engine::layoutItem(this, item, title);

        Engine::addModulationSection(this, M::MOD_INPUT, M::NUM_PARAMS, 14.f, 0.f);
        constexpr float k = widgets::pixelsPerMillimetre;
        auto jack = [&](float xMM) { return rack::math::Vec(xMM * k, 114.5f * k); };
        addChild(rack::createInputCentered<widgets::Port>(jack(9.48f), module, M::PITCH_CV));
        addChild(rack::createInputCentered<widgets::Port>(jack(23.48f), module, M::RETRIGGER));
        Engine::createLeftRightInputLabels(this, "V/OCT", resetCaption<N>(nullptr));
        if (module) {
            // The Reset caption (second of the row's four) follows the module: the wavetable types
            // read their table's flags.
            if (auto* label = dynamic_cast<widgets::Label*>(*std::prev(children.end(), 3))) {
                label->module = module;
                label->hasDynamicText = true;
                label->dynamicText = resetCaption<N>;
            }
        }
        addChild(rack::createOutputCentered<widgets::Port>(jack(37.48f), module, M::OUTPUT_L));
        addChild(rack::createOutputCentered<widgets::Port>(jack(51.48f), module, M::OUTPUT_R));
        resetStyleCouplingToModule();
    }

    M* vco() { return dynamic_cast<M*>(module); }

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override {
        M* m = vco();
        if (!m) return;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(quantityToggle(m, "Retrigger With Phase=0", M::RETRIGGER_STYLE));
        if constexpr (N != ot_FM3 && N != ot_FM2 && N != ot_string && N != ot_korrel) {
            menu->addChild(quantityToggle(m, "Extend Unison Detune", M::EXTEND_UNISON));
            menu->addChild(quantityToggle(m, "Absolute Unison Detune", M::ABSOLUTE_UNISON));
        }
        menu->addChild(
            rack::createSubmenuItem("Character", "", [this](rack::ui::Menu* sub) { characterMenu(sub); }));
        const bool dc = m->doDCBlock.load();
        menu->addChild(
            rack::createMenuItem("Apply DC Blocker", dc ? "\u2714" : "", [m, dc] { m->doDCBlock = !dc; }));
        if constexpr (N == ot_modern || N == ot_FM3 || N == ot_korrel) VCOConfig<N>::addMenuItems(m, menu);
    }

    void characterMenu(rack::ui::Menu* menu) {
        M* m = vco();
        if (!m) return;
        rack::engine::ParamQuantity* q = m->paramQuantities[M::CHARACTER];
        if (!q) return;
        const int current = static_cast<int>(std::lround(q->getValue()));
        for (int i = 0; i < 3; ++i)
            menu->addChild(rack::createMenuItem(character_names[i], current == i ? "\u2714" : "",
                                                [q, i] { q->setValue(static_cast<float>(i)); }));
    }

  private:
    static rack::ui::MenuItem* quantityToggle(M* m, const std::string& label, int id) {
        rack::engine::ParamQuantity* q = m->paramQuantities[id];
        const bool marked = q->getValue() > 0.5f;
        return rack::createMenuItem(label, marked ? "\u2714" : "",
                                    [q, marked] { q->setValue(marked ? 0.f : 1.f); });
    }
};

}  // namespace vlk::brevoqz_rack::vco::ui
