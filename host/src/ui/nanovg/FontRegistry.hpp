#pragma once
// TrueType fonts loaded with FreeType and handed to Cairo. Handles are process-wide, so a font
// loaded while drawing one picture stays valid for every later drawing context.
#include <cairo.h>

#include <mutex>
#include <string>
#include <deque>
#include <utility>
#include <vector>

namespace zazivi::ui {

struct LoadedFont {
    std::string name;
    std::string path;
    cairo_font_face_t* face = nullptr;
    /** Ascender and descender (negative below the baseline) and line height, as fractions of the
     * drawing size: a font's size is the height from its lowest descender to its highest ascender. */
    float ascender = 0.8f;
    float descender = -0.2f;
    float lineHeight = 1.f;
    /** Em size per unit of drawing size. */
    float emPerSize = 1.f;
};

class FontRegistry {
  public:
    static FontRegistry& instance();

    /** Loads a TrueType file; returns its handle or -1. A file already loaded keeps its handle and
     * is found under the new name too. */
    int loadFile(const std::string& name, const std::string& path, int faceIndex = 0);
    /** Loads a font from memory (the bytes are copied); returns its handle or -1. */
    int loadMemory(const std::string& name, const unsigned char* data, int size);
    int find(const std::string& name) const;
    /** The font of a handle, or null for an invalid handle. */
    const LoadedFont* get(int handle) const;

  private:
    FontRegistry();
    int add(const std::string& name, const std::string& path, void* ftFace);

    mutable std::mutex mutex_;
    void* library_ = nullptr;
    std::deque<LoadedFont> fonts_;  // deque: handles out pointers that stay valid
    std::vector<std::vector<unsigned char>*> memory_;
    /** Further names of fonts loaded again from the same file. */
    std::vector<std::pair<std::string, int>> aliases_;
};

}  // namespace zazivi::ui
