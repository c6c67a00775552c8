#include "BrevoDataIndex.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <rack/asset.hpp>

// The plug-in entry defines it; the engine's tests link without the entry, hence weak.
extern rack::plugin::Plugin* pluginInstance __attribute__((weak));

namespace {

struct AssetEntry {
    const char* path;
    uint8_t isDirectory;
    uint8_t padding[3];
    uint32_t size;
};

// Generated at build time from the data folder: `static constexpr AssetEntry entries[]`, sorted by
// the bytes of `path`, and `entryCount`.
#include "BrevoDataIndexEntries.inc"

struct AssetDir {
    std::string dirPath;
    int nextIndex{0};
    std::string currentName;
    std::vector<uint8_t> entryBuffer;
};

std::atomic<uint8_t> mutex{0};
std::vector<std::unique_ptr<AssetDir>> openDirs;
std::optional<std::string> rootPath;

// One byte, busy spin: the listings are short and the holders never block inside.
struct SpinGuard {
    SpinGuard() {
        while (mutex.exchange(1, std::memory_order_seq_cst) != 0) {
        }
    }
    ~SpinGuard() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        mutex.store(0, std::memory_order_seq_cst);
    }
};

int compareKey(std::string_view key, const char* row) {
    size_t rowLen = std::strlen(row);
    size_t n = std::min(key.size(), rowLen);
    int c = std::memcmp(key.data(), row, n);
    if (c != 0) return c;
    if (key.size() == rowLen) return 0;
    return key.size() < rowLen ? -1 : 1;
}

std::optional<AssetEntry> find(std::string_view key) {
    if (key.empty()) return AssetEntry{"", 1, {0, 0, 0}, 0};
    int lo = 0, hi = entryCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (compareKey(key, entries[mid].path) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < entryCount && compareKey(key, entries[lo].path) == 0) return entries[lo];
    return std::nullopt;
}

// Without a plug-in record (a test that set no root) the index handles nothing.
const std::string* currentRoot() {
    if (!rootPath && &pluginInstance != nullptr && pluginInstance != nullptr)
        rootPath = rack::asset::plugin(pluginInstance, "build/brevo-data");
    return rootPath ? &*rootPath : nullptr;
}

std::optional<std::string> relativePath(const char* path) {
    const std::string* rootText = currentRoot();
    if (!rootText) return std::nullopt;
    const std::string& root = *rootText;
    std::string p;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' && !p.empty() && p.back() == '/') continue;
        p.push_back(*c);
    }
    while (!p.empty() && p.back() == '/') p.pop_back();
    if (p == root) return std::string();
    if (!root.empty()) {
        if (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/')
            return p.substr(root.size() + 1);
        return std::nullopt;
    }
    if (!p.empty() && p[0] == '/') return p.substr(1);
    return std::nullopt;
}

bool isOpen(void* handle) {
    for (const auto& d : openDirs)
        if (d.get() == handle) return true;
    return false;
}

}  // namespace

int brevo_mm_asset_stat(const char* path, int* isDirectory, uint32_t* size) {
    if (!path) return 0;
    SpinGuard guard;
    auto rel = relativePath(path);
    if (!rel) return 0;
    auto row = find(*rel);
    if (!row) return 0;
    *isDirectory = row->isDirectory ? 1 : 0;
    *size = row->size;
    return 1;
}

void* brevo_mm_asset_opendir(const char* path, unsigned bufferSize) {
    if (!path) return nullptr;
    SpinGuard guard;
    auto rel = relativePath(path);
    if (!rel) return nullptr;
    auto row = find(*rel);
    if (!row || !row->isDirectory) return nullptr;
    auto dir = std::make_unique<AssetDir>();
    dir->dirPath = *rel;
    dir->entryBuffer.assign(((bufferSize + 15u) / 16u) * 16u, 0);
    openDirs.push_back(std::move(dir));
    return openDirs.back().get();
}

int brevo_mm_asset_readdir(void* handle, const char** name, int* isDirectory, void** buffer) {
    if (!handle) return 0;
    SpinGuard guard;
    if (!isOpen(handle)) return 0;
    auto* dir = static_cast<AssetDir*>(handle);
    *name = nullptr;
    *buffer = dir->entryBuffer.data();
    while (dir->nextIndex < entryCount) {
        std::string_view row = entries[dir->nextIndex].path;
        auto slash = row.rfind('/');
        std::string_view parent = slash == std::string_view::npos ? std::string_view() : row.substr(0, slash);
        std::string_view leaf = slash == std::string_view::npos ? row : row.substr(slash + 1);
        int index = dir->nextIndex++;
        if (parent == dir->dirPath) {
            dir->currentName.assign(leaf);
            *name = dir->currentName.c_str();
            *isDirectory = entries[index].isDirectory ? 1 : 0;
            return 1;
        }
    }
    return 1;
}

int brevo_mm_asset_closedir(void* handle) {
    if (!handle) return 0;
    SpinGuard guard;
    for (auto it = openDirs.begin(); it != openDirs.end(); ++it) {
        if (it->get() == handle) {
            openDirs.erase(it);
            return 1;
        }
    }
    return 0;
}

namespace Brevo::DataIndex {
void setRoot(const std::string& root) {
    SpinGuard guard;
    rootPath = root;
}
std::string root() {
    SpinGuard guard;
    const std::string* r = currentRoot();
    return r ? *r : std::string();
}
}  // namespace Brevo::DataIndex
