#include "layout/LayoutItem.h"

namespace vlk::brevoqz_rack::layout {

namespace {
constexpr float lcdMenuRowMM = 19.f;

float vcoColumnX(int column) {
    return LayoutConstants::firstColumn_MM + LayoutConstants::columnWidth_MM * column;
}
}  // namespace

LayoutItem LayoutItem::createGrouplabel(const std::string& label, float xMM, float yMM, float span,
                                        float columnWidthMM) {
    LayoutItem r;
    r.type = GROUP_LABEL;
    r.label = label;
    r.xMM = xMM;
    r.yMM = yMM;
    r.span = span;
    r.columnWidthMM = columnWidthMM;
    return r;
}

LayoutItem LayoutItem::createLeftMenuItem(const std::string& label, int paramId) {
    LayoutItem r;
    r.type = LCD_MENU_ITEM;
    r.label = label;
    r.id = paramId;
    r.xMM = 0.f;
    r.yMM = lcdMenuRowMM;
    r.extras["SIDE"] = 1.f;
    return r;
}

LayoutItem LayoutItem::createRightMenuItem(const std::string& label, int paramId) {
    LayoutItem r = createLeftMenuItem(label, paramId);
    r.extras["SIDE"] = -1.f;
    return r;
}

LayoutItem LayoutItem::createPresetPlusOneArea() {
    LayoutItem r;
    r.type = LCD_BACKGROUND;
    r.yMM = lcdMenuRowMM;
    r.extras["CENTER_RULE"] = 1.f;
    return r;
}

LayoutItem LayoutItem::createPresetPlusTwoArea() {
    LayoutItem r = createPresetPlusOneArea();
    r.extras["SPLIT_LOWER"] = 1.f;
    return r;
}

LayoutItem LayoutItem::createVCOItem(Type type, int paramId, const std::string& label, int row, int column) {
    LayoutItem r;
    r.type = type;
    r.id = paramId;
    r.label = label;
    r.xMM = vcoColumnX(column);
    r.yMM = LayoutConstants::vcoRowCenters_MM[row == 0 ? 0 : 1];
    return r;
}

LayoutItem LayoutItem::createVCOLight(Type type, int paramId, int column, int row, bool flag) {
    (void)row;
    (void)flag;
    LayoutItem r;
    r.type = type;
    r.id = paramId;
    r.label = "";
    r.xMM = vcoColumnX(column);
    r.yMM = LayoutConstants::vcoRowCenters_MM[1];
    r.span = 1.f;
    return r;
}

}  // namespace vlk::brevoqz_rack::layout
