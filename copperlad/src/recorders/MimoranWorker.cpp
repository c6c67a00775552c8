// Mimoran's file worker: the analyses of takes, and everything that touches sequence files, run
// on the module's background task. The audio thread and the panel only post requests to it.
#include "recorders/Mimoran.hpp"
#include "files/HostVolumes.hpp"
#include "common/FileReplace.hpp"
#include "common/PresetFolder.hpp"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>

namespace recorders {

namespace {

std::string defaultSequenceFolder() {
    return shapes::defaultFolderOn("Mimoran");
}

bool sameSteps(const recorders::StepSequence& a, const recorders::StepSequence& b) {
    if (a.length != b.length) return false;
    const int n = std::clamp(a.length, 0, recorders::kMaxSteps);
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (a.values[k] != b.values[k] || a.durations[k] != b.durations[k] ||
            (a.trigOff[k] != 0) != (b.trigOff[k] != 0))
            return false;
    }
    return true;
}

}  // namespace

void Mimoran::workerPass() {
    if (analysisState.load() == 1) {
        recorders::analyze(analysisLog, analysisEnd, analysis);
        analysisState = 2;
    } else if (loopCheckState.load() == 1) {
        recorders::analyze(loopCheckLog, loopCheckEnd, loopCheck);
        loopCheckState = 2;
    }
    serviceSequences();
}

std::string Mimoran::sequenceFolder() {
    std::string chosen = folderPath.get();
    if (files::staysOnVolume(chosen) && shapes::opensAsFolder(chosen)) return chosen;
    return defaultSequenceFolder();
}

void Mimoran::scanSequences() {
    const std::string folder = sequenceFolder();
    sequenceList.clear();
    for (const std::string& name : shapes::sortedPresetNames(shapes::fileNames(folder))) {
        const std::string path = rack::system::join(folder, name);
        if (!files::staysOnVolume(path)) continue;
        json_error_t error;
        json_t* root = json_load_file(path.c_str(), 0, &error);
        if (json_is_object(root) && json_object_get(root, "mimoranSequence")) {
            SequenceEntry entry;
            parseSequence(root, entry.sequence);
            if (entry.sequence.length > 0) {
                entry.stem = rack::system::getStem(name);
                entry.fileName = name;
                sequenceList.push_back(std::move(entry));
            }
        }
        json_decref(root);
    }
    listedFolder = folder;
    titleDirty = true;
}

bool Mimoran::takeWorkerSnapshot() {
    if (published.read(workerSnapshot)) workerSnapshotTaken = true;
    return workerSnapshotTaken;
}

bool Mimoran::workerBusy() {
    if (workerSnapshot.recording || workerSnapshot.busy || loadState.load() != 0) {
        showMessage("RECORDING");
        return true;
    }
    return false;
}

bool Mimoran::savedForm(recorders::StepSequence& out) {
    out = workerSnapshot.sequence;
    const int len = std::clamp(out.length, 0, recorders::kMaxSteps);
    const int active = workerSnapshot.activeLength;
    const int cut = active >= 1 && active < len ? active : len;
    for (int i = cut; i < recorders::kMaxSteps; ++i) {
        const size_t k = static_cast<size_t>(i);
        out.values[k] = 0.f;
        out.durations[k] = 0.f;
        out.trigOff[k] = 0;
    }
    out.length = cut;
    return true;
}

int Mimoran::matchingSequence(const recorders::StepSequence& seq) {
    const std::string preferred = loadedName.get();
    int first = -1;
    for (size_t i = 0; i < sequenceList.size(); ++i) {
        if (!sameSteps(sequenceList[i].sequence, seq)) continue;
        if (!preferred.empty() && sequenceList[i].stem == preferred) return static_cast<int>(i);
        if (first < 0) first = static_cast<int>(i);
    }
    return first;
}

