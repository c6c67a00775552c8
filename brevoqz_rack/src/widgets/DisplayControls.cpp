#include "widgets/DisplayControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "BrevoQZ.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"

namespace vlk::brevoqz_rack::widgets {

using style::QZStyle;

namespace {
constexpr float textSize = 9.6f;

void text(NVGcontext* vg, style::StyleParticipant* p, QZStyle::Colors role, int align, float x, float y,
          const std::string& s) {
    nvgFontFaceId(vg, p->style()->fontIdBold(vg));
    nvgFontSize(vg, textSize);
    nvgFillColor(vg, p->style()->getColor(role));
    nvgTextAlign(vg, align);
    nvgText(vg, x, y, s.c_str(), nullptr);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

template <class W>
void placeAndBind(W* w, rack::math::Vec pos, rack::math::Vec size, rack::engine::Module* module,
                  int paramId) {
    w->box = displayControlBox(pos, size);
    w->module = module;
    w->paramId = paramId;
    w->initParamQuantity();
}

template <class W>
void addDrawing(W* w) {
    w->bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), w->box.size,
                                            [w](NVGcontext* vg) { w->drawWidget(vg); });
    w->addChild(w->bdw);
}
}  // namespace

rack::math::Rect displayControlBox(rack::math::Vec pos, rack::math::Vec size) {
    return rack::math::Rect(pos.x, pos.y + 4.133858f, size.x, size.y - 4.7244096f);
}

// ---- knob-like controls

PlotAreaKnob::PlotAreaKnob() {
    setSvg(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/devazazivi/lcd-param.svg")));
}

void PlotAreaKnob::initParamQuantity() {
    SvgKnob::initParamQuantity();
    auto* q = dynamic_cast<modules::BrevoParameterParamQuantity*>(getParamQuantity());
    auto* m = dynamic_cast<modules::QZModule*>(module);
    Parameter* p = q && m ? m->brevoDisplayParameterForParamId(paramId) : nullptr;
    if (!p || p->valtype != valtype_int) return;
    const int n = p->max_value.i - p->min_value.i;
    if (n == 1 && q->minValue == 0.f && q->maxValue == 1.f) {
        // Two values: a switch with the engine's names of them.
        q->snapEnabled = true;
        q->labels.clear();
        q->labels.push_back(q->getDisplayValueStringForValue(0.005f));
        q->labels.push_back(q->getDisplayValueStringForValue(0.995f));
    } else {
        q->displayMultiplier = std::round((q->maxValue - q->minValue) * static_cast<float>(n));
    }
}

PlotAreaMenuItem* PlotAreaMenuItem::create(rack::math::Vec pos, rack::math::Vec size,
                                           rack::engine::Module* module, int paramId) {
    auto* item = rack::createWidget<PlotAreaMenuItem>(pos);
    placeAndBind(item, pos, size, module, paramId);
    addDrawing(item);
    item->transformDisplay = [](const std::string& s) { return s; };
    return item;
}

void PlotAreaMenuItem::step() {
    if (module) {
        if (rack::engine::ParamQuantity* q = getParamQuantity()) {
            std::string now = q->getDisplayValueString();
            if (now != lastDisplay) {
                lastDisplay = std::move(now);
                bdw->dirty = true;
            }
        }
        if (isTransparentFn) {
            const bool t = isTransparentFn(module);
            if (t != isTransparent) {
                isTransparent = t;
                bdw->dirty = true;
            }
        }
    }
    ParamWidget::step();
}

void PlotAreaMenuItem::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* q = getParamQuantity();
    if (!q) return;
    std::string t = q->getDisplayValueString();
    if (upcaseDisplay) t = upper(t);
    if (transformDisplay) t = transformDisplay(t);
    const float w = box.size.x, h = box.size.y;
    const QZStyle::Colors role = isTransparent ? QZStyle::DISPLAY_GRID : QZStyle::DISPLAY_TEXT;
    if (centerDisplay) {
        text(vg, this, role, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, w / 2, h / 2, t);
        return;
    }
    text(vg, this, role, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE, w - h - 1.476378f, h / 2, t);
    nvgBeginPath(vg);
    nvgMoveTo(vg, w - h + 1.476378f, 2.066929f);
    nvgLineTo(vg, w - 1.476378f, 2.066929f);
    nvgLineTo(vg, w - h / 2, h - 2.066929f);
    nvgClosePath(vg);
    nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_TEXT));
    nvgFill(vg);
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_TEXT));
    nvgStroke(vg);
}

