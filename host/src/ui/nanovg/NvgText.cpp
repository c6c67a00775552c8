// Text of the drawing API over Cairo glyphs from FreeType faces. Hinting is off so that text
// measures and renders the same on every target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FontRegistry.hpp"
#include "NvgContext.hpp"

using zazivi::ui::FontRegistry;
using zazivi::ui::LoadedFont;

namespace {

/** A run of text laid out on one baseline, in the local frame. */
struct TextRun {
    const LoadedFont* font = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    std::vector<cairo_glyph_t> glyphs;
    /** For every glyph, the byte offset in the string where its character starts. */
    std::vector<int> glyphBytes;
    float width = 0.f;  // advance including letter spacing
    float x = 0.f;      // start x after horizontal alignment
    float baseline = 0.f;
    float ascender = 0.f, descender = 0.f, lineHeight = 0.f;  // in pixels
    std::string text;                                         // as laid out

    ~TextRun() {
        if (scaled) cairo_scaled_font_destroy(scaled);
    }
};

float emSize(const zazivi::ui::NvgState& s, const LoadedFont& f) {
    return s.fontSize * f.emPerSize;
}

cairo_scaled_font_t* makeScaledFont(const LoadedFont& f, float em) {
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, em, em);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(f.face, &fm, &ctm, opts);
    cairo_font_options_destroy(opts);
    return sf;
}

/** The byte length of the well-formed UTF-8 character at p, or 0 when it is malformed. */
int validUtf8Length(const char* p, const char* end) {
    auto c = static_cast<unsigned char>(p[0]);
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || end - p < n) return 0;
    for (int k = 1; k < n; k++)
        if ((static_cast<unsigned char>(p[k]) >> 6) != 0x2) return 0;
    return n;
}

/** Lays out [str, end) at (x, y) with the state's font, size, spacing and alignment. Returns false
 * when no usable font is set. `align` overrides the state's alignment when not negative. */
bool layout(NVGcontext* ctx, float x, float y, const char* str, const char* end, TextRun& run,
            int align = -1) {
    const auto& s = ctx->state();
    run.font = FontRegistry::instance().get(s.fontId);
    if (!run.font || !str) return false;
    if (!end) end = str + std::strlen(str);
    float em = emSize(s, *run.font);
    run.scaled = makeScaledFont(*run.font, em);
    run.ascender = run.font->ascender * s.fontSize;
    run.descender = run.font->descender * s.fontSize;
    run.lineHeight = run.font->lineHeight * s.fontSize;
    if (align < 0) align = s.textAlign;

    // Cairo refuses malformed UTF-8 outright; such bytes print as '?' instead (same byte count, so
    // positions within the string still match).
    std::string text(str, end);
    for (size_t i = 0; i < text.size();) {
        int n = validUtf8Length(text.data() + i, text.data() + text.size());
        if (n == 0) {
            text[i] = '?';
            n = 1;
        }
        i += static_cast<size_t>(n);
    }
    str = text.data();
    end = str + text.size();
    run.text = text;

    cairo_glyph_t* glyphs = nullptr;
    int numGlyphs = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int numClusters = 0;
    cairo_text_cluster_flags_t flags{};
    int len = static_cast<int>(end - str);
    if (len > 0 &&
        cairo_scaled_font_text_to_glyphs(run.scaled, 0, 0, str, len, &glyphs, &numGlyphs, &clusters,
                                         &numClusters, &flags) == CAIRO_STATUS_SUCCESS) {
        run.glyphs.assign(glyphs, glyphs + numGlyphs);
        int byte = 0, g = 0;
        for (int c = 0; c < numClusters; c++) {
            for (int k = 0; k < clusters[c].num_glyphs; k++) run.glyphBytes.push_back(byte);
            byte += clusters[c].num_bytes;
            g += clusters[c].num_glyphs;
        }
        run.glyphBytes.resize(run.glyphs.size(), len);
        cairo_glyph_free(glyphs);
        cairo_text_cluster_free(clusters);
    }
    cairo_text_extents_t ext{};
    if (!run.glyphs.empty())
        cairo_scaled_font_glyph_extents(run.scaled, run.glyphs.data(), static_cast<int>(run.glyphs.size()),
                                        &ext);
    float advance = static_cast<float>(ext.x_advance);
    for (size_t i = 0; i < run.glyphs.size(); i++) run.glyphs[i].x += s.letterSpacing * static_cast<float>(i);
    run.width = advance + s.letterSpacing * static_cast<float>(run.glyphs.size());

    run.x = x;
    if (align & NVG_ALIGN_CENTER)
        run.x = x - run.width * 0.5f;
    else if (align & NVG_ALIGN_RIGHT)
        run.x = x - run.width;
    run.baseline = y;
    if (align & NVG_ALIGN_TOP)
        run.baseline = y + run.ascender;
    else if (align & NVG_ALIGN_MIDDLE)
        run.baseline = y + (run.ascender + run.descender) * 0.5f;
    else if (align & NVG_ALIGN_BOTTOM)
        run.baseline = y + run.descender;
    for (auto& g : run.glyphs) {
        g.x += run.x;
        g.y += run.baseline;
    }
    return true;
}

