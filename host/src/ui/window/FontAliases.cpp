#include "FontAliases.hpp"

#include <filesystem>

namespace zazivi::ui {

namespace {

const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

}  // namespace

std::string resolveFontPath(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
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
    if (alias.empty()) return "";
    std::string candidate = kDejaVuDir + alias;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return "";
}

}  // namespace zazivi::ui
