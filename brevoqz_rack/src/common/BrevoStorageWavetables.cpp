// Wavetable files (".wt" and ".wav"), the wavetable and patch lists, and queued wavetable loads.
#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include "BrevoStorage.h"
#include "WavWavetableReader.h"

#include "BrevoPatch.h"

namespace fs = ghc::filesystem;

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string> splitAt(const std::string& s, char c) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        auto pos = s.find(c, start);
        if (pos == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

bool wavetableCategoryLess(const PatchCategory& a, const PatchCategory& b) {
    std::string an = a.name, bn = b.name;
    std::replace(an.begin(), an.end(), '\\', '/');
    std::replace(bn.begin(), bn.end(), '\\', '/');
    auto pa = splitAt(an, '/'), pb = splitAt(bn, '/');
    for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i)
        if (pa[i] != pb[i]) return strnatcasecmp(pa[i].c_str(), pb[i].c_str()) < 0;
    return strnatcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

}  // namespace

bool BrevoStorage::buildWavetableLocked(Wavetable* wt, void* data, wt_header& header, bool appendSilence) {
    wavetableLock.lock();
    bool built = wt->BuildWT(data, header, appendSilence);
    wavetableLock.unlock();
    return built;
}

void BrevoStorage::reportBuildFailure(const wt_header& header) {
    std::string message =
        "Wavetable could not be built, which means it has too many frames or samples per frame.\n";
    message += " You have provided " + std::to_string(static_cast<uint16_t>(header.n_tables)) +
               " frames with " + std::to_string(header.n_samples) +
               " samples per frame, while the limit is " + std::to_string(max_subtables) + " frames and " +
               std::to_string(max_wtable_samples) + " samples per frame.\n";
    reportError(message, "Wavetable Loading Error", GENERAL_ERROR, true);
}

namespace {
// The path layer's form of a file name; a name that is not UTF-8 (listed from a foreign folder) is
// opened as it stands rather than refused by the normalisation.
std::string normalisedPathText(const std::string& filename) {
    try {
        return fs::path(filename).string();
    } catch (const fs::filesystem_error&) {
        return filename;
    }
}
}  // namespace

bool BrevoStorage::load_wt_wt(const std::string& filename, Wavetable* wt) {
    std::ifstream in(normalisedPathText(filename), std::ios::binary);
    if (!in) return false;
    wt_header header{};
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    if (in.gcount() < static_cast<std::streamsize>(sizeof(header)) || std::memcmp(header.tag, "dorx", 4) != 0)
        return false;
    if (header.n_samples < 1 || header.n_samples > max_wtable_samples || header.n_tables < 0 ||
        header.n_tables > max_subtables) {
        reportBuildFailure(header);
        return false;
    }
    const size_t bytes = static_cast<size_t>(header.n_tables) * static_cast<size_t>(header.n_samples) *
                         ((header.flags & wtf_int16) ? 2 : 4);
    std::vector<uint8_t> data(bytes, 0);  // a short file leaves the rest of the frames at zero
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
    bool built = buildWavetableLocked(wt, data.data(), header, false);
    if (!built) reportBuildFailure(header);
    return built;
}

bool BrevoStorage::load_wt_wav_portable(const std::string& filename, Wavetable* wt) {
    auto result = WavWavetableReader::read(normalisedPathText(filename), wt->untagged_frame_size);
    if (!result.ok) {
        reportError(result.error, "Wavetable Import Error", GENERAL_ERROR, true);
        return false;
    }
    bool built = buildWavetableLocked(wt, result.samples.data(), result.header,
                                      (result.header.flags & wtf_is_sample) != 0);
    if (!built) reportBuildFailure(result.header);
    return built;
}

namespace {
// The extension of a whole path text, from its last ".", lower-cased.
std::string lowerExtension(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = path.substr(dot);
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}
}  // namespace

void BrevoStorage::load_wt(const std::string& filename, Wavetable* wt, OscillatorStorage* osc) {
    loadWavetablePath(filename, wt, osc);
}

