#include "FontAliases.hpp"

#include <filesystem>
#include <mutex>

namespace zazivi::ui {

namespace {

const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Fonts are loaded from the interface thread, but tests and tools read the notes from others.
std::mutex& notesMutex() {
    static std::mutex m;
    return m;
}

std::vector<FontStandIn>& notes() {
    static std::vector<FontStandIn> list;
    return list;
}

void note(const std::string& requested, const std::string& standIn) {
    std::lock_guard<std::mutex> lock(notesMutex());
    for (const FontStandIn& n : notes())
        if (n.requested == requested) return;
    notes().push_back({requested, standIn});
}

}  // namespace

std::string resolveFontPath(const std::string& path) {
    if (isFile(path)) return path;
    std::string name = std::filesystem::path(path).filename().string();
    std::string ext = std::filesystem::path(path).extension().string();
    if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF") return "";
    std::string alias;
    if (name.rfind("DejaVu", 0) == 0)
        alias = name;
    else if (contains(name, "Mono"))
        alias = contains(name, "Bold") ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    else if (contains(name, "Bold"))
        alias = "DejaVuSans-Bold.ttf";
    else if (contains(name, "Regular") || contains(name, "Sans") || contains(name, "Quicksand") ||
             contains(name, "Nunito"))
        alias = "DejaVuSans.ttf";
    std::string candidate = alias.empty() ? "" : kDejaVuDir + alias;
    if (!candidate.empty() && !isFile(candidate)) candidate.clear();
    note(path, candidate);
    return candidate;
}

std::vector<FontStandIn> fontStandIns() {
    std::lock_guard<std::mutex> lock(notesMutex());
    return notes();
}

std::string describe(const FontStandIn& standIn) {
    if (standIn.standIn.empty())
        return "the font " + standIn.requested +
               " is missing and no face stands in for it: its text is not drawn";
    return "the font " + standIn.requested + " is missing; its text is drawn in the stand-in face " +
           std::filesystem::path(standIn.standIn).filename().string() + " (" + standIn.standIn + ")";
}

std::string interfaceFontPath() {
    std::string path = std::string(kDejaVuDir) + "DejaVuSans.ttf";
    return isFile(path) ? path : "";
}

}  // namespace zazivi::ui