void Mimoran::saveTo(std::string path, bool fromDialog) {
    if (!takeWorkerSnapshot() || workerBusy()) return;
    savedForm(workerSequence);
    if (workerSequence.length < 1) {
        showMessage("NOTHING TO SAVE");
        return;
    }
    if (rack::string::lowercase(rack::system::getExtension(path)) != ".json") path += ".json";
    scanSequences();
    std::string replaced;
    if (rack::system::getDirectory(path) == listedFolder) {
        const int match = matchingSequence(workerSequence);
        if (match >= 0) {
            const SequenceEntry& entry = sequenceList[static_cast<size_t>(match)];
            if (!fromDialog) {
                loadedName.set(entry.stem);
                titleDirty = true;
                showMessage("ALREADY SAVED: " + entry.stem);
                return;
            }
            if (rack::string::lowercase(rack::system::getFilename(path)) !=
                rack::string::lowercase(entry.fileName))
                replaced = rack::system::join(listedFolder, entry.fileName);
        }
    }
    const std::string text = sequenceFileText(workerSequence);
    // Written aside and renamed over the target: a failed write leaves the old file whole.
    if (text.empty() || !files::staysOnVolume(path) || !copperlad::writeFileReplacing(path, text)) {
        showMessage("SAVE FAILED");
        return;
    }
    if (!replaced.empty() && files::staysOnVolume(replaced)) shapes::removeOrEmpty(replaced);
    const std::string stem = rack::system::getStem(path);
    loadedName.set(stem);
    showMessage("SAVED " + stem);
    scanSequences();
}

void Mimoran::quickSave() {
    const std::string folder = sequenceFolder();
    if (!shapes::ensureDirectory(folder)) {
        showMessage("SAVE FAILED");
        return;
    }
    saveTo(rack::system::join(folder, recorders::nextSequenceName(shapes::fileNames(folder))), false);
}

void Mimoran::saveAs() {
    std::string folder = sequenceFolder();
    std::string start = folder;
    if (!folder.empty() && !shapes::ensureDirectory(folder)) {
        // No such folder and none can be made: start at its volume.
        if (files::isVolumePath(folder)) start = folder.substr(0, folder.size() == 4 ? 4 : 5);
    }
    if (start.empty()) {
        showMessage("NO CARD OR DRIVE");
        return;
    }
    const std::string name = recorders::nextSequenceName(shapes::fileNames(start));
    osdialog_filters* filters = osdialog_filters_parse("Mimoran sequence:json");
    auto handle = dialogHandle_.ref();
    async_osdialog_file(OSDIALOG_SAVE, start.c_str(), name.c_str(), filters, [handle](char* path) {
        if (!path) return;
        // The module may have been removed while the dialog was open.
        handle.with([path](Mimoran& m) { m.onDialogPath(path); });
        std::free(path);
    });
    osdialog_filters_free(filters);
}

void Mimoran::onDialogPath(char* path) {
    int32_t idle = 0;
    if (!dialogState.compare_exchange_strong(idle, 1)) {
        showMessage("BUSY");
        return;
    }
    dialogPath = path;
    dialogState = 2;
}

void Mimoran::deletePress() {
    if (!takeWorkerSnapshot() || workerBusy()) return;
    savedForm(workerSequence);
    scanSequences();
    const int match = matchingSequence(workerSequence);
    if (match < 0) {
        showMessage("NO SEQUENCE TO DELETE");
        return;
    }
    const SequenceEntry entry = sequenceList[static_cast<size_t>(match)];
    const double now = rack::system::getTime();
    if (deleteArmedName == entry.stem && now < deleteDeadline) {
        deleteArmedName.clear();
        const std::string path = rack::system::join(listedFolder, entry.fileName);
        if (!files::staysOnVolume(path) || !shapes::removeOrEmpty(path)) {
            showMessage("DELETE FAILED");
            return;
        }
        showMessage("DELETED " + entry.stem);
        scanSequences();
        return;
    }
    deleteArmedName = entry.stem;
    deleteDeadline = now + 3.0;
    showMessage("PRESS AGAIN TO DELETE");
}

