// Grendl's file worker: preset listing, loading, saving, deleting and the factory set, one pass per
// run of the module's background task.
#include "shapes/Grendl.hpp"
#include "files/HostVolumes.hpp"
#include "common/FileReplace.hpp"
#include "common/PresetFolder.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <rack.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool hasMarker(const std::vector<std::string>& listing) {
    return std::find(listing.begin(), listing.end(), shapes::kFactoryMarkerName) != listing.end();
}

}  // namespace

const shapes::CombineControls& Grendl::handedControls() {
    knobControls.read(workerControls_);
    return workerControls_;
}

void Grendl::serviceFiles() {
    if (!knobControls.written()) return;
    if (rescanRequest.exchange(0)) scanPresets();

    if (savePathState.load(std::memory_order_acquire) == 2) {
        const std::string path = savePath;
        savePathState.store(0, std::memory_order_release);
        presetFolder.set(files::volumeForm(rack::system::getDirectory(path)));
        saveTo(path, true);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (dialogRequest.exchange(0) == 2) saveAs();
    if (restoreRequest.exchange(0)) restoreFactory();
    if (saveRequests.exchange(0) > 0) quickSave();
    if (deleteRequests.exchange(0) > 0) deletePress();
    if (const int32_t steps = presetStepRequests.exchange(0); steps != 0) stepPreset(steps);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    const shapes::CombineControls now = handedControls();
    const bool same = now.algorithm == lastControls_.algorithm && [&] {
        for (int k = 0; k < 3; ++k)
            if (now.ops[k].wave != lastControls_.ops[k].wave ||
                now.ops[k].ratio != lastControls_.ops[k].ratio)
                return false;
        return shapes::sameControls(now, lastControls_);
    }();
    if (!controlsStale.load() && same) return;
    lastControls_ = now;
    controlsStale = 0;
    const int k = matchingPreset();
    presetTitle.set(k >= 0 ? presets_[static_cast<size_t>(k)].name : std::string());
}

std::string Grendl::folderInUse() {
    const std::string chosen = presetFolder.get();
    if (files::staysOnVolume(chosen) && shapes::opensAsFolder(chosen)) return chosen;
    return shapes::defaultPresetFolder();
}

void Grendl::scanPresets() {
    std::string folder = folderInUse();
    const std::string fallback = shapes::defaultPresetFolder();
    if (!folder.empty() && folder == fallback && !shapes::ensureDirectory(folder)) folder.clear();
    std::vector<std::string> listing;
    if (!folder.empty()) {
        listing = shapes::fileNames(folder);
        const bool bare = shapes::isBareVolumeRoot(folder);
        if (!hasMarker(listing)) {
            if (!bare && folder == fallback) {
                shapes::writeFactoryPresets(folder, nullptr);
                listing = shapes::fileNames(folder);
            }
        } else if (!bare) {
            std::string text;
            if (shapes::readText(rack::system::join(folder, shapes::kFactoryMarkerName), text)) {
                const shapes::FactoryMarker marker = shapes::parseFactoryMarker(text);
                if (marker.version <= 1) {
                    shapes::writeFactoryPresets(folder, &marker);
                    listing = shapes::fileNames(folder);
                }
            }
        }
    }
    presets_.clear();
    if (!hasMarker(listing))
        for (int i = 0; i < shapes::kGrendlPresetCount; ++i) presets_.push_back(shapes::factoryEntry(i));
    for (const std::string& name : shapes::sortedPresetNames(listing)) {
        std::string text;
        const std::string path = rack::system::join(folder, name);
        if (!files::staysOnVolume(path) || !shapes::readText(path, text)) continue;
        shapes::PresetEntry entry;
        if (!shapes::parsePresetText(text, entry)) continue;
        entry.name = rack::system::getStem(name);
        entry.file = name;
        presets_.push_back(std::move(entry));
    }
    listedFolder_ = folder;
    controlsStale = 1;
}

int Grendl::matchingPreset() {
    const shapes::CombineControls now = handedControls();
    const std::string current = presetName.get();
    int first = -1;
    for (size_t i = 0; i < presets_.size(); ++i) {
        if (!shapes::sameControls(presets_[i].controls, now)) continue;
        if (presets_[i].name == current) return static_cast<int>(i);
        if (first < 0) first = static_cast<int>(i);
    }
    return first;
}

void Grendl::loadListed(const shapes::PresetEntry& entry) {
    if (loadPending.load(std::memory_order_acquire) != 0) {
        showMessage("BUSY");
        return;
    }
    loadName = entry.name;
    loadFile = entry.file;
    loadControls = entry.controls;
    loadHasSeeds = entry.hasSeeds;
    for (int k = 0; k < 3; ++k) loadSeeds[k] = entry.seeds[k];
    std::atomic_thread_fence(std::memory_order_seq_cst);
    loadPending = 1;
    presetName.set(entry.name);
    controlsStale = 1;
    statusText.set("");
    statusUntil.exchange(0.0);
    armedDelete_.clear();
}

void Grendl::stepPreset(int delta) {
    if (presets_.empty()) scanPresets();
    if (presets_.empty()) {
        showMessage("NO PRESETS");
        return;
    }
    const int n = static_cast<int>(presets_.size());
    const int k = matchingPreset();
    int target;
    if (k < 0)
        target = delta > 0 ? 0 : n - 1;
    else
        target = ((k + delta) % n + n) % n;
    loadListed(presets_[static_cast<size_t>(target)]);
}

void Grendl::quickSave() {
    const std::string folder = folderInUse();
    if (folder.empty() || !shapes::ensureDirectory(folder)) {
        saveAs();
        return;
    }
    saveTo(rack::system::join(folder, shapes::nextPresetName(shapes::fileNames(folder))), false);
}

void Grendl::saveAs() {
    const std::string folder = folderInUse();
    std::string start = folder;
    if (!folder.empty() && !shapes::ensureDirectory(folder) && files::isVolumePath(folder))
        start = folder.substr(0, folder.size() == 4 ? 4 : 5);
    presetDialog(start, shapes::nextPresetName(shapes::fileNames(start)));
}

void Grendl::presetDialog(const std::string& folder, const std::string& defaultName) {
    osdialog_filters* filters = osdialog_filters_parse("Grendl preset:json");
    auto handle = dialogHandle_.ref();
    async_osdialog_file(OSDIALOG_SAVE, folder.c_str(), defaultName.c_str(), filters, [handle](char* path) {
        if (!path) return;
        // The module may have been removed while the dialog was open.
        handle.with([&](Grendl& g) {
            int32_t free = 0;
            if (!g.savePathState.compare_exchange_strong(free, 1)) {
                g.showMessage("BUSY");
                return;
            }
            g.savePath = path;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            g.savePathState = 2;
        });
        std::free(path);
    });
    osdialog_filters_free(filters);
}

void Grendl::saveTo(std::string path, bool fromDialog) {
    if (shapes::lowerCase(rack::system::getExtension(path)) != ".json") path += ".json";
    scanPresets();
    std::string replace;
    if (files::volumeForm(rack::system::getDirectory(path)) == files::volumeForm(listedFolder_)) {
        const int k = matchingPreset();
        if (k >= 0) {
            const shapes::PresetEntry& match = presets_[static_cast<size_t>(k)];
            if (!fromDialog || match.file.empty()) {
                presetName.set(match.name);
                controlsStale = 1;
                showMessage("ALREADY SAVED: " + match.name);
                return;
            }
            if (shapes::lowerCase(match.file) != shapes::lowerCase(rack::system::getFilename(path)))
                replace = rack::system::join(listedFolder_, match.file);
        }
    }
    shapes::PresetEntry entry;
    entry.controls = handedControls();
    entry.hasSeeds = true;
    for (size_t k = 0; k < 3; ++k) entry.seeds[k] = loopSeeds[k].load();
    const std::string text = shapes::presetText(entry);
    if (text.empty() || !files::staysOnVolume(path) || !copperlad::writeFileReplacing(path, text)) {
        showMessage("SAVE FAILED");
        return;
    }
    if (!replace.empty() && files::staysOnVolume(replace)) shapes::removeOrEmpty(replace);
    const std::string stem = rack::system::getStem(path);
    presetName.set(stem);
    showMessage("SAVED " + stem);
    scanPresets();
}

void Grendl::deletePress() {
    const int k = matchingPreset();
    if (k < 0) {
        showMessage("NO PRESET TO DELETE");
        return;
    }
    const shapes::PresetEntry entry = presets_[static_cast<size_t>(k)];
    if (entry.file.empty()) {
        showMessage("BUILT IN: CAN'T DELETE");
        return;
    }
    const double now = rack::system::getTime();
    if (armedDelete_ == entry.name && now < armedUntil_) {
        armedDelete_.clear();
        const std::string path = rack::system::join(listedFolder_, entry.file);
        if (!files::staysOnVolume(path) || !shapes::removeOrEmpty(path)) {
            showMessage("DELETE FAILED");
            return;
        }
        if (presetName.get() == entry.name) presetName.set("");
        showMessage("DELETED " + entry.name);
        scanPresets();
        return;
    }
    armedDelete_ = entry.name;
    armedUntil_ = now + 3.0;
    showMessage("DELETE PRESET? PRESS AGAIN");
}

void Grendl::restoreFactory() {
    const std::string folder = folderInUse();
    if (folder.empty() || !shapes::ensureDirectory(folder)) {
        showMessage("NO FOLDER");
        return;
    }
    if (shapes::isBareVolumeRoot(folder)) {
        showMessage("FACTORY PRESETS BUILT IN");
        return;
    }
    showMessage(shapes::writeFactoryPresets(folder, nullptr) ? "FACTORY PRESETS RESTORED" : "RESTORE FAILED");
    scanPresets();
}
