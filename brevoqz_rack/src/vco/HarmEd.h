#pragma once
// The Alias VCO's harmonic editor: sixteen bars over the additive wave's harmonic levels
// (parameters 50 to 65, harmonic n at 49 + n), each edit one undo step, with five spectrum presets
// appended to the bars' right-click menu. Interface thread only; the audio side reads the values
// like any knob change.
#include <array>
#include <utility>

#include <rack.hpp>

#include "QZStyle.h"
#include "VCO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/NBarWidget.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::vco::alias_ed {

struct HarmEd : rack::widget::Widget, style::StyleParticipant {
    using Bars = widgets::NBarWidget<16>;
    static constexpr int firstHarmonicParam = VCO<ot_alias>::ADDITIVE_HARMONIC_0;

    VCO<ot_alias>* module = nullptr;
    /** Cached layer under the bars for the editor's own controls; redrawn when the style changes. */
    widgets::BufferedDrawFunctionWidget* backgroundLayer = nullptr;

    /** An editor over the box; without a module it stays empty and edits nothing. */
    static HarmEd* create(rack::math::Vec pos, rack::math::Vec size, VCO<ot_alias>* module) {
        auto* e = new HarmEd;
        e->box = rack::math::Rect(pos, size);
        e->module = module;
        if (module) e->setup();
        return e;
    }

    /** The bars' right-click menu ends with the presets; each writes all sixteen harmonics. */
    void makeAdditionalAdditivePresetMenu(rack::ui::Menu* menu) {
        if (!module) return;
        static constexpr std::array<std::pair<const char*, AdditivePreset>, 5> presets{{
            {"Sine", AdditivePreset::Sine},
            {"Triangle", AdditivePreset::Triangle},
            {"Sawtooth", AdditivePreset::Sawtooth},
            {"Square", AdditivePreset::Square},
            {"Random", AdditivePreset::Random},
        }};
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuLabel("Presets"));
        for (const auto& [name, preset] : presets)
            menu->addChild(
                rack::createMenuItem(name, "", [m = module, p = preset] { applyAdditivePreset(m, p); }));
    }

    void onStyleChanged() override {
        if (backgroundLayer) backgroundLayer->dirty = true;
    }

  private:
    void setup() {
        backgroundLayer =
            new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [](NVGcontext*) {});
        addChild(backgroundLayer);
        constexpr float k = widgets::pixelsPerMillimetre;
        Bars* bars =
            Bars::create(rack::math::Vec(2 * k, 6 * k),
                         rack::math::Vec(box.size.x - 4 * k, box.size.y - 7 * k), module, firstHarmonicParam);
        bars->barLabel = "Harmonic";
        bars->makeAdditionalMenu = [this](Bars*, rack::ui::Menu* menu) {
            makeAdditionalAdditivePresetMenu(menu);
        };
        addChild(bars);
    }
};

}  // namespace vlk::brevoqz_rack::vco::alias_ed
