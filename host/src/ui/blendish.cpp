// The host's themed interface elements. One dark theme: grey rows, light text, a blue highlight
// for the active row and slider fill.
#include <blendish.h>

#include <cmath>
#include <cstring>
#include <string>

#include "window/FontAliases.hpp"

namespace {

BNDwidgetTheme widgetTheme(NVGcolor outline, NVGcolor item, NVGcolor inner, NVGcolor selected, NVGcolor text,
                           NVGcolor textSelected) {
    BNDwidgetTheme t;
    t.outlineColor = outline;
    t.itemColor = item;
    t.innerColor = inner;
    t.innerSelectedColor = selected;
    t.textColor = text;
    t.textSelectedColor = textSelected;
    t.shadeTop = 0;
    t.shadeDown = 0;
    return t;
}

BNDtheme makeDefaultTheme() {
    BNDtheme t;
    std::memset(&t, 0, sizeof(t));
    NVGcolor outline = nvgRGB(24, 24, 24);
    NVGcolor blue = nvgRGB(62, 124, 196);
    NVGcolor text = nvgRGB(232, 232, 232);
    NVGcolor white = nvgRGB(255, 255, 255);
    t.backgroundColor = nvgRGB(48, 48, 48);
    t.regularTheme = widgetTheme(outline, white, nvgRGB(80, 80, 80), blue, text, white);
    t.toolTheme = t.regularTheme;
    t.radioTheme = t.regularTheme;
    t.textFieldTheme = widgetTheme(outline, blue, nvgRGB(32, 32, 32), nvgRGB(24, 24, 24), text, white);
    t.optionTheme = t.regularTheme;
    t.choiceTheme = t.regularTheme;
    t.numberFieldTheme = t.regularTheme;
    t.sliderTheme = widgetTheme(outline, blue, nvgRGB(64, 64, 64), nvgRGB(80, 80, 80), text, white);
    t.scrollBarTheme =
        widgetTheme(outline, nvgRGB(120, 120, 120), nvgRGB(40, 40, 40), nvgRGB(60, 60, 60), text, white);
    t.tooltipTheme = widgetTheme(outline, white, nvgRGB(20, 20, 20), nvgRGB(20, 20, 20), text, white);
    t.menuTheme = widgetTheme(outline, nvgRGB(150, 150, 150), nvgRGB(40, 40, 40), nvgRGB(40, 40, 40),
                              nvgRGB(150, 150, 150), white);
    t.menuItemTheme = widgetTheme(outline, white, nvgRGB(40, 40, 40), blue, text, white);
    return t;
}

BNDtheme theme = makeDefaultTheme();
int font = -1;

int currentFont(NVGcontext* ctx) {
    if (font < 0) {
        std::string path = zazivi::ui::interfaceFontPath();
        if (!path.empty()) font = nvgCreateFont(ctx, "sans", path.c_str());
    }
    return font;
}

NVGcolor stateInner(const BNDwidgetTheme& t, BNDwidgetState state) {
    switch (state) {
        case BND_HOVER:
            return nvgLerpRGBA(t.innerColor, nvgRGB(255, 255, 255), 0.1f);
        case BND_ACTIVE:
            return t.innerSelectedColor;
        default:
            return t.innerColor;
    }
}

NVGcolor stateText(const BNDwidgetTheme& t, BNDwidgetState state) {
    return state == BND_ACTIVE ? t.textSelectedColor : t.textColor;
}

void box(NVGcontext* ctx, float x, float y, float w, float h, int flags, float r, NVGcolor fill,
         NVGcolor outline) {
    auto corner = [&](int bit) { return (flags & bit) ? 0.f : r; };
    nvgBeginPath(ctx);
    nvgRoundedRectVarying(ctx, x, y, w, h, corner(BND_CORNER_TOP_LEFT), corner(BND_CORNER_TOP_RIGHT),
                          corner(BND_CORNER_DOWN_RIGHT), corner(BND_CORNER_DOWN_LEFT));
    nvgFillColor(ctx, fill);
    nvgFill(ctx);
    if (outline.a > 0.f) {
        nvgStrokeColor(ctx, outline);
        nvgStrokeWidth(ctx, 1.f);
        nvgStroke(ctx);
    }
}

}  // namespace