void PlotAreaMenuItem::onAction(const ActionEvent& e) {
    if (isTransparent) return;
    onShowMenu();
    e.consume(this);
}

void PlotAreaMenuItem::onHover(const HoverEvent& e) {
    if (!isTransparent) SvgKnob::onHover(e);
}

void PlotAreaMenuItem::onChange(const ChangeEvent&) {
    if (bdw) bdw->dirty = true;
}

void PlotAreaMenuItem::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

// ---- labelled values

LabeledPlotAreaControl* LabeledPlotAreaControl::create(rack::math::Vec pos, rack::math::Vec size,
                                                       const std::string& label, rack::engine::Module* module,
                                                       int paramId) {
    auto* c = new LabeledPlotAreaControl;
    placeAndBind(c, pos, size, module, paramId);
    c->label = label;
    addDrawing(c);
    c->formatValue = [](float, const std::string& s) { return s.substr(0, s.find(' ')); };
    return c;
}

void LabeledPlotAreaControl::step() {
    const double now = rack::system::getTime();
    if (menuPending && !inDoubleClick && now - clickTime > 0.15) {
        showQuantityMenu();
        menuPending = false;
    }
    if (inDoubleClick) {
        if (now - doubleClickTime > 0.3) inDoubleClick = false;
        menuPending = false;
    }
    ParamWidget::step();
}

void LabeledPlotAreaControl::showQuantityMenu() {
    rack::engine::ParamQuantity* q = getParamQuantity();
    if (!quantityMenuEnabled || !q) return;
    const float v = q->getValue();
    if (q->snapEnabled) {
        rack::ui::Menu* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel(q->getLabel()));
        const int current = static_cast<int>(std::round(v));
        for (int i = static_cast<int>(q->getMaxValue()); i >= static_cast<int>(q->getMinValue()); --i)
            menu->addChild(rack::createMenuItem(std::to_string(i), CHECKMARK(i == current),
                                                [q, i] { q->setValue(static_cast<float>(i)); }));
        return;
    }
    if (minStep == maxStep || minStep > menuMaxStep) return;
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel(q->getLabel()));
    // The steps map onto 0..1 with a margin of 0.005 at either end.
    const int span = maxStep - minStep;
    const int current =
        minStep + static_cast<int>((v - 0.005f) * (1.f / 0.99f) * static_cast<float>(span) + 0.5f);
    for (int i = menuMaxStep; i >= minStep; --i) {
        const float value = 0.005f + 0.99f * static_cast<float>(i - minStep) / static_cast<float>(span);
        menu->addChild(rack::createMenuItem(std::to_string(i), CHECKMARK(i == current),
                                            [q, value] { q->setValue(value); }));
    }
}

void LabeledPlotAreaControl::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* q = getParamQuantity();
    if (!q) return;
    const std::string t = formatValue(q->getValue(), q->getDisplayValueString());
    const float w = box.size.x, h = box.size.y;
    text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE, 0, h / 2, label);
    nvgBeginPath(vg);
    nvgRect(vg, w - 13, 0, 13, h);
    nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_HIGHLIGHT));
    nvgFill(vg);
    text(vg, this, QZStyle::DISPLAY_HIGHLIGHT_TEXT, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, w - 6.5f, h / 2, t);
}

void LabeledPlotAreaControl::onAction(const ActionEvent&) {
    menuPending = true;
    clickTime = rack::system::getTime();
}

void LabeledPlotAreaControl::onDoubleClick(const DoubleClickEvent& e) {
    inDoubleClick = true;
    doubleClickTime = rack::system::getTime();
    SvgKnob::onDoubleClick(e);
}