bool BrevoStorage::loadWavetablePath(const std::string& filename, Wavetable* wt, OscillatorStorage* osc) {
    wt->current_path = wt->queued_path;
    wt->queued_path.clear();
    const std::string ext = lowerExtension(filename);
    bool loaded = false;
    if (ext == ".wt") {
        loaded = load_wt_wt(filename, wt);
    } else if (ext == ".wav") {
        loaded = load_wt_wav_portable(filename, wt);
    } else {
        reportError("Unable to load file with extension " + ext +
                        "! Brevo QZ only supports .wav and .wt wavetable files!",
                    "Error", GENERAL_ERROR, true);
        return false;
    }
    if (osc && loaded) {
        auto slash = filename.rfind('/');
        std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
        auto dot = name.rfind('.');
        if (dot != std::string::npos) name = name.substr(0, dot);
        if (!name.empty()) osc->wavetable_display_name = name;
    }
    return loaded;
}

void BrevoStorage::load_wt(int id, Wavetable* wt, OscillatorStorage* osc) {
    wt->current_index = id;
    wt->queued_index = -1;
    std::string path, name;
    {
        std::lock_guard<std::mutex> guard(wavetableListMutex);
        if (wavetableList.empty()) {
            if (id == 0 && osc) osc->wavetable_display_name = "Sin to Saw";
            return;
        }
        if (id < 0 || id >= static_cast<int>(wavetableList.size())) return;
        path = wavetableList[id].path.generic_string();
        name = wavetableList[id].name;
    }
    // The display name follows only a successful load, so it always names the table that plays.
    const bool loaded = loadWavetablePath(path, wt, nullptr);
    if (osc && loaded) osc->wavetable_display_name = name;
}

void BrevoStorage::perform_queued_wtloads() {
    BrevoPatch& p = getPatch();
    for (auto& scene : p.scenes) {
        for (auto& osc : scene.oscillators) {
            Wavetable& wt = osc.wavetable;
            if (wt.queued_index != -1) {
                if (wt.has_been_built) {
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                    p.dirty = true;
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                }
                load_wt(wt.queued_index, &wt, &osc);
                wt.display_needs_refresh = true;
            } else if (!wt.queued_path.empty()) {
                if (osc.type.value.i != 2 && osc.type.value.i != 7) osc.pending_type = 2;
                int index = -1;
                {
                    std::lock_guard<std::mutex> guard(wavetableListMutex);
                    for (int i = 0; i < static_cast<int>(wavetableList.size()); ++i)
                        if (wavetableList[i].path.generic_string() == wt.queued_path) index = i;
                }
                wt.current_index = index;
                std::string path = wt.queued_path;
                load_wt(path, &wt, &osc);
                wt.display_needs_refresh = true;
                if (wt.has_been_built) {
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                    p.dirty = true;
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                }
            }
        }
    }
}

namespace {
// Every folder below `top` (breadth first), with `top` itself first when its files count.
std::vector<fs::path> foldersBelow(const fs::path& top, bool includeTop) {
    std::vector<fs::path> folders;
    if (includeTop) folders.push_back(top);
    std::deque<fs::path> queue{top};
    while (!queue.empty()) {
        fs::path current = queue.front();
        queue.pop_front();
        for (const auto& entry : fs::directory_iterator(current)) {
            if (fs::is_directory(entry.path())) {
                folders.push_back(entry.path());
                queue.push_back(entry.path());
            }
        }
    }
    return folders;
}

// Gathers the categories (one per folder name relative to its root, merged across roots) and the
// files the filter takes; a file seen under the same category name in an earlier root is skipped.
class CategoryCollector {
  public:
    CategoryCollector(int firstId, bool userDir) : firstId(firstId), userDir(userDir) {}