/** Logs the ink box of a run that shows: in device pixels, cut to the scissor. */
void logText(NVGcontext* ctx, const TextRun& run) {
    const auto& s = ctx->state();
    if (applyAlphaTint(s, s.fill.innerColor).a <= 0.f) return;
    cairo_text_extents_t ink{};
    cairo_scaled_font_glyph_extents(run.scaled, run.glyphs.data(), static_cast<int>(run.glyphs.size()), &ink);
    if (ink.width <= 0.0 || ink.height <= 0.0) return;
    const float left = run.glyphs[0].x + static_cast<float>(ink.x_bearing);
    const float top = run.glyphs[0].y + static_cast<float>(ink.y_bearing);
    const float corners[4][2] = {
        {left, top},
        {left + static_cast<float>(ink.width), top},
        {left, top + static_cast<float>(ink.height)},
        {left + static_cast<float>(ink.width), top + static_cast<float>(ink.height)}};
    zazivi::ui::DrawingLog::Text text;
    text.text = std::string(run.text);
    text.x0 = text.y0 = INFINITY;
    text.x1 = text.y1 = -INFINITY;
    for (const auto& c : corners) {
        float x, y;
        nvgTransformPoint(&x, &y, s.xform, c[0], c[1]);
        text.x0 = std::min(text.x0, x);
        text.y0 = std::min(text.y0, y);
        text.x1 = std::max(text.x1, x);
        text.y1 = std::max(text.y1, y);
    }
    if (s.scissorExtent[0] >= 0.f) {
        cairo_save(ctx->cr);
        cairo_identity_matrix(ctx->cr);
        ctx->applyScissor();
        double cx0, cy0, cx1, cy1;
        cairo_clip_extents(ctx->cr, &cx0, &cy0, &cx1, &cy1);
        cairo_restore(ctx->cr);
        text.x0 = std::max(text.x0, static_cast<float>(cx0));
        text.y0 = std::max(text.y0, static_cast<float>(cy0));
        text.x1 = std::min(text.x1, static_cast<float>(cx1));
        text.y1 = std::min(text.y1, static_cast<float>(cy1));
        if (text.x1 <= text.x0 || text.y1 <= text.y0) return;
    }
    ctx->drawingLog->texts.push_back(std::move(text));
}

void render(NVGcontext* ctx, TextRun& run) {
    if (run.glyphs.empty()) return;
    const auto& s = ctx->state();
    // Text under a transform without area shows nothing, and a font that failed to scale (a size of
    // zero) would leave Cairo in an error state.
    if (!zazivi::ui::isDrawableTransform(s.xform) ||
        cairo_scaled_font_status(run.scaled) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    ctx->applyScissor();
    cairo_set_operator(cr, s.compositeOp);
    cairo_matrix_t m = zazivi::ui::toCairoMatrix(s.xform);
    cairo_set_matrix(cr, &m);
    cairo_set_scaled_font(cr, run.scaled);
    // Cairo draws in the local frame here; the paint is in device space.
    float deviceToLocal[6];
    nvgTransformInverse(deviceToLocal, s.xform);
    ctx->setSource(s.fill, deviceToLocal);
    cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    cairo_restore(cr);
    if (ctx->drawingLog) logText(ctx, run);
}

/** Decodes one UTF-8 character; returns its byte length (at least 1). */
int utf8Length(const char* p, const char* end) {
    auto c = static_cast<unsigned char>(*p);
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return static_cast<int>(std::min<long>(n, end - p));
}

}  // namespace

