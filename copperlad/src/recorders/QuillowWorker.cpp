// Quillow's file worker: everything that touches files or folders runs here, on the module's
// background task. The audio thread and the panel only post requests to it.
#include "recorders/Quillow.hpp"
#include "files/HostVolumes.hpp"
#include "recorders/TakeFile.hpp"
#include "common/PresetFolder.hpp"

#include <cstdlib>

namespace recorders {

namespace {

/** The folder a path from a dialog or a loaded file sets: a volume path, else none. */
std::string chosenFolderOf(const std::string& directory) {
    std::string form = files::volumeForm(directory);
    return form.size() >= 1024 ? std::string() : form;
}

const char* readCodeText(int32_t code) {
    switch (code) {
        case recorders::TAKE_CANT_OPEN:
            return "CANT OPEN";
        case recorders::TAKE_NOT_A_WAV:
            return "NOT A WAV";
        case recorders::TAKE_UNSUPPORTED:
            return "UNSUPPORTED";
        default:
            return "EMPTY FILE";
    }
}

}  // namespace

void Quillow::resolveDefaultFolder() {
    std::string found = shapes::defaultFolderOn("Quillow");
    defaultFolder.set(found.size() >= 256 ? std::string() : found);
    defaultResolved = true;
}

std::string Quillow::fileFolder() {
    std::string chosen = folder.get();
    if (files::staysOnVolume(chosen) && shapes::opensAsFolder(chosen)) return chosen;
    resolveDefaultFolder();
    return defaultFolder.get();
}

void Quillow::takePatchTake() {
    json_t* object;
    {
        std::lock_guard lock(restoreMutex_);
        object = patchTake.exchange(nullptr);
        json_decref(restoredTake_);
        // Until this restore is settled, a save writes it rather than the take it replaces.
        restoredTake_ = object;
        restoreInstallMark_ = engine.takesInstalled.load();
    }
    recorders::Take& live = *engine.liveTake();
    recorders::Take& incoming = engine.incomingTake();
    bool install = false;
    if (!json_is_object(object) || json_object_size(object) == 0) {
        if (live.length >= 1) {
            incoming.clearMeta();
            install = true;
        }
    } else {
        json_t* current = live.length >= 1 ? takeToJson(live) : nullptr;
        bool same = current && json_equal(current, object);
        json_decref(current);
        if (!same) {
            // A bad take object installs an empty take.
            takeFromJson(object, incoming);
            install = true;
        }
    }
    std::lock_guard lock(restoreMutex_);
    if (install) {
        // Kept for dataToJson until the engine has installed it.
        restoreInstallMark_ = engine.takesInstalled.load();
        engine.swapState.store(recorders::SWAP_NOW);
        newTakeGeneration();
    } else {
        // The engine already holds this take (or none was given): nothing is waiting.
        restoredTake_ = nullptr;
        json_decref(object);
    }
}

void Quillow::serviceFiles() {
    if (cycleEndLoad && engine.swapState.load() == recorders::SWAP_NONE) {
        cycleEndLoad = false;
        if (engine.takesInstalled.load() != cycleEndSwaps) newTakeGeneration();
    }

    {
        std::lock_guard lock(restoreMutex_);
        if (restoredTake_ && engine.takesInstalled.load() != restoreInstallMark_) {
            json_decref(restoredTake_);
            restoredTake_ = nullptr;
        }
    }
    if (patchTake.load()) {
        if (cycleEndLoad) {
            int32_t waiting = recorders::SWAP_AT_CYCLE_END;
            if (engine.swapState.compare_exchange_strong(waiting, recorders::SWAP_NONE)) cycleEndLoad = false;
        }
        if (engine.swapState.load() == recorders::SWAP_NONE) takePatchTake();
    }

    while (seenPunches != engine.punchesDone.load()) {
        newTakeGeneration();
        ++seenPunches;
    }
    while (seenRecordings != engine.recordingsDone.load()) {
        newTakeGeneration();
        ++seenRecordings;
    }

    if (int32_t starts = recordStarts.load(); starts != seenRecordStarts) {
        seenRecordStarts = starts;
        if (recordingNow.load()) {
            newTakeGeneration();
            engine.liveTake()->modified = true;
        }
    }

    if (limitReached.exchange(false)) showMessage("LIMIT 3 MIN");

    if (savePending && engine.snapshotReady.load()) {
        savePending = false;
        std::string path =
            !savePath.empty()
                ? savePath
                : rack::system::join(saveFolder, recorders::nextTakeName(shapes::fileNames(saveFolder)));
        const recorders::Take& snapshot = engine.snapshotTake();
        const bool written = files::staysOnVolume(path) && recorders::writeTakeWav(path, snapshot);
        const int32_t snapshotGeneration = snapshot.generation;
        engine.snapshotReady = false;
        if (!written) {
            showMessage("SAVE FAILED");
        } else {
            std::string stem = rack::system::getStem(path);
            if (!savePath.empty()) folder.set(chosenFolderOf(rack::system::getDirectory(path)));
            recorders::Take& live = *engine.liveTake();
            // A take that changed while it was saved keeps its name and its mark.
            if (takeGeneration.load() == saveGeneration && snapshotGeneration == live.generation) {
                live.name.set(stem.substr(0, recorders::TakeName::kLength));
                live.modified = false;
            }
            rescan = true;
            showMessage("SAVED " + stem);
        }
    }

    if (dialogState.load() == 2) {
        std::string path = dialogPath;
        bool isSave = dialogIsSave;
        dialogState = 0;
        if (!isSave) {
            loadFile(path);
        } else {
            if (rack::string::lowercase(rack::system::getExtension(path)) != ".wav") path += ".wav";
            startSave(path, rack::system::getDirectory(path));
        }
    }

    if (saveAsRequest.exchange(0) == 2) saveAs();

    if (!defaultResolved) resolveDefaultFolder();

    if (saveRequests.exchange(0) > 0 && !savePending) {
        std::string target = fileFolder();
        if (target.empty())
            saveAs();
        else if (!shapes::ensureDirectory(target))
            saveAs();
        else
            startSave("", target);
    }

    if (int32_t n = stepRequests.exchange(0); n != 0) stepFile(n);
}

void Quillow::loadFile(const std::string& path) {
    if (cycleEndLoad) {
        int32_t waiting = recorders::SWAP_AT_CYCLE_END;
        if (engine.swapState.compare_exchange_strong(waiting, recorders::SWAP_NONE)) cycleEndLoad = false;
    }
    if (engine.swapState.load() != recorders::SWAP_NONE) {
        showMessage("BUSY");
        return;
    }
    recorders::TakeReadResult result = files::staysOnVolume(path)
                                           ? recorders::readTakeWav(path, engine.incomingTake())
                                           : recorders::TakeReadResult{recorders::TAKE_CANT_OPEN, false};
    if (result.code != recorders::TAKE_READ_OK) {
        showMessage(readCodeText(result.code));
        return;
    }
    std::string stem = rack::system::getStem(path);
    const bool atCycleEnd = fileAtCycleEnd.load();
    if (atCycleEnd) {
        cycleEndSwaps = engine.takesInstalled.load();
        cycleEndLoad = true;
        cycleEndName.set(stem.size() >= 64 ? std::string() : stem);
        engine.swapState.store(recorders::SWAP_AT_CYCLE_END);
    } else {
        engine.swapState.store(recorders::SWAP_NOW);
        newTakeGeneration();
    }
    folder.set(chosenFolderOf(rack::system::getDirectory(path)));
    if (result.truncated)
        showMessage("TRUNCATED TO 3 MIN");
    else if (!atCycleEnd)
        showMessage("LOADED " + stem);
}

void Quillow::stepFile(int count) {
    std::string chosen = folder.get();
    bool again = rescan.exchange(false);
    if (again || chosen != listedFor || listedFolder.empty()) {
        listedFor = chosen;
        listedFolder = fileFolder();
        fileList = listedFolder.empty() ? std::vector<std::string>{}
                                        : recorders::sortedWavNames(shapes::fileNames(listedFolder));
    }
    if (listedFolder.empty()) {
        showMessage("NO FOLDER");
        return;
    }
    if (fileList.empty()) {
        showMessage("NO FILES");
        return;
    }
    std::string name = cycleEndLoad ? cycleEndName.get() : engine.liveTake()->name.get();
    std::string key = rack::string::lowercase(name + ".wav");
    for (const std::string& entry : fileList) {
        if (rack::string::lowercase(entry) == key) {
            key = entry;
            break;
        }
    }
    int index = recorders::stepName(fileList, key, count);
    if (index >= 0) loadFile(rack::system::join(listedFolder, fileList[static_cast<size_t>(index)]));
}

void Quillow::saveAs() {
    if (savePending) return;
    std::string target = fileFolder();
    if (!target.empty() && !shapes::opensAsFolder(target)) shapes::ensureDirectory(target);
    std::string start;
    if (shapes::opensAsFolder(target))
        start = target;
    else if (target.size() == 4)
        start = target;
    else if (target.size() >= 5 && target[4] == '/')
        start = target.substr(0, 5);
    else
        start = target;
    std::string name = recorders::nextTakeName(shapes::fileNames(start));
    fileDialog(OSDIALOG_SAVE, start, name.c_str());
}

void Quillow::startSave(const std::string& path, const std::string& folderPath) {
    if (savePending) return;
    if (engine.liveTake()->length < 1) {
        showMessage("NOTHING TO SAVE");
        return;
    }
    savePending = true;
    savePath = path;
    saveFolder = folderPath;
    saveGeneration = takeGeneration.load();
    engine.snapshotReady = false;
    engine.snapshotRequest = true;
}

void Quillow::fileDialog(osdialog_file_action action, const std::string& startFolder,
                         const char* defaultName) {
    osdialog_filters* filters = osdialog_filters_parse("WAV:wav,WAV");
    const bool isSave = action == OSDIALOG_SAVE;
    auto handle = dialogHandle_.ref();
    async_osdialog_file(action, startFolder.c_str(), defaultName, filters, [handle, isSave](char* path) {
        if (!path) return;
        // The module may have been removed while the dialog was open.
        handle.with([&](Quillow& q) {
            int32_t free = 0;
            if (!q.dialogState.compare_exchange_strong(free, 1)) {
                q.showMessage("BUSY");
                return;
            }
            q.dialogPath = path;
            q.dialogIsSave = isSave;
            q.dialogState = 2;
        });
        std::free(path);
    });
    osdialog_filters_free(filters);
}

}  // namespace recorders