extern "C" {

void bndSetTheme(BNDtheme t) {
    theme = t;
}
const BNDtheme* bndGetTheme(void) {
    return &theme;
}
void bndSetIconImage(int) {}
void bndSetFont(int f) {
    font = f;
}

void bndIconLabelValue(NVGcontext* ctx, float x, float y, float w, float h, int, NVGcolor color, int align,
                       float fontsize, const char* label, const char* value) {
    if (!label && !value) return;
    int f = currentFont(ctx);
    if (f < 0) return;
    nvgSave(ctx);
    nvgFontFaceId(ctx, f);
    nvgFontSize(ctx, fontsize);
    nvgFillColor(ctx, color);
    nvgTextLetterSpacing(ctx, 0.f);
    std::string text = label ? label : "";
    if (value) {
        if (!text.empty()) text += ": ";
        text += value;
    }
    float cy = y + h * 0.5f;
    if (align == BND_CENTER) {
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(ctx, x + w * 0.5f, cy, text.c_str(), nullptr);
    } else {
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        // Several lines (a tooltip's description) go on in rows below the first, as the label's
        // height was measured. Single lines stay single, whatever their box.
        if (text.find('\n') != std::string::npos)
            nvgTextBox(ctx, x + BND_PAD_LEFT, cy, w - BND_PAD_LEFT - BND_PAD_RIGHT, text.c_str(), nullptr);
        else
            nvgText(ctx, x + BND_PAD_LEFT, cy, text.c_str(), nullptr);
    }
    nvgRestore(ctx);
}

void bndLabel(NVGcontext* ctx, float x, float y, float w, float h, int iconid, const char* label) {
    bndIconLabelValue(ctx, x, y, w, h, iconid, theme.regularTheme.textColor, BND_LEFT, BND_LABEL_FONT_SIZE,
                      label, nullptr);
}

void bndToolButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                   int iconid, const char* label) {
    box(ctx, x, y, w, h, flags, 4.f, stateInner(theme.toolTheme, state), theme.toolTheme.outlineColor);
    bndIconLabelValue(ctx, x, y, w, h, iconid, stateText(theme.toolTheme, state), BND_CENTER,
                      BND_LABEL_FONT_SIZE, label, nullptr);
}

void bndRadioButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                    int iconid, const char* label) {
    box(ctx, x, y, w, h, flags, 4.f, stateInner(theme.radioTheme, state), theme.radioTheme.outlineColor);
    bndIconLabelValue(ctx, x, y, w, h, iconid, stateText(theme.radioTheme, state), BND_CENTER,
                      BND_LABEL_FONT_SIZE, label, nullptr);
}

void bndTextField(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                  int iconid, const char* text, int cbegin, int cend) {
    const BNDwidgetTheme& t = theme.textFieldTheme;
    box(ctx, x, y, w, h, flags, 4.f, stateInner(t, state), t.outlineColor);
    int f = currentFont(ctx);
    if (f >= 0 && text && state == BND_ACTIVE && cbegin >= 0) {
        // Selection or caret before the text.
        nvgSave(ctx);
        nvgFontFaceId(ctx, f);
        nvgFontSize(ctx, BND_LABEL_FONT_SIZE);
        int len = static_cast<int>(std::strlen(text));
        int b = cbegin < len ? cbegin : len, e = cend < len ? cend : len;
        if (e < b) std::swap(b, e);
        float bx = x + BND_PAD_LEFT + nvgTextBounds(ctx, 0, 0, text, text + b, nullptr);
        float ex = x + BND_PAD_LEFT + nvgTextBounds(ctx, 0, 0, text, text + e, nullptr);
        nvgBeginPath(ctx);
        if (b == e) {
            nvgRect(ctx, bx - 0.5f, y + 3, 1.f, h - 6);
            nvgFillColor(ctx, t.itemColor);
        } else {
            nvgRect(ctx, bx, y + 3, ex - bx, h - 6);
            nvgFillColor(ctx, nvgTransRGBAf(t.itemColor, 0.6f));
        }
        nvgFill(ctx);
        nvgRestore(ctx);
    }
    bndIconLabelValue(ctx, x, y, w, h, iconid, stateText(t, state), BND_LEFT, BND_LABEL_FONT_SIZE, text,
                      nullptr);
}

