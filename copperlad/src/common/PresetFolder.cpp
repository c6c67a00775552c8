// Large-file interfaces: on a 32-bit system readdir otherwise fails on entries whose inode number
// does not fit 32 bits, and a folder would list as empty.
#define _FILE_OFFSET_BITS 64

#include "common/PresetFolder.hpp"

#include "files/HostVolumes.hpp"

#include <rack.hpp>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

namespace shapes {

bool isPresetFileName(const std::string& name) {
    if (name.size() <= 5 || name[0] == '.') return false;
    return lowerCase(name.substr(name.size() - 5)) == ".json";
}

std::vector<std::string> sortedPresetNames(std::vector<std::string> listing) {
    std::erase_if(listing, [](const std::string& n) { return !isPresetFileName(n); });
    std::sort(listing.begin(), listing.end(), [](const std::string& a, const std::string& b) {
        std::string la = lowerCase(a), lb = lowerCase(b);
        if (la != lb) return la < lb;
        return a < b;
    });
    return listing;
}

std::string nextPresetName(const std::vector<std::string>& listing) {
    long largest = 0;
    for (const std::string& name : listing) {
        std::string lower = lowerCase(name);
        if (lower.size() < 13 || lower.rfind("preset ", 0) != 0 || !isPresetFileName(lower)) continue;
        std::string digits = lower.substr(7, lower.size() - 12);
        if (digits.empty() || digits.size() > 6) continue;
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        largest = std::max(largest, std::stol(digits));
    }
    return rack::string::f("Preset %03ld.json", largest + 1);
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> fileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    try {
        // The large-file form: on a 32-bit system the plain one stops with an overflow error on
        // file systems whose entry numbers need 64 bits.
        while (dirent64* entry = readdir64(dir)) {
            if (entry->d_name[0] == '\0') break;
            names.emplace_back(entry->d_name);
        }
    } catch (const std::bad_alloc&) {
        // The names gathered so far are returned.
    }
    closedir(dir);
    return names;
}

bool readText(const std::string& path, std::string& out) {
    // A stray large file in a preset folder must not exhaust memory.
    constexpr size_t kLimit = 65536;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    out.clear();
    char chunk[1024];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0 || out.size() >= kLimit) break;
        out.append(chunk, got);
    }
    std::fclose(file);
    return true;
}

bool opensAsFolder(const std::string& folder) {
    if (folder.empty()) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    closedir(dir);
    return true;
}

bool removeOrEmpty(const std::string& path) {
    if (rack::system::remove(path)) return true;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    return std::fclose(file) == 0;
}

bool ensureDirectory(const std::string& folder) {
    if (opensAsFolder(folder)) return true;
    try {
        rack::system::createDirectories(folder);
    } catch (...) {
        return false;
    }
    return opensAsFolder(folder);
}

std::string defaultFolderOn(const std::string& sub) {
    for (const char* root : {"sdc:/", "usb:/"}) {
        const std::string folder = std::string(root) + "Copperlad/" + sub;
        if (opensAsFolder(root) && files::staysOnVolume(folder)) return folder;
    }
    return {};
}

std::string defaultPresetFolder() {
    return defaultFolderOn("Grendl");
}

}  // namespace shapes
