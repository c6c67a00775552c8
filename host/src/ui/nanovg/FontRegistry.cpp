#include "FontRegistry.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

namespace zazivi::ui {

FontRegistry& FontRegistry::instance() {
    // Never destroyed: Cairo font faces may be referenced by surfaces until the process ends.
    static FontRegistry* registry = new FontRegistry();
    return *registry;
}

FontRegistry::FontRegistry() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

int FontRegistry::add(const std::string& name, const std::string& path, void* ftFacePtr) {
    auto face = static_cast<FT_Face>(ftFacePtr);
    LoadedFont f;
    f.name = name;
    f.path = path;
    f.face = cairo_ft_font_face_create_for_ft_face(face, 0);
    float units = static_cast<float>(face->units_per_EM ? face->units_per_EM : 1000);
    float asc = static_cast<float>(face->ascender), desc = static_cast<float>(face->descender);
    float height = asc - desc;
    if (height <= 0.f) {
        asc = units * 0.8f;
        desc = -units * 0.2f;
        height = units;
    }
    f.ascender = asc / height;
    f.descender = desc / height;
    float lineGap = static_cast<float>(face->height) - height;
    f.lineHeight = (height + std::max(0.f, lineGap)) / height;
    f.emPerSize = units / height;
    fonts_.push_back(f);
    return static_cast<int>(fonts_.size()) - 1;
}

int FontRegistry::loadFile(const std::string& name, const std::string& path, int faceIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!library_) return -1;
    for (size_t i = 0; i < fonts_.size(); i++) {
        if (path.empty() || fonts_[i].path != path) continue;
        if (!name.empty() && fonts_[i].name != name) aliases_.emplace_back(name, static_cast<int>(i));
        return static_cast<int>(i);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), faceIndex, &face) != 0) return -1;
    return add(name, path, face);
}

int FontRegistry::loadMemory(const std::string& name, const unsigned char* data, int size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!library_ || !data || size <= 0) return -1;
    auto* bytes = new std::vector<unsigned char>(data, data + size);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(static_cast<FT_Library>(library_), bytes->data(),
                           static_cast<FT_Long>(bytes->size()), 0, &face) != 0) {
        delete bytes;
        return -1;
    }
    memory_.push_back(bytes);
    return add(name, "", face);
}

int FontRegistry::find(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < fonts_.size(); i++)
        if (fonts_[i].name == name) return static_cast<int>(i);
    for (const auto& [alias, handle] : aliases_)
        if (alias == name) return handle;
    return -1;
}

const LoadedFont* FontRegistry::get(int handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle < 0 || handle >= static_cast<int>(fonts_.size())) return nullptr;
    return &fonts_[handle];
}

}  // namespace zazivi::ui