extern "C" {

int nvgCreateFont(NVGcontext*, const char* name, const char* filename) {
    return FontRegistry::instance().loadFile(name ? name : "", filename ? filename : "");
}
int nvgCreateFontAtIndex(NVGcontext*, const char* name, const char* filename, const int fontIndex) {
    return FontRegistry::instance().loadFile(name ? name : "", filename ? filename : "", fontIndex);
}
int nvgCreateFontMem(NVGcontext*, const char* name, unsigned char* data, int ndata, int freeData) {
    int id = FontRegistry::instance().loadMemory(name ? name : "", data, ndata);
    if (freeData) free(data);
    return id;
}
int nvgFindFont(NVGcontext*, const char* name) {
    return name ? FontRegistry::instance().find(name) : -1;
}
// Every font here covers what panels print; fallbacks are accepted and not needed.
int nvgAddFallbackFontId(NVGcontext*, int baseFont, int fallbackFont) {
    return baseFont >= 0 && fallbackFont >= 0;
}
int nvgAddFallbackFont(NVGcontext* ctx, const char* baseFont, const char* fallbackFont) {
    return nvgAddFallbackFontId(ctx, nvgFindFont(ctx, baseFont), nvgFindFont(ctx, fallbackFont));
}
void nvgResetFallbackFontsId(NVGcontext*, int) {}
void nvgResetFallbackFonts(NVGcontext*, const char*) {}

void nvgFontSize(NVGcontext* ctx, float size) {
    ctx->state().fontSize = size;
}
void nvgFontBlur(NVGcontext*, float) {}
void nvgTextLetterSpacing(NVGcontext* ctx, float spacing) {
    ctx->state().letterSpacing = spacing;
}
void nvgTextLineHeight(NVGcontext* ctx, float lineHeight) {
    ctx->state().lineHeight = lineHeight;
}
void nvgTextAlign(NVGcontext* ctx, int align) {
    ctx->state().textAlign = align;
}
void nvgFontFaceId(NVGcontext* ctx, int font) {
    ctx->state().fontId = font;
}
void nvgFontFace(NVGcontext* ctx, const char* font) {
    ctx->state().fontId = nvgFindFont(ctx, font);
}

float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end) {
    TextRun run;
    if (!layout(ctx, x, y, string, end, run)) return x;
    render(ctx, run);
    return run.x + run.width;
}

float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds) {
    TextRun run;
    if (!layout(ctx, x, y, string, end, run)) {
        if (bounds) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.f;
        return 0.f;
    }
    if (bounds) {
        bounds[0] = run.x;
        bounds[1] = run.baseline - run.ascender;
        bounds[2] = run.x + run.width;
        bounds[3] = run.baseline - run.descender;
    }
    return run.width;
}

void nvgTextMetrics(NVGcontext* ctx, float* ascender, float* descender, float* lineh) {
    const auto& s = ctx->state();
    const LoadedFont* f = FontRegistry::instance().get(s.fontId);
    if (!f) return;
    if (ascender) *ascender = f->ascender * s.fontSize;
    if (descender) *descender = f->descender * s.fontSize;
    if (lineh) *lineh = f->lineHeight * s.fontSize;
}

