#pragma once
// The effect panel: background and title, the type's items from its layout table, the preset
// selector across the LCD, the modulation section and the stereo jacks; its context menu offers
// the presets, re-initialisation, the processing mode and the clock style of the clocked types.
#include <array>
#include <cctype>
#include <string>

#include <rack.hpp>

#include "QZModuleWidget.h"
#include "fx/FX.h"
#include "layout/LayoutEngine.h"
#include "widgets/PanelDecorations.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::fx::ui {

/** The preset name strip: jogs through the module's presets, opens their menu, and marks the
 * preset as modified once the parameters leave it. */
template <int N>
struct FXPresetSelector : widgets::GenericPresetJogSelector<rack::widget::Widget> {
    FX<N>* module = nullptr;
    const typename FX<N>::Preset* currentPreset = nullptr;
    int currentIndex = 0;
    int dirtyCheckCount = 0;
    bool forceRedraw = true;
    std::string shownName;

    bool hasPresets() override { return module && !module->presets.empty(); }

    /** Records index as the shown one and loads it (one undo step). */
    void applyPreset(int index) {
        currentIndex = index;
        if (!hasPresets()) return;
        module->loadPreset(index);
        currentPreset = &module->presets[static_cast<size_t>(index)];
        forceRedraw = true;
    }
    void onPresetJog(int direction) override {
        if (!hasPresets()) return;
        const int count = static_cast<int>(module->presets.size());
        int next = currentIndex + direction;
        if (next < 0) next = count - 1;
        if (next >= count) next = 0;
        applyPreset(next);
    }
    void onShowMenu() override {
        if (!hasPresets()) return;
        auto* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel(std::string(fx_type_names[N]) + " Presets"));
        for (int i = 0; i < static_cast<int>(module->presets.size()); ++i)
            menu->addChild(rack::createMenuItem(module->presets[static_cast<size_t>(i)].presetName, "",
                                                [this, i] { applyPreset(i); }));
    }
    std::string getPresetName() override {
        if (!module) return "";
        if (module->presets.empty()) return "No Presets";
        const int loaded = module->loadedPreset.load();
        if (loaded < 0) return "";
        std::string name = module->presets[static_cast<size_t>(loaded)].presetName;
        return module->presetIsDirty.load() ? name + " *" : name;
    }
    bool isDirty() override {
        if (module && ++dirtyCheckCount >= 8) {
            dirtyCheckCount = 0;
            const int loaded = module->loadedPreset.load();
            if (loaded >= 0 && !module->presetIsDirty.load()) {
                const auto x = module->presetPositions(loaded);
                for (int i = 0; i < n_fx_params; ++i)
                    if (std::fabs(module->params[i].getValue() - x[static_cast<size_t>(i)]) > 1e-5f)
                        module->presetIsDirty = true;
            }
        }
        const std::string name = getPresetName();
        const bool changed = forceRedraw || name != shownName;
        shownName = name;
        forceRedraw = false;
        return changed;
    }
};

template <int N>
struct FXWidget : widgets::QZModuleWidget {
    using M = FX<N>;
    using ClockModule = M;
    using Engine = layout::LayoutEngine<FXWidget<N>, 0, M::CLOCK_CV>;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, n_fx_params> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * n_fx_params> modOverlays{};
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
        auto* selector = new FXPresetSelector<N>;
        selector->box.pos = rack::math::Vec(5.08f * k, 9.35f * k);
        selector->box.size = rack::math::Vec(50.8f * k, 4.5f * k);
        selector->module = module;
        selector->setup();
        if (module) {
            const int loaded = module->loadedPreset.load();
            if (loaded >= 0) {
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
            out->neighborOutputMenu = true;
            out->stereoCompanionId = 1 - side;
            addOutput(out);
        }
        addLCDDisplays();
        resetStyleCouplingToModule();
    }

    M* fxModule() { return dynamic_cast<M*>(module); }

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override {
        M* m = fxModule();
        if (!m) return;
        if (!m->presets.empty()) {
            menu->addChild(rack::createSubmenuItem("Presets", "", [this, m](rack::ui::Menu* sub) {
                for (int i = 0; i < static_cast<int>(m->presets.size()); ++i) {
                    const bool loaded = m->loadedPreset.load() == i;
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
                                            [m] { m->polyphonicMode = false; }));
        menu->addChild(rack::createMenuItem("Polyphonic Stereo Processing", poly ? "\u2714" : "",
                                            [m] { m->polyphonicMode = true; }));
        if constexpr (M::clocked) addClockMenu<M>(menu);
        FXConfig<N>::addFXSpecificMenuItems(m, menu);
    }
};

}  // namespace vlk::brevoqz_rack::fx::ui