int bndTextFieldTextPosition(NVGcontext* ctx, float x, float, float, float, int, const char* text, int px,
                             int) {
    int f = currentFont(ctx);
    if (f < 0 || !text) return 0;
    nvgSave(ctx);
    nvgFontFaceId(ctx, f);
    nvgFontSize(ctx, BND_LABEL_FONT_SIZE);
    int len = static_cast<int>(std::strlen(text));
    int best = len;
    float target = static_cast<float>(px) - x - BND_PAD_LEFT;
    for (int i = 0; i <= len; i++) {
        float adv = nvgTextBounds(ctx, 0, 0, text, text + i, nullptr);
        if (adv >= target) {
            float prev = i > 0 ? nvgTextBounds(ctx, 0, 0, text, text + i - 1, nullptr) : 0.f;
            best = (i > 0 && target - prev < adv - target) ? i - 1 : i;
            break;
        }
    }
    nvgRestore(ctx);
    return best;
}

void bndOptionButton(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state,
                     const char* label) {
    const BNDwidgetTheme& t = theme.optionTheme;
    float s = h - 8.f;
    box(ctx, x + 2, y + 4, s, s, BND_CORNER_NONE, 3.f, stateInner(t, state), t.outlineColor);
    if (state == BND_ACTIVE) {
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, x + 5, y + h * 0.5f);
        nvgLineTo(ctx, x + 2 + s * 0.45f, y + h - 7);
        nvgLineTo(ctx, x + s, y + 7);
        nvgStrokeColor(ctx, t.itemColor);
        nvgStrokeWidth(ctx, 2.f);
        nvgStroke(ctx);
    }
    bndIconLabelValue(ctx, x + s, y, w - s, h, -1, t.textColor, BND_LEFT, BND_LABEL_FONT_SIZE, label,
                      nullptr);
}

void bndChoiceButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                     int iconid, const char* label) {
    box(ctx, x, y, w, h, flags, 4.f, stateInner(theme.choiceTheme, state), theme.choiceTheme.outlineColor);
    bndIconLabelValue(ctx, x, y, w, h, iconid, stateText(theme.choiceTheme, state), BND_LEFT,
                      BND_LABEL_FONT_SIZE, label, nullptr);
}

void bndNumberField(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                    const char* label, const char* value) {
    box(ctx, x, y, w, h, flags, 10.f, stateInner(theme.numberFieldTheme, state),
        theme.numberFieldTheme.outlineColor);
    bndIconLabelValue(ctx, x, y, w, h, -1, stateText(theme.numberFieldTheme, state), BND_CENTER,
                      BND_LABEL_FONT_SIZE, label, value);
}

void bndSlider(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
               float progress, const char* label, const char* value) {
    const BNDwidgetTheme& t = theme.sliderTheme;
    box(ctx, x, y, w, h, flags, 10.f, stateInner(t, state), t.outlineColor);
    float p = std::fmin(std::fmax(progress, 0.f), 1.f);
    if (p > 0.f) {
        nvgSave(ctx);
        nvgScissor(ctx, x, y, w * p, h);
        box(ctx, x, y, w, h, flags, 10.f, t.itemColor, nvgRGBA(0, 0, 0, 0));
        nvgRestore(ctx);
    }
    bndIconLabelValue(ctx, x, y, w, h, -1, stateText(t, state), BND_CENTER, BND_LABEL_FONT_SIZE, label,
                      value);
}

