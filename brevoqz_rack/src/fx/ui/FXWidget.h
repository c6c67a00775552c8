#pragma once
// The effect panel: background and title, the type's items from its layout table, the preset
// selector across the LCD, the modulation section and the stereo jacks; its context menu offers
// the presets, re-initialisation, the processing mode and the clock style of the clocked types.
#include <array>
#include <cctype>
#include <string>

#include <rack.hpp>

#include "panel/QZModuleWidget.h"
#include "fx/FX.h"
#include "panel/LayoutEngine.h"
#include "widgets/PanelDecorations.h"
#include "fx/ui/FXPresetSelector.h"
#include "widgets/ThereAreFourLights.h"

namespace vlk::brevoqz_rack::fx::ui {

template <int N>
struct FXWidget : widgets::QZModuleWidget {
    using M = FX<N>;
    using ClockModule = M;
    using Engine = layout::LayoutEngine<FXWidget<N>, 0, M::CLOCK_CV>;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, n_fx_params> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * n_fx_params> modOverlays{};
    // Nothing switches modulators on these panels: the toggles are plain switch parameters.
    std::array<rack::widget::Widget*, 4> modulationToggles{};
    FXPresetSelector<N>* presetSelector = nullptr;
    static int modulatorParamId(int id, int i) { return M::depthParamId(id, i); }

    explicit FXWidget(M* module) {
        setModule(module);
        box.size = rack::math::Vec(width, height);
        std::string title = fx_type_names[N];
        for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        addChild(new widgets::Background(box.size, title, "fx", "BlankNoDisplay"));
        for (const layout::LayoutItem& item : FXConfig<N>::getLayout()) Engine::layoutItem(this, item, title);

        constexpr float k = widgets::pixelsPerMillimetre;
        if constexpr (FXConfig<N>::hasShapeSelector) addShapeSelector(module);

        auto* selector = new FXPresetSelector<N>;
        selector->box.pos = rack::math::Vec(5.08f * k, 9.35f * k);
        selector->box.size = rack::math::Vec(50.8f * k, 4.5f * k);
        selector->module = module;
        selector->setup();
        if (module) {
            const int loaded = module->loadedPreset.load();
            if (loaded >= 0 && loaded < static_cast<int>(module->presets.size())) {
                selector->currentPreset = &module->presets[static_cast<size_t>(loaded)];
                selector->currentIndex = loaded;
            }
        }
        addChild(selector);
        presetSelector = selector;

        Engine::addModulationSection(this, M::MOD_INPUT, M::NUM_PARAMS, 14.f, 0.f);
        Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");
        auto jack = [&](float xMM) { return rack::math::Vec(xMM * k, 114.5f * k); };
        for (int side = 0; side < 2; ++side) {
            auto* in = rack::createInputCentered<widgets::Port>(jack(9.48f + 14.f * side), module, side);
            in->auxSendInputMenu = true;
            in->stereoCompanionId = 1 - side;
            addInput(in);
        }
        for (int side = 0; side < 2; ++side) {
            auto* out = rack::createOutputCentered<widgets::Port>(jack(37.48f + 14.f * side), module, side);
            out->mixerOutputMenu = true;
            out->neighborOutputMenu = true;
            out->stereoCompanionId = 1 - side;
            addOutput(out);
        }
        addLCDDisplays();
        resetStyleCouplingToModule();
    }

    M* fxModule() { return dynamic_cast<M*>(module); }

    /** Reverb 1's four-way "SHAPE": the host registers the control while its quantity reads as four
     * snapping positions; afterwards the parameter has its own range and default again. */
    void addShapeSelector(M* m) {
        constexpr float k = widgets::pixelsPerMillimetre;
        auto* shape =
            widgets::ThereAreFourLights<4>::createCentered(rack::math::Vec(width / 2, 26.f * k), m, 1);
        if (rack::engine::ParamQuantity* q = shape->getParamQuantity()) {
            const float min = q->minValue, max = q->maxValue, def = q->defaultValue;
            const float scaledDefault = q->toScaled(def);
            q->minValue = 0.f;
            q->maxValue = 3.f;
            q->snapEnabled = true;
            q->defaultValue = scaledDefault * 3.f;
            rack::app::ModuleWidget::addParam(shape);
            q->maxValue = max;
            q->defaultValue = def;
            q->minValue = min;
            q->snapEnabled = false;
        } else {
            rack::app::ModuleWidget::addParam(shape);
        }
        addChild(widgets::Label::createWithBaselineBox(rack::math::Vec(width / 2 - 9.5f * k, 32.073f * k),
                                                       rack::math::Vec(19.f * k, 5.f * k), "SHAPE", 7.2f,
                                                       style::QZStyle::LABEL_TEXT));
    }

    void selectModulator(int) override {}

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override {
        M* m = fxModule();
        if (!m) return;
        if (!m->presets.empty()) {
            menu->addChild(rack::createSubmenuItem("Presets", "", [this, m](rack::ui::Menu* sub) {
                for (int i = 0; i < static_cast<int>(m->presets.size()); ++i) {
                    const bool loaded = m->loadedPreset.load() == i;  // read once per entry
                    sub->addChild(rack::createMenuItem(m->presets[static_cast<size_t>(i)].presetName,
                                                       loaded ? "\u2714" : "",
                                                       [this, i] { presetSelector->applyPreset(i); }));
                }
            }));
        }
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuItem("Re-Initialize Effect", "", [m] { m->requestReinitialise(); }));
        menu->addChild(new rack::ui::MenuSeparator);
        const bool poly = m->polyphonicMode.load();
        menu->addChild(rack::createMenuItem("Monophonic Stereo Processing", poly ? "" : "\u2714",
                                            [m] { m->setPolyphonicMode(false); }));
        menu->addChild(rack::createMenuItem("Polyphonic Stereo Processing", poly ? "\u2714" : "",
                                            [m] { m->setPolyphonicMode(true); }));
        if constexpr (M::clocked) addClockMenu<M>(menu);
        FXConfig<N>::addFXSpecificMenuItems(m, menu);
    }
};

}  // namespace vlk::brevoqz_rack::fx::ui