    void addRoot(const fs::path& folder, const std::function<bool(const std::string&)>& filter,
                 std::vector<Patch>& items) {
        const std::vector<fs::path> folders = foldersBelow(folder, userDir);
        const std::string rootText = folder.generic_string();
        size_t prefix = rootText.size() + 1;
        if (!rootText.empty() && (rootText.back() == '/' || rootText.back() == '\\'))
            prefix = rootText.size();
        for (const auto& f : folders) {
            std::string text = f.generic_string();
            std::string name = text.size() > prefix ? text.substr(prefix) : std::string();
            if (name.empty()) name = "_Unsorted";
            addFiles(f, name, local[categoryFor(name)], filter, items);
        }
    }

    // Copies of sub-folder categories under their parents, sorted by name, with the counts of each
    // category and its descendants; the categories go after `categories`' own.
    void finish(std::vector<PatchCategory>& categories) {
        linkChildren();
        for (int i = 0; i < static_cast<int>(local.size()); ++i)
            if (local[i].is_root) countWithChildren(i, 0);
        categories.insert(categories.end(), local.begin(), local.end());
    }

  private:
    int categoryFor(const std::string& name) {
        auto found = categoryIndex.find(name);
        if (found != categoryIndex.end()) return found->second;
        PatchCategory c;
        c.name = name;
        c.internal_id = firstId + static_cast<int>(local.size());
        c.is_factory = !userDir;
        const int localIndex = static_cast<int>(local.size());
        categoryIndex[name] = localIndex;
        local.push_back(c);
        return localIndex;
    }

    void addFiles(const fs::path& folder, const std::string& name, PatchCategory& category,
                  const std::function<bool(const std::string&)>& filter, std::vector<Patch>& items) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().generic_string();
            const std::string file = entry.path().filename().generic_string();
            if (!filter(ext)) continue;
            const std::string key = name + "/" + file;
            if (!seen.insert(key).second) continue;
            Patch e;
            e.name = file.substr(0, file.size() - ext.size());
            e.path = entry.path();
            e.category = category.internal_id;
            items.push_back(e);
            ++category.patch_count;
        }
        category.patch_count_with_children = category.patch_count;
    }

    void linkChildren() {
        for (auto& c : local) {
            auto slash = c.name.rfind('/');
            if (slash == std::string::npos) {
                c.is_root = true;
                continue;
            }
            c.is_root = false;
            auto parent = categoryIndex.find(c.name.substr(0, slash));
            int parentIndex = parent == categoryIndex.end() ? 0 : parent->second;
            local[parentIndex].children.push_back(c);
        }
        for (auto& c : local)
            std::sort(c.children.begin(), c.children.end(),
                      [](const PatchCategory& a, const PatchCategory& b) {
                          return strnatcasecmp(a.name.c_str(), b.name.c_str()) < 0;
                      });
    }

    int countWithChildren(int index, int depth) {
        PatchCategory& c = local[index];
        if (depth > 256) return c.patch_count;  // cycles cannot happen; depth guards anyway
        int sum = c.patch_count;
        for (auto& child : c.children) {
            auto it = categoryIndex.find(child.name);
            int childTotal =
                it == categoryIndex.end() ? child.patch_count : countWithChildren(it->second, depth + 1);
            child.patch_count_with_children = childTotal;
            sum += childTotal;
        }
        c.patch_count_with_children = sum;
        return sum;
    }

    const int firstId;
    const bool userDir;
    std::map<std::string, int> categoryIndex;
    std::set<std::string> seen;
    std::vector<PatchCategory> local;
};
}  // namespace

void BrevoStorage::refreshPatchOrWTListAddDir(bool userDir, const std::vector<fs::path>& roots,
                                              const std::string& subdir,
                                              const std::function<bool(const std::string&)>& filter,
                                              std::vector<Patch>& items,
                                              std::vector<PatchCategory>& categories) {
    CategoryCollector collector(static_cast<int>(categories.size()), userDir);
    for (const auto& root : roots) {
        const fs::path folder = subdir.empty() ? root : root / fs::path(subdir);
        try {
            if (!fs::is_directory(folder)) continue;
            collector.addRoot(folder, filter, items);
        } catch (const fs::filesystem_error& e) {
            reportError(std::string("Experienced filesystem error when building patches. ") + e.what(),
                        "Filesystem Error", GENERAL_ERROR, true);
        }
    }
    collector.finish(categories);
}