void bndScrollBar(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state, float offset,
                  float size) {
    const BNDwidgetTheme& t = theme.scrollBarTheme;
    box(ctx, x, y, w, h, BND_CORNER_NONE, w * 0.5f, t.innerColor, t.outlineColor);
    float s = std::fmin(std::fmax(size, 0.f), 1.f);
    float o = std::fmin(std::fmax(offset, 0.f), 1.f);
    bool vertical = h > w;
    float len = (vertical ? h : w) * s;
    float pos = ((vertical ? h : w) - len) * o;
    NVGcolor item =
        state == BND_DEFAULT ? t.itemColor : nvgLerpRGBA(t.itemColor, nvgRGB(255, 255, 255), 0.2f);
    if (vertical)
        box(ctx, x, y + pos, w, len, BND_CORNER_NONE, w * 0.5f, item, nvgRGBA(0, 0, 0, 0));
    else
        box(ctx, x + pos, y, len, h, BND_CORNER_NONE, h * 0.5f, item, nvgRGBA(0, 0, 0, 0));
}

void bndMenuBackground(NVGcontext* ctx, float x, float y, float w, float h, int flags) {
    box(ctx, x, y, w, h, flags, 3.f, theme.menuTheme.innerColor, theme.menuTheme.outlineColor);
}

void bndMenuLabel(NVGcontext* ctx, float x, float y, float w, float h, int iconid, const char* label) {
    bndIconLabelValue(ctx, x, y, w, h, iconid, theme.menuTheme.textColor, BND_LEFT, BND_LABEL_FONT_SIZE,
                      label, nullptr);
}

void bndMenuItem(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state, int iconid,
                 const char* label) {
    const BNDwidgetTheme& t = theme.menuItemTheme;
    if (state != BND_DEFAULT) {
        NVGcolor fill = state == BND_ACTIVE ? t.innerSelectedColor
                                            : nvgLerpRGBA(t.innerColor, nvgRGB(255, 255, 255), 0.12f);
        box(ctx, x, y, w, h, BND_CORNER_ALL, 0.f, fill, nvgRGBA(0, 0, 0, 0));
    }
    bndIconLabelValue(ctx, x, y, w, h, iconid, stateText(t, state), BND_LEFT, BND_LABEL_FONT_SIZE, label,
                      nullptr);
}

void bndTooltipBackground(NVGcontext* ctx, float x, float y, float w, float h) {
    box(ctx, x, y, w, h, BND_CORNER_NONE, 3.f, theme.tooltipTheme.innerColor,
        theme.tooltipTheme.outlineColor);
}

float bndLabelWidth(NVGcontext* ctx, int, const char* label) {
    float w = BND_PAD_LEFT + BND_PAD_RIGHT;
    int f = currentFont(ctx);
    if (label && f >= 0) {
        nvgSave(ctx);
        nvgFontFaceId(ctx, f);
        nvgFontSize(ctx, BND_LABEL_FONT_SIZE);
        nvgTextLetterSpacing(ctx, 0.f);
        w += nvgTextBounds(ctx, 0, 0, label, nullptr, nullptr);
        nvgRestore(ctx);
    }
    return w;
}

float bndLabelHeight(NVGcontext* ctx, int, const char* label, float width) {
    float h = BND_WIDGET_HEIGHT;
    int f = currentFont(ctx);
    if (label && f >= 0) {
        nvgSave(ctx);
        nvgFontFaceId(ctx, f);
        nvgFontSize(ctx, BND_LABEL_FONT_SIZE);
        float bounds[4];
        nvgTextBoxBounds(ctx, 0, 0, width - BND_PAD_LEFT - BND_PAD_RIGHT, label, nullptr, bounds);
        h = std::fmax(h, bounds[3] - bounds[1] + 8.f);
        nvgRestore(ctx);
    }
    return h;
}

void bndBevel(NVGcontext* ctx, float x, float y, float w, float h) {
    nvgBeginPath(ctx);
    nvgRect(ctx, x + 0.5f, y + 0.5f, w - 1, h - 1);
    nvgStrokeColor(ctx, nvgRGBA(0, 0, 0, 80));
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);
}

void bndBackground(NVGcontext* ctx, float x, float y, float w, float h) {
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, theme.backgroundColor);
    nvgFill(ctx);
}

}  // extern "C"
