#pragma once
// The wavetable menu of the Wavetable and Window panels (category submenus of the storage's list,
// file loads through the host's file browser, rescan) and the display's wavetable selector. All of
// it runs on the interface side; loads reach the module only through its request ring.
#include <cstdlib>
#include <memory>
#include <string>

#include <DevaZazivi/FileDialogs.hpp>
#include <rack.hpp>

#include "vco/VCO.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::vco::ui {

template <int N>
struct WavetableMenuBuilder {
    using M = VCO<N>;

    static void sendLoadFor(M* module, int position) { module->postLoadByPosition(position); }
    static void sendLoadForPath(M* module, const char* path, int frameSize) {
        module->postLoadByPath(path, frameSize);
    }

    /** Opens the host's file browser; the chosen file is posted with `frameSize` unless the module
     * was removed while the browser was open (its handle then has expired). */
    static void browseAndLoad(M* module, const char* filters, const char* title, int frameSize) {
        std::weak_ptr<const bool> alive = module->liveHandle;
        async_dialog_filebrowser(false, filters, nullptr, title, [module, alive, frameSize](char* path) {
            if (!path) return;
            if (alive.lock()) sendLoadForPath(module, path, frameSize);
            std::free(path);
        });
    }

    static void buildMenuOnto(rack::ui::Menu* menu, M* module) {
        if (!module) return;
        menu->addChild(rack::createMenuLabel("WaveTables"));
        const BrevoStorage& s = *module->storage;
        const int categories = static_cast<int>(s.wavetableCategories.size());
        bool pendingSeparator = false;
        int k = 0;
        for (int c : s.wavetableCategoryOrdering) {
            const bool inList = c >= 0 && c < categories;
            const bool shown = inList && s.wavetableCategories[c].is_root &&
                               s.wavetableCategories[c].patch_count_with_children;
            const bool boundary =
                k == s.firstContributedWavetableCategory ||
                (k == s.firstUserWavetableCategory && s.firstUserWavetableCategory != categories);
            ++k;
            if (boundary && !shown) {
                pendingSeparator = true;
                continue;
            }
            if (!shown) continue;
            if (boundary || pendingSeparator) menu->addChild(new rack::ui::MenuSeparator);
            pendingSeparator = false;
            menu->addChild(rack::createSubmenuItem(
                s.wavetableCategories[c].name, "",
                [module, c](rack::ui::Menu* sub) { menuForCategory(sub, module, c); }));
        }
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(rack::createMenuItem("Load Wavetable File", "", [module] {
            browseAndLoad(module, ".wav,.WAV,.Wav,.wt,.WT,.Wt", "Load Wavetable File", -1);
        }));
        menu->addChild(rack::createMenuItem("Load WaveEdit Wavetable", "", [module] {
            browseAndLoad(module, ".wav,.WAV,.Wav", "Load WaveEdit Wavetable", 256);
        }));
        menu->addChild(rack::createSubmenuItem("Load Untagged Wav as", "", [module](rack::ui::Menu* sub) {
            for (int e = 6; e <= 12; ++e)
                sub->addChild(rack::createMenuItem(
                    std::to_string(1 << e) + " Sample Frame WaveTable", "",
                    [module, e] { browseAndLoad(module, ".wav,.WAV,.Wav", "Load Untagged Wav", 1 << e); }));
        }));
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(
            rack::createMenuItem("Rescan Wavetables", "", [module] { module->rescanRequested = true; }));
    }

    static void menuForCategory(rack::ui::Menu* menu, M* module, int c) {
        if (!module) return;
        const BrevoStorage& s = *module->storage;
        const int categories = static_cast<int>(s.wavetableCategories.size());
        if (c < 0 || c >= categories) return;  // a rescan since the menu was built shrank the list
        for (int p : s.wavetableOrdering) {
            if (p < 0 || p >= static_cast<int>(s.wavetableList.size())) continue;
            if (s.wavetableList[p].category != c) continue;
            menu->addChild(
                rack::createMenuItem(s.wavetableList[p].name, "", [module, p] { sendLoadFor(module, p); }));
        }
        for (const PatchCategory& child : s.wavetableCategories[c].children) {
            if (child.patch_count_with_children <= 0) continue;
            int i = 0;
            while (i < categories && s.wavetableCategories[i].name != child.name) ++i;
            if (i == categories) continue;  // no category of that name: nothing to open
            const size_t slash = child.name.rfind('/');
            const std::string label = slash == std::string::npos ? child.name : child.name.substr(slash + 1);
            menu->addChild(rack::createSubmenuItem(
                label, "", [module, i](rack::ui::Menu* sub) { menuForCategory(sub, module, i); }));
        }
    }
};

/** The name of the loaded wavetable with jog arrows; the name opens the wavetable menu. */
template <int N>
struct WavetableSelector : widgets::GenericPresetJogSelector<rack::widget::Widget> {
    static constexpr int32_t neverSeen = 842932918;
    VCO<N>* module = nullptr;
    int32_t lastLoadCount = neverSeen;

    void onPresetJog(int direction) override {
        if (!module) return;
        const int index = module->currentWavetableIndex.load();
        WavetableMenuBuilder<N>::sendLoadFor(module,
                                             module->storage->getAdjacentWaveTable(index, direction > 0));
    }
    void onShowMenu() override {
        if (!module) return;
        WavetableMenuBuilder<N>::buildMenuOnto(rack::createMenu(), module);
    }
    std::string getPresetName() override {
        if (!module) return "WaveTable Name";
        if (module->wavetableCount == 0) return "ERROR: NO WAVETABLES";
        const int index = module->currentWavetableIndex.load();
        const auto& list = module->storage->wavetableList;
        // A rescan may have shrunk the list under the index: then the table's own name is shown.
        if (index < 0 || index >= static_cast<int>(list.size()))
            return module->oscStorage->wavetable_display_name;
        return list[index].name;
    }
    bool isDirty() override {
        if (!module) return false;
        if (module->wavetableLoadCount.load() == lastLoadCount) return false;
        lastLoadCount = module->wavetableLoadCount.load();
        return true;
    }
};

}  // namespace vlk::brevoqz_rack::vco::ui