void BrevoStorage::refresh_wtlistFrom(bool isUser, const std::vector<fs::path>& roots,
                                      const std::string& subdir) {
    auto filter = [](const std::string& ext) {
        return equalsIgnoringCase(ext, ".wt") || equalsIgnoringCase(ext, ".wav");
    };
    refreshPatchOrWTListAddDir(isUser, roots, subdir, filter, wavetableList, wavetableCategories);
}

void BrevoStorage::refresh_wtlistAddDir(bool userDir, const std::string& subdir) {
    refresh_wtlistFrom(userDir, {userDir ? userDataPath : dataPath}, subdir);
}

void BrevoStorage::refresh_wtlist() {
    // A rescan rebuilds the lists the background loader reads: both go through wavetableListMutex
    // (neither runs on the audio thread).
    std::lock_guard<std::mutex> guard(wavetableListMutex);
    wavetableCategories.clear();
    wavetableList.clear();
    // An empty data or user folder leaves each sub-folder a bare name, found where the host resolves
    // any relative path (as the other files of those folders are).
    refresh_wtlistAddDir(false, "wavetables");
    firstContributedWavetableCategory = static_cast<int>(wavetableCategories.size());
    std::vector<fs::path> contributed;
    for (const auto& p : extraContentPaths)
        if (fs::is_directory(p / fs::path("wavetables_3rdparty"))) contributed.push_back(p);
    if (!contributed.empty())
        refresh_wtlistFrom(false, contributed, "wavetables_3rdparty");
    else
        refresh_wtlistAddDir(false, "wavetables_3rdparty");
    firstUserWavetableCategory = static_cast<int>(wavetableCategories.size());
    refresh_wtlistAddDir(true, "Wavetables");
    refresh_wtlistFrom(true, extraUserWavetablePaths, "");

    const int n = static_cast<int>(wavetableCategories.size());
    wavetableCategoryOrdering.resize(n);
    for (int i = 0; i < n; ++i) wavetableCategoryOrdering[i] = i;
    auto byName = [this](int a, int b) {
        return wavetableCategoryLess(wavetableCategories[a], wavetableCategories[b]);
    };
    auto first = wavetableCategoryOrdering.begin();
    std::sort(first, first + firstContributedWavetableCategory, byName);
    std::sort(first + firstContributedWavetableCategory, first + firstUserWavetableCategory, byName);
    std::sort(first + firstUserWavetableCategory, wavetableCategoryOrdering.end(), byName);
    for (int i = 0; i < n; ++i) wavetableCategories[wavetableCategoryOrdering[i]].order = i;

    wavetableOrdering.clear();
    for (int c : wavetableCategoryOrdering) {
        std::vector<int> entries;
        for (int i = 0; i < static_cast<int>(wavetableList.size()); ++i)
            if (wavetableList[i].category == c) entries.push_back(i);
        std::sort(entries.begin(), entries.end(), [this](int a, int b) {
            return strnatcasecmp(wavetableList[a].name.c_str(), wavetableList[b].name.c_str()) < 0;
        });
        wavetableOrdering.insert(wavetableOrdering.end(), entries.begin(), entries.end());
    }
    for (int i = 0; i < static_cast<int>(wavetableOrdering.size()); ++i)
        wavetableList[wavetableOrdering[i]].order = i;
}

void BrevoStorage::refreshPatchlistAddDir(bool userDir, const std::string& subdir) {
    auto filter = [](const std::string& ext) { return equalsIgnoringCase(ext, ".fxp"); };
    // An empty folder makes the sub-folder a bare name, as for the wavetable list.
    refreshPatchOrWTListAddDir(userDir, {userDir ? userDataPath : dataPath}, subdir, filter, patchList,
                               patchCategories);
}