int nvgTextGlyphPositions(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                          NVGglyphPosition* positions, int maxPositions) {
    TextRun run;
    if (!string || !layout(ctx, x, y, string, end, run)) return 0;
    if (!end) end = string + std::strlen(string);
    int n = 0;
    float pen = run.x;
    const auto& s = ctx->state();
    // One position per character: its start is the pen position before it.
    for (const char* p = string; p < end && n < maxPositions;) {
        int len = utf8Length(p, end);
        TextRun one;
        layout(ctx, 0, 0, p, p + len, one, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
        float adv = one.width;
        positions[n].str = p;
        positions[n].x = pen;
        positions[n].minx = pen;
        positions[n].maxx = pen + adv - s.letterSpacing;
        pen += adv;
        n++;
        p += len;
    }
    return n;
}

int nvgTextBreakLines(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth,
                      NVGtextRow* rows, int maxRows) {
    if (!string || maxRows <= 0) return 0;
    if (!end) end = string + std::strlen(string);
    auto measure = [&](const char* a, const char* b) {
        TextRun r;
        if (!layout(ctx, 0, 0, a, b, r, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE)) return 0.f;
        return r.width;
    };
    int n = 0;
    const char* p = string;
    while (p < end && n < maxRows) {
        // Grow the row word by word until it would pass the width or a newline ends it.
        const char* rowEnd = p;
        const char* next = p;
        const char* q = p;
        while (q < end) {
            const char* wordEnd = q;
            while (wordEnd < end && *wordEnd != ' ' && *wordEnd != '\n') wordEnd++;
            if (rowEnd != p && measure(p, wordEnd) > breakRowWidth) break;
            rowEnd = wordEnd;
            next = wordEnd;
            if (wordEnd >= end) break;
            if (*wordEnd == '\n') {
                next = wordEnd + 1;
                break;
            }
            q = wordEnd + 1;
            next = q;
        }
        if (rowEnd == p && next == p) next = p + utf8Length(p, end);
        float w = measure(p, rowEnd);
        rows[n].start = p;
        rows[n].end = rowEnd;
        rows[n].next = next;
        rows[n].width = w;
        rows[n].minx = 0.f;
        rows[n].maxx = w;
        n++;
        p = next;
    }
    return n;
}

void nvgTextBox(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end) {
    auto& s = ctx->state();
    int align = s.textAlign;
    int halign = align & (NVG_ALIGN_LEFT | NVG_ALIGN_CENTER | NVG_ALIGN_RIGHT);
    int valign = align & (NVG_ALIGN_TOP | NVG_ALIGN_MIDDLE | NVG_ALIGN_BOTTOM | NVG_ALIGN_BASELINE);
    float lineh = 0.f;
    nvgTextMetrics(ctx, nullptr, nullptr, &lineh);
    NVGtextRow rows[64];
    const char* p = string;
    s.textAlign = NVG_ALIGN_LEFT | valign;
    while (true) {
        int n = nvgTextBreakLines(ctx, p, end, breakRowWidth, rows, 64);
        if (n == 0) break;
        for (int i = 0; i < n; i++) {
            float rx = x;
            if (halign & NVG_ALIGN_CENTER)
                rx = x + breakRowWidth * 0.5f - rows[i].width * 0.5f;
            else if (halign & NVG_ALIGN_RIGHT)
                rx = x + breakRowWidth - rows[i].width;
            nvgText(ctx, rx, y, rows[i].start, rows[i].end);
            y += lineh * s.lineHeight;
        }
        p = rows[n - 1].next;
        if (n < 64) break;
    }
    s.textAlign = align;
}

void nvgTextBoxBounds(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string,
                      const char* end, float* bounds) {
    const auto& s = ctx->state();
    float asc = 0, desc = 0, lineh = 0;
    nvgTextMetrics(ctx, &asc, &desc, &lineh);
    NVGtextRow rows[64];
    int n = nvgTextBreakLines(ctx, string, end, breakRowWidth, rows, 64);
    float maxw = 0.f;
    for (int i = 0; i < n; i++) maxw = std::fmax(maxw, rows[i].width);
    if (bounds) {
        bounds[0] = x;
        bounds[1] = y - asc;
        bounds[2] = x + maxw;
        bounds[3] = y - asc + lineh * s.lineHeight * static_cast<float>(std::max(n, 1));
    }
}

}  // extern "C"