void LabeledPlotAreaControl::onChange(const ChangeEvent&) {
    if (bdw) bdw->dirty = true;
}

void LabeledPlotAreaControl::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

// ---- switches and labels

PlotAreaSwitch* PlotAreaSwitch::create(rack::math::Vec pos, rack::math::Vec size, const std::string& label,
                                       rack::engine::Module* module, int paramId) {
    auto* s = new PlotAreaSwitch;
    placeAndBind(s, pos, size, module, paramId);
    s->label = label;
    addDrawing(s);
    return s;
}

void PlotAreaSwitch::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* q = getParamQuantity();
    const float w = box.size.x, h = box.size.y;
    QZStyle::Colors textRole = QZStyle::DISPLAY_HIGHLIGHT;
    if (q && q->getValue() > 0.5f) {
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, w, h);
        nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_HIGHLIGHT));
        nvgFill(vg);
        textRole = QZStyle::DISPLAY_HIGHLIGHT_TEXT;
    } else {
        nvgBeginPath(vg);
        nvgRect(vg, 0.5f, 0.5f, w - 1, h - 1);
        nvgStrokeWidth(vg, 1.f);
        nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_HIGHLIGHT));
        nvgStroke(vg);
    }
    text(vg, this, textRole, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, w / 2, h / 2, label);
}

void PlotAreaSwitch::onChange(const ChangeEvent& e) {
    if (bdw) bdw->dirty = true;
    Switch::onChange(e);
}

void PlotAreaSwitch::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

PlotAreaToggleClick* PlotAreaToggleClick::create(rack::math::Vec pos, rack::math::Vec size,
                                                 rack::engine::Module* module, int paramId) {
    auto* t = new PlotAreaToggleClick;
    placeAndBind(t, pos, size, module, paramId);
    addDrawing(t);
    return t;
}

void PlotAreaToggleClick::drawWidget(NVGcontext* vg) {
    rack::engine::ParamQuantity* q = getParamQuantity();
    if (!q) return;
    const std::string t = getDisplay(q);
    const float w = box.size.x, h = box.size.y;
    if (align == 0)
        text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE, 0, h / 2, t);
    else if (align == 2)
        text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, w / 2, h / 2, t);
    else
        text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE, w, h / 2, t);
}

void PlotAreaToggleClick::onChange(const ChangeEvent& e) {
    if (bdw) bdw->dirty = true;
    Switch::onChange(e);
}

void PlotAreaToggleClick::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

PlotAreaLabel* PlotAreaLabel::create(rack::math::Vec pos, rack::math::Vec size) {
    auto* l = new PlotAreaLabel;
    l->box = displayControlBox(pos, size);
    addDrawing(l);
    return l;
}

void PlotAreaLabel::drawWidget(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    const std::string t = upcase ? upper(label) : label;
    if (centered)
        text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, w / 2, h / 2, t);
    else
        text(vg, this, QZStyle::DISPLAY_TEXT, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE, 1.476378f, h / 2, t);
}

void PlotAreaLabel::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

// ---- the area

void LCDBackground::setup(rack::math::Vec pos, rack::math::Vec size) {
    box = rack::math::Rect(pos, size);
    bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size,
                                         [this](NVGcontext* vg) { drawBackground(vg); });
    addChild(bdw);
}

LCDBackground* LCDBackground::createWithHeight(float bottomMM, float widthHP, float top) {
    auto* b = new LCDBackground;
    constexpr float margin = 12.08506f;
    b->setup(rack::math::Vec(margin, top),
             rack::math::Vec(widthHP * 15.f - 2 * margin, bottomMM * 2.952756f - top));
    return b;
}

