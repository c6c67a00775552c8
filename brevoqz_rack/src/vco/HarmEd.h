#pragma once
// The Alias VCO's harmonic editor, shown in place of the plot: sixteen bars over the additive
// wave's harmonic levels (parameters 50 to 65, harmonic n at 49 + n), each edit one undo step, five
// spectrum presets appended to the bars' right-click menu, and a CLOSE box where the plot's EDIT box
// was. Interface thread only; the audio side reads the values like any knob change.
#include <array>
#include <functional>
#include <utility>

#include <rack.hpp>

#include "framework/QZStyle.h"
#include "vco/VCO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/NBarWidget.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::vco::alias_ed {

struct HarmEd : rack::widget::Widget, style::StyleParticipant {
    using Bars = widgets::NBarWidget<16>;
    static constexpr int firstHarmonicParam = VCO<ot_alias>::ADDITIVE_HARMONIC_0;

    VCO<ot_alias>* module = nullptr;
    std::function<void(rack::widget::Widget*)> onClose;
    bool closeArmed = false;
    rack::math::Vec closeBox{12.f * widgets::pixelsPerMillimetre, 3.5f * widgets::pixelsPerMillimetre};
    /** Cached layer under the bars for the editor's own controls; redrawn when the style changes. */
    widgets::BufferedDrawFunctionWidget* backgroundLayer = nullptr;

    /** An editor over the box; without a module it stays empty and edits nothing. */
    static HarmEd* create(rack::math::Vec pos, rack::math::Vec size, VCO<ot_alias>* module,
                          std::function<void(rack::widget::Widget*)> onClose = {}) {
        auto* e = new HarmEd;
        e->box = rack::math::Rect(pos, size);
        e->module = module;
        e->onClose = std::move(onClose);
        if (module) e->setup();
        return e;
    }

    /** A press in the CLOSE box arms it; a later release inside closes the editor. */
    void onButton(const ButtonEvent& e) override {
        if (e.pos.x > box.size.x - closeBox.x && e.pos.y < closeBox.y) {
            if (e.action == GLFW_PRESS) {
                closeArmed = true;
            } else if (e.action == GLFW_RELEASE && closeArmed) {
                closeArmed = false;
                e.consume(this);
                if (onClose) onClose(this);
                return;
            }
        }
        rack::widget::Widget::onButton(e);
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
    void drawCloseBox(NVGcontext* vg) {
        const float w = box.size.x;
        nvgBeginPath(vg);
        nvgRect(vg, w - closeBox.x, 0, closeBox.x, closeBox.y);
        nvgFillColor(vg, style()->getColor(static_cast<style::QZStyle::Colors>(16)));
        nvgFill(vg);
        nvgBeginPath(vg);
        nvgFillColor(vg, style()->getColor(static_cast<style::QZStyle::Colors>(17)));
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 9.6f);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(vg, w - closeBox.x / 2, closeBox.y / 2, "CLOSE", nullptr);
    }

    void setup() {
        backgroundLayer = new widgets::BufferedDrawFunctionWidget(
            rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawCloseBox(vg); });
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

namespace vlk::brevoqz_rack::vco {
inline rack::widget::Widget* VCOConfig<ot_alias>::createCustomEditorAt(
    rack::math::Vec pos, rack::math::Vec size, VCO<ot_alias>* m,
    std::function<void(rack::widget::Widget*)> onClose) {
    return alias_ed::HarmEd::create(pos, size, m, std::move(onClose));
}
}  // namespace vlk::brevoqz_rack::vco
