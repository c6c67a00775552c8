#pragma once
// The preset name strip of an effect panel: jogs through the module's presets, opens their menu,
// applies one as a single undo step and marks the name with "*" once the controls leave it.
#include <cmath>
#include <string>

#include <rack.hpp>

#include "fx/FX.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::fx::ui {

template <int N>
struct FXPresetSelector : widgets::GenericPresetJogSelector<rack::widget::Widget> {
    using Preset = typename FX<N>::Preset;

    FX<N>* module = nullptr;
    /** The preset the dirty check compares with: the module's loaded one, none when it has none. */
    const Preset* currentPreset = nullptr;
    int currentIndex = 0;
    int dirtyCheckCount = 0;
    bool forceRedraw = true;

    bool hasPresets() override { return module && !module->presets.empty(); }

    /** Shows preset k and, with a module that has presets, loads it as one undoable step. */
    void applyPreset(int k) {
        currentIndex = k;
        if (!hasPresets() || k < 0 || k >= static_cast<int>(module->presets.size())) return;
        module->loadPreset(k);
        forceRedraw = true;
        currentPreset = &module->presets[static_cast<size_t>(currentIndex)];
    }

    void onPresetJog(int direction) override {
        if (!hasPresets()) return;
        const int n = static_cast<int>(module->presets.size());
        int t = currentIndex + direction;
        if (t < 0) t = n - 1;
        if (t >= n) t = 0;
        forceRedraw = true;
        currentIndex = t;
        applyPreset(t);
    }

    void onShowMenu() override {
        if (!module) return;
        auto* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel(std::string(fx_type_names[N]) + " Presets"));
        for (int k = 0; k < static_cast<int>(module->presets.size()); ++k)
            menu->addChild(rack::createMenuItem(module->presets[static_cast<size_t>(k)].presetName, "",
                                                [this, k] { applyPreset(k); }));
    }

    std::string getPresetName() override {
        if (!module || module->presets.empty()) return "";
        const int count = module->presetCount.load();
        if (count == 0) return "";
        if (currentIndex < 0 || currentIndex >= count) return "Software Error";
        const std::string& name = module->presets[static_cast<size_t>(currentIndex)].presetName;
        return module->presetIsDirty.load() ? name + "*" : name;
    }

    bool isDirty() override {
        const int c = dirtyCheckCount;
        dirtyCheckCount = c + 1 > 7 ? 0 : c + 1;
        if (!module) return takeForcedRedraw();
        // The module's loaded preset may change without this selector (undo, a restored state):
        // the name and the reference follow it, so the check never compares with a stale preset.
        const bool followed = followLoadedPreset();
        if (!module->presets.empty() && currentPreset && c == 0 && !module->presetIsDirty.load())
            compareWithReference();
        if (followed) return true;
        return takeForcedRedraw();
    }

  private:
    bool takeForcedRedraw() {
        const bool redraw = forceRedraw;
        forceRedraw = false;
        return redraw;
    }

    bool followLoadedPreset() {
        if (module->presets.empty()) return false;
        const int loaded = module->loadedPreset.load();
        if (loaded < 0) {
            currentPreset = nullptr;
            return false;
        }
        if (loaded >= static_cast<int>(module->presets.size())) return false;
        const Preset* entry = &module->presets[static_cast<size_t>(loaded)];
        if (loaded == currentIndex && entry == currentPreset) return false;
        currentIndex = loaded;
        currentPreset = entry;
        return true;
    }

    void markDirty() {
        module->presetIsDirty = true;
        forceRedraw = true;
    }

    void compareWithReference() {
        for (int i = 0; i < n_fx_params; ++i) {
            const Parameter& p = module->fxStorage->p[i];
            if (p.ctrltype == ctl_none) continue;
            const float diff = module->paramQuantities[static_cast<size_t>(i)]->getValue() -
                               presetPosition(p, currentPreset->paramValues[i]);
            if (static_cast<double>(std::fabs(diff)) > 0.00001 && !module->presetIsDirty.load()) markDirty();
        }
        for (const StageSwitch& s : FXConfig<N>::stageSwitches) {
            if (!s.fromPreset) continue;
            const bool expected = s.kind == StageSwitch::ACTIVATE ? !currentPreset->paramDeactivated[s.slot]
                                                                  : currentPreset->paramExtendRange[s.slot];
            if (switchOn(module->params[static_cast<size_t>(s.param)].getValue()) != expected) {
                markDirty();
                break;
            }
        }
    }
};

}  // namespace vlk::brevoqz_rack::fx::ui