void Mimoran::stepSequence(int direction) {
    if (!takeWorkerSnapshot() || workerBusy()) return;
    savedForm(workerSequence);
    scanSequences();
    if (sequenceList.empty()) {
        showMessage("NO SAVED SEQUENCES");
        return;
    }
    const int count = static_cast<int>(sequenceList.size());
    int index = matchingSequence(workerSequence);
    if (index < 0) {
        const std::string loaded = loadedName.get();
        for (int i = 0; i < count; ++i)
            if (!loaded.empty() && sequenceList[static_cast<size_t>(i)].stem == loaded) index = i;
    }
    const int target =
        index < 0 ? (direction < 0 ? count - 1 : 0) : ((index + direction) % count + count) % count;
    auto request = std::make_unique<SequenceSlot>();
    request->sequence = sequenceList[static_cast<size_t>(target)].sequence;
    for (;;) {
        int32_t state = loadState.load();
        if (state == 1 || state == 3) {
            stepRequests.fetch_add(direction);
            return;
        }
        if (!loadState.compare_exchange_strong(state, 1)) continue;
        loadSlot = *request;
        if (state == 2 && loadHasSources) {
            loadSavesUndo = !loadClearsUndo;
        } else {
            loadClearsUndo = false;
            loadSavesUndo = true;
        }
        loadHasSources = true;
        loadSetsFullLength = true;
        loadState = 2;
        break;
    }
    loadedName.set(sequenceList[static_cast<size_t>(target)].stem);
    deleteArmedName.clear();
    message.clear();
    titleDirty = true;
}

void Mimoran::showOutcome() {
    const int32_t count = outcomeCount.load();
    if (count == outcomeSeen) return;
    outcomeSeen = count;
    const int32_t swingPercent = outcomeSwing.load();
    const std::string swing =
        swingPercent == 50 ? std::string() : rack::string::f(" SWING %d%%", swingPercent);
    switch (outcomeCode.load()) {
        case 1:
            showMessage("NOT STEPPED");
            break;
        case 2:
            showMessage("FULL");
            break;
        case 3:
            showMessage(rack::string::f("%d MAX", 256));
            break;
        case 4:
            showMessage("NO CLOCK FOUND");
            break;
        case 5:
            showMessage(rack::string::f("LOOP: %d", outcomeLoop.load()) + swing);
            break;
        case 6:
            showMessage("GRID 1/16" + swing);
            break;
        case 7:
            showMessage("SEQUENCE TOO LONG");
            break;
        default:
            break;
    }
}

void Mimoran::refreshTitle() {
    if (!takeWorkerSnapshot()) return;
    if (!titleDirty && workerSnapshot.sequenceVersion == titleSeenRevision &&
        workerSnapshot.activeLength == titleSeenLength)
        return;
    takeWorkerSnapshot();
    if (workerSnapshot.recording || workerSnapshot.busy || loadState.load() != 0) {
        titleName.set("");
        return;
    }
    savedForm(workerSequence);
    titleSeenRevision = workerSnapshot.sequenceVersion;
    titleSeenLength = workerSnapshot.activeLength;
    titleDirty = false;
    const int match = workerSequence.length >= 1 ? matchingSequence(workerSequence) : -1;
    titleName.set(match >= 0 ? sequenceList[static_cast<size_t>(match)].stem : std::string());
}

void Mimoran::serviceSequences() {
    showOutcome();
    if (dialogState.load() == 2) {
        const std::string path = dialogPath;
        dialogState = 0;
        const std::string dir = rack::system::getDirectory(path);
        // Only a folder on a volume is remembered; the default one is remembered as none.
        std::string chosen = dir == defaultSequenceFolder() ? std::string() : files::volumeForm(dir);
        folderPath.set(chosen.size() >= 1024 ? std::string() : chosen);
        saveTo(path, true);
    }
    if (saveAsRequested.exchange(false)) saveAs();
    if (scanRequested.exchange(false)) scanSequences();
    if (saveRequests.exchange(0) > 0) quickSave();
    if (deleteRequests.exchange(0) > 0) deletePress();
    if (const int32_t steps = stepRequests.exchange(0); steps != 0) stepSequence(steps > 0 ? 1 : -1);
    refreshTitle();
}

}  // namespace recorders