void LCDBackground::drawBackground(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    constexpr float radius = 1.32812f;
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 0.5f, 0.5f, w - 1, h - 1, radius);
    nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_FILL));
    nvgFill(vg);
    nvgStrokeWidth(vg, 1.f);
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_OUTER_EDGE));
    nvgStroke(vg);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 0.5f, 0.5f, w - 1, h - 2, radius);
    nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_FILL));
    nvgFill(vg);
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_INNER_EDGE));
    nvgStroke(vg);
    auto line = [&](float x0, float y0, float x1, float y1) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, x0, y0);
        nvgLineTo(vg, x1, y1);
        nvgStrokeWidth(vg, 1.f);
        nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
        nvgStroke(vg);
    };
    if (centerRule) line(5.8298807f, h / 2, w - 5.8298807f, h / 2);
    if (splitLower) line(w / 2, h / 2 + 2.2000704f, w / 2, h - 2.2000704f);
    if (!noModuleText.empty()) {
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, static_cast<float>(noModuleSize));
        nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(vg, w / 2, h / 2, noModuleText.c_str(), nullptr);
    }
}

void LCDDisplay::step() {
    for (rack::widget::Widget* w : displayedWidgets) w->step();
}

void LCDDisplay::drawEntries(const DrawArgs& args, int layer) {
    for (rack::widget::Widget* w : displayedWidgets) {
        if (!w->visible) continue;
        nvgSave(args.vg);
        const rack::math::Vec offset = w->box.pos.minus(box.pos);
        nvgTranslate(args.vg, offset.x, offset.y);
        DrawArgs child = args;
        child.clipBox = rack::math::Rect(rack::math::Vec(0, 0), w->box.size);
        // A parameter widget is drawn as its children, without what its own draw adds.
        const bool param = dynamic_cast<rack::app::ParamWidget*>(w) != nullptr;
        if (layer == 0) {
            if (param)
                w->rack::widget::Widget::draw(child);
            else
                w->draw(child);
        } else {
            if (param)
                w->rack::widget::Widget::drawLayer(child, layer);
            else
                w->drawLayer(child, layer);
        }
        nvgRestore(args.vg);
    }
}

void LCDDisplay::draw(const DrawArgs& args) {
    drawEntries(args, 0);
}

void LCDDisplay::drawLayer(const DrawArgs& args, int layer) {
    drawEntries(args, layer);
}

// ---- curve shapes

void CurveSwitch::draw(const DrawArgs& args) {
    NVGcontext* vg = args.vg;
    const float w = box.size.x, h = box.size.y;
    float y0 = 0, y1 = 0, x1 = w;
    switch (lineType) {
        case 0:
            y0 = h, y1 = 0;
            break;
        case 1:
            y0 = 0, y1 = h / 2;
            break;
        case 2:
            y0 = h / 2, y1 = h;
            break;
        case 3:
            y0 = 0, y1 = h;
            break;
        default:
            x1 = 0;
            break;
    }
    auto stroke = [&](float width, QZStyle::Colors role) {
        nvgStrokeWidth(vg, width);
        nvgStrokeColor(vg, style()->getColor(role));
        nvgStroke(vg);
    };
    nvgBeginPath(vg);
    nvgMoveTo(vg, 0, y0);
    nvgLineTo(vg, x1, y1);
    stroke(0.75f, QZStyle::DISPLAY_GRID);

    rack::engine::ParamQuantity* q = getParamQuantity();
    const int k = q ? static_cast<int>(std::round(q->getValue())) : 1;
    if (k == 1) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, 0, y0);
        nvgLineTo(vg, x1, y1);
        stroke(1.25f, QZStyle::DISPLAY_CURVE);
    } else if (k == 0 || k == 2) {
        const float dy = y1 - y0;
        // Quarter circles: k 0 bows up and k 2 bows down on the panel, whichever way the line runs.
        const bool flatFirst = k == 0 ? dy > 0 : dy < 0;
        auto shape = [&](float t) {
            return flatFirst ? 1.f - std::sqrt(1.f - t * t) : std::sqrt(1.f - (t - 1.f) * (t - 1.f));
        };
        nvgBeginPath(vg);
        nvgMoveTo(vg, 0, y0);
        for (float x = 1; x < w; x += 1) nvgLineTo(vg, x, y0 + dy * shape(x / w));
        nvgLineTo(vg, x1, y1);
        stroke(1.25f, QZStyle::DISPLAY_CURVE);
    }
    Switch::draw(args);
}

}  // namespace vlk::brevoqz_rack::widgets