void BrevoStorage::refresh_patchlist() {
    patchCategories.clear();
    patchList.clear();
    refreshPatchlistAddDir(false, "patches_factory");
    firstContributedPatchCategory = static_cast<int>(patchCategories.size());
    refreshPatchlistAddDir(false, "patches_3rdparty");
    firstUserPatchCategory = static_cast<int>(patchCategories.size());
    refreshPatchlistAddDir(true, "Patches");

    patchOrdering.resize(patchList.size());
    for (size_t i = 0; i < patchList.size(); ++i) patchOrdering[i] = static_cast<int>(i);
    std::sort(patchOrdering.begin(), patchOrdering.end(), [this](int a, int b) {
        return strnatcasecmp(patchList[a].name.c_str(), patchList[b].name.c_str()) < 0;
    });
    for (size_t i = 0; i < patchOrdering.size(); ++i) patchList[patchOrdering[i]].order = static_cast<int>(i);

    const int n = static_cast<int>(patchCategories.size());
    patchCategoryOrdering.resize(n);
    for (int i = 0; i < n; ++i) patchCategoryOrdering[i] = i;
    auto byName = [this](int a, int b) {
        return strnatcasecmp(patchCategories[a].name.c_str(), patchCategories[b].name.c_str()) < 0;
    };
    auto first = patchCategoryOrdering.begin();
    std::sort(first, first + firstContributedPatchCategory, byName);
    std::sort(first + firstContributedPatchCategory, first + firstUserPatchCategory, byName);
    std::sort(first + firstUserPatchCategory, patchCategoryOrdering.end(), byName);
    for (int i = 0; i < n; ++i) patchCategories[patchCategoryOrdering[i]].order = i;

    auto tail = [](const std::string& text) -> std::string {
        auto pos = text.find("patches_factory");
        if (pos == std::string::npos) pos = text.find("patches_3rdparty");
        return pos == std::string::npos ? std::string() : text.substr(pos);
    };
    std::set<std::string> favourites, favouriteTails;
    if (patchDB) {
        for (const auto& f : patchDB->readUserFavorites()) {
            favourites.insert(f);
            auto t = tail(f);
            if (!t.empty()) favouriteTails.insert(t);
        }
    }
    for (auto& e : patchList) {
        try {
            e.last_modified = fs::last_write_time(e.path).time_since_epoch().count() / 1000000000LL;
        } catch (const fs::filesystem_error& err) {
            reportError(
                "Unable to determine the modification time of '" + e.path.string() + ". " +
                    "This usually means the file can't be opened, or is a broken symlink, or some such. "
                    "Underlying error: " +
                    err.what(),
                "Unable to Read File Time");
            e.last_modified = 0;
        }
        const std::string text = e.path.string();
        const std::string t = tail(text);
        e.is_favorite = favourites.count(text) || (!t.empty() && favouriteTails.count(t));
    }

    for (auto& bank : midiProgramPatches)
        for (auto& program : bank) program = -1;
    int bank = 0;
    auto fillBank = [&](int categoryId) {
        int program = 0;
        for (int index : patchOrdering) {
            if (program >= 128) break;
            if (patchList[index].category == categoryId) midiProgramPatches[bank][program++] = index;
        }
    };
    for (const auto& c : patchCategories) {
        if (bank >= 128) break;
        if (c.name != midiProgramsFolderName) continue;
        if (c.patch_count >= 1) fillBank(c.internal_id);
        ++bank;
        for (const auto& child : c.children) {
            if (bank >= 128) break;
            fillBank(child.internal_id);
            ++bank;
        }
    }
}

int BrevoStorage::getAdjacentWaveTable(int id, bool nextPrev) const {
    std::lock_guard<std::mutex> guard(wavetableListMutex);
    const int n = static_cast<int>(wavetableList.size());
    if (n == 0) return -1;
    if (id < 0 || id >= n || static_cast<int>(wavetableOrdering.size()) != n)
        return wavetableOrdering.empty() ? -1 : wavetableOrdering[0];
    const int o = wavetableList[id].order;
    if (nextPrev) return o == n - 1 ? wavetableOrdering[0] : wavetableOrdering[o + 1];
    return o == 0 ? wavetableOrdering[n - 1] : wavetableOrdering[o - 1];
}
