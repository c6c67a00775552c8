#pragma once
// Themed interface elements (menus, labels, buttons, text fields, sliders) drawn with the nanovg
// API. Menus, tooltips and the parameter context menus of the host are drawn with these, and panels
// may draw menu rows of their own with them.
#include <nanovg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BNDwidgetTheme {
    NVGcolor outlineColor;
    NVGcolor itemColor;
    NVGcolor innerColor;
    NVGcolor innerSelectedColor;
    NVGcolor textColor;
    NVGcolor textSelectedColor;
    int shadeTop;
    int shadeDown;
} BNDwidgetTheme;

typedef struct BNDnodeTheme {
    NVGcolor nodeSelectedColor;
    NVGcolor wiresColor;
    NVGcolor textSelectedColor;
    NVGcolor activeNodeColor;
    NVGcolor wireSelectColor;
    NVGcolor nodeBackdropColor;
    int noodleCurving;
} BNDnodeTheme;

typedef struct BNDtheme {
    NVGcolor backgroundColor;
    BNDwidgetTheme regularTheme;
    BNDwidgetTheme toolTheme;
    BNDwidgetTheme radioTheme;
    BNDwidgetTheme textFieldTheme;
    BNDwidgetTheme optionTheme;
    BNDwidgetTheme choiceTheme;
    BNDwidgetTheme numberFieldTheme;
    BNDwidgetTheme sliderTheme;
    BNDwidgetTheme scrollBarTheme;
    BNDwidgetTheme tooltipTheme;
    BNDwidgetTheme menuTheme;
    BNDwidgetTheme menuItemTheme;
    BNDnodeTheme nodeTheme;
} BNDtheme;

typedef enum BNDtextAlignment {
    BND_LEFT = 0,
    BND_CENTER,
} BNDtextAlignment;

typedef enum BNDwidgetState {
    BND_DEFAULT = 0,
    BND_HOVER,
    BND_ACTIVE,
} BNDwidgetState;

typedef enum BNDcornerFlags {
    BND_CORNER_NONE = 0,
    BND_CORNER_TOP_LEFT = 1,
    BND_CORNER_TOP_RIGHT = 2,
    BND_CORNER_DOWN_RIGHT = 4,
    BND_CORNER_DOWN_LEFT = 8,
    BND_CORNER_ALL = 0xF,
    BND_CORNER_TOP = 3,
    BND_CORNER_DOWN = 0xC,
    BND_CORNER_LEFT = 9,
    BND_CORNER_RIGHT = 6,
} BNDcornerFlags;

enum {
    BND_WIDGET_HEIGHT = 21,
    BND_TOOL_WIDTH = 20,
    BND_NODE_PORT_RADIUS = 5,
    BND_NODE_MARGIN_TOP = 25,
    BND_NODE_MARGIN_DOWN = 5,
    BND_NODE_MARGIN_SIDE = 10,
    BND_NODE_TITLE_HEIGHT = 20,
    BND_NODE_ARROW_AREA_WIDTH = 20,
    BND_SPLITTER_AREA_SIZE = 12,
    BND_SCROLLBAR_WIDTH = 13,
    BND_SCROLLBAR_HEIGHT = 14,
    BND_VSPACING = 1,
    BND_VSPACING_GROUP = 8,
    BND_HSPACING = 8,
};

#define BND_LABEL_FONT_SIZE 13
#define BND_PAD_LEFT 8
#define BND_PAD_RIGHT 8

void bndSetTheme(BNDtheme theme);
const BNDtheme* bndGetTheme(void);
void bndSetIconImage(int image);
/** The font every element writes with; by default the host's interface font. */
void bndSetFont(int font);

void bndLabel(NVGcontext* ctx, float x, float y, float w, float h, int iconid, const char* label);
void bndToolButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                   int iconid, const char* label);
void bndRadioButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                    int iconid, const char* label);
/** A text field; `cbegin`..`cend` is the selection (a caret when equal), -1 for none. */
void bndTextField(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                  int iconid, const char* text, int cbegin, int cend);
/** The character index of a text field's text under (px, py). */
int bndTextFieldTextPosition(NVGcontext* ctx, float x, float y, float w, float h, int iconid,
                             const char* text, int px, int py);
void bndOptionButton(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state,
                     const char* label);
void bndChoiceButton(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                     int iconid, const char* label);
void bndNumberField(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
                    const char* label, const char* value);
/** A slider filled to `progress` (0..1), with a label on the left and a value on the right. */
void bndSlider(NVGcontext* ctx, float x, float y, float w, float h, int flags, BNDwidgetState state,
               float progress, const char* label, const char* value);
void bndScrollBar(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state, float offset,
                  float size);
void bndMenuBackground(NVGcontext* ctx, float x, float y, float w, float h, int flags);
/** A menu row that cannot be chosen (headings, disabled items). */
void bndMenuLabel(NVGcontext* ctx, float x, float y, float w, float h, int iconid, const char* label);
/** A menu row; BND_ACTIVE draws it highlighted, BND_HOVER lighter. */
void bndMenuItem(NVGcontext* ctx, float x, float y, float w, float h, BNDwidgetState state, int iconid,
                 const char* label);
void bndTooltipBackground(NVGcontext* ctx, float x, float y, float w, float h);
float bndLabelWidth(NVGcontext* ctx, int iconid, const char* label);
float bndLabelHeight(NVGcontext* ctx, int iconid, const char* label, float width);
void bndBevel(NVGcontext* ctx, float x, float y, float w, float h);
void bndBackground(NVGcontext* ctx, float x, float y, float w, float h);
/** Text (and an optional value after it) in a row, aligned BND_LEFT or BND_CENTER. */
void bndIconLabelValue(NVGcontext* ctx, float x, float y, float w, float h, int iconid, NVGcolor color,
                       int align, float fontsize, const char* label, const char* value);

#ifdef __cplusplus
}
#endif
