// Draws the native loopers' faceplates, Rindle (38 HP) and Skiv (12 HP), with a caption under each
// control's place in the element table, as PNG files into the folder given (default: the current
// folder). The overdub-mode switch images come from make_looper_images.py.
//
// The host scales a faceplate to the panel, so it is drawn at 8 pixels per mm: sharp up to zoom 2.5
// of a 15-pixels-per-HP panel. Run it again after changing the drawing; its output is committed.
#include "loopers/LooperInfo.hpp"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

namespace {

constexpr double kPixelsPerMm = 8.0;
constexpr double kPanelHeightMm = 128.5;
constexpr double kCaptionSizeMm = 2.3;  // the captions' font size
constexpr double kCaptionGapMm = 0.9;   // between a control's lower edge and its caption's top

struct Rgb {
    double r, g, b;
};
constexpr Rgb kFrame{90 / 255.0, 70 / 255.0, 50 / 255.0};
constexpr Rgb kFace{48 / 255.0, 42 / 255.0, 38 / 255.0};
constexpr Rgb kStrip{34 / 255.0, 30 / 255.0, 27 / 255.0};
constexpr Rgb kText{235 / 255.0, 225 / 255.0, 205 / 255.0};
constexpr Rgb kHeadColours[4] = {{255 / 255.0, 59 / 255.0, 48 / 255.0},
                                 {255 / 255.0, 247 / 255.0, 10 / 255.0},
                                 {63 / 255.0, 140 / 255.0, 255 / 255.0},
                                 {255 / 255.0, 90 / 255.0, 240 / 255.0}};

void fill(cairo_t* cr, Rgb c, double x, double y, double w, double h) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The caption of a control: its name without the head's colour, in capitals, shortened where the
// full name would not fit between its neighbours.
std::string caption(std::string_view name) {
    for (std::string_view colour : {"Red ", "Yellow ", "Blue ", "Purple "})
        if (name.substr(0, colour.size()) == colour) name.remove_prefix(colour.size());
    std::string text(name);
    if (text == "Position") text = "Pos";
    if (text.size() > 3 && text.substr(text.size() - 3) == " CV") text = "CV";
    if (text == "Record Trigger" || text == "Clear Trigger") text = "Trig";
    if (text == "Overdub mode") text = "Overdub";
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Writes a caption centred under a control's place (in mm; the context draws in mm).
void drawCaption(cairo_t* cr, const DevaZazivi::Place& place, std::string_view name) {
    const std::string text = caption(name);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    const double top = place.y_mm + place.height_mm / 2.0 + kCaptionGapMm;
    cairo_move_to(cr, place.x_mm - (ext.x_bearing + ext.width / 2.0), top + kCaptionSizeMm * 0.75);
    cairo_set_source_rgb(cr, kText.r, kText.g, kText.b);
    cairo_show_text(cr, text.c_str());
}

template <class Info>
void drawCaptions(cairo_t* cr) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kCaptionSizeMm);
    for (const auto& element : Info::Elements) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (!std::is_same_v<E, DevaZazivi::MenuChoice> &&
                              !std::is_same_v<E, DevaZazivi::GraphicDisplay> &&
                              !std::is_same_v<E, DevaZazivi::Light>)
                    drawCaption(cr, e.place, e.name);
            },
            element);
    }
}

template <class Info>
bool faceplate(const std::string& path, int heads) {
    const double widthMm = Info::width_hp * 5.08;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(widthMm * kPixelsPerMm)),
                                   int(std::lround(kPanelHeightMm * kPixelsPerMm)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kPixelsPerMm, kPixelsPerMm);
    fill(cr, kFrame, 0, 0, widthMm, kPanelHeightMm);
    fill(cr, kFace, 0.8, 0.8, widthMm - 1.6, kPanelHeightMm - 1.6);
    // A bar in each head's colour over its controls.
    for (int k = 0; k < heads; ++k) {
        const double left = heads > 1 ? 10.293 + 47.760 * k - 6.0 : 3.0;
        const double right = heads > 1 ? left + 41.5 : widthMm - 3.0;
        fill(cr, kHeadColours[k], left, 38.0, right - left, 2.0);
    }
    // The strip of the global controls along the bottom.
    fill(cr, kStrip, 2.0, 108.5, widthMm - 4.0, 15.0);
    drawCaptions<Info>(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const bool ok = faceplate<DevaZazivi::RindleInfo>(folder + "/Rindle.png", 4) &&
                    faceplate<DevaZazivi::SkivInfo>(folder + "/Skiv.png", 1);
    if (!ok)
        std::fprintf(stderr, "make_looper_faceplates: cannot write the faceplates into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
