#include "waveshaper/WaveshaperWidget.h"

#include <algorithm>
#include <cmath>

#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::waveshaper::ui {

namespace {

constexpr float kPx = widgets::pixelsPerMillimetre;
const char* const kCheck = "\u2714";

/** One path through the points, a value v drawn at (1 - v) / 2 of the height: +1 on the top edge. */
void traceSignal(NVGcontext* vg, const std::vector<std::pair<float, float>>& points, float height) {
    nvgBeginPath(vg);
    bool first = true;
    for (const auto& [x, v] : points) {
        const float y = (1 - v) * 0.5f * height;
        if (first)
            nvgMoveTo(vg, x, y);
        else
            nvgLineTo(vg, x, y);
        first = false;
    }
}

float laneZero(__m128 v) {
    return _mm_cvtss_f32(v);
}

}  // namespace

// ---- waveshape chooser

WaveshaperSelector::WaveshaperSelector() {
    for (const auto& entry : mapper.entries) typeOrder.push_back(entry.first);
}

int WaveshaperSelector::currentType() {
    auto* q = getParamQuantity();
    return q ? Waveshaper::clampedType(q->getValue()) : 0;
}

void WaveshaperSelector::onPresetJog(int direction) {
    if (!getParamQuantity()) return;
    const int n = mapper.displayIndexOfType.at(currentType()) + direction;
    const int size = static_cast<int>(typeOrder.size());
    if (n >= size)
        setType(typeOrder.front());
    else if (n < 0)
        setType(typeOrder.back());
    else
        setType(typeOrder[n]);
}

void WaveshaperSelector::onShowMenu() {
    if (!module) return;
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel("Waveshaper Types"));
    appendTypeItems(menu);
}

widgets::GroupedTypeMenu WaveshaperSelector::menuActions() {
    return {[](int t) { return std::string(vlk::waveshapers::wst_names[t]); },
            [this] { return currentType(); }, [this](int t) { setType(t); }};
}

void WaveshaperSelector::appendTypeItems(rack::ui::Menu* menu) {
    widgets::appendGroupedTypeMenu(menu, mapper, menuActions(), "-not-a-ws-group-");
}

void WaveshaperSelector::menuForGroup(rack::ui::Menu* menu, const std::string& group) {
    widgets::appendTypeGroupMenu(menu, mapper, group, menuActions());
}

std::string WaveshaperSelector::getPresetName() {
    if (!getParamQuantity()) return "Waveshaper";
    return vlk::waveshapers::wst_names[currentType()];
}

bool WaveshaperSelector::isDirty() {
    if (forceDirty) {
        forceDirty = false;
        return true;
    }
    if (!getParamQuantity()) return false;
    const int t = currentType();
    if (t == lastShownType) return false;
    lastShownType = t;
    return true;
}

void WaveshaperSelector::setType(int type) {
    forceDirty = true;
    auto* q = getParamQuantity();
    if (!module || !q) return;
    auto* change = new rack::history::ParamChange;
    change->name = "change waveshaper type";
    change->moduleId = module->id;
    change->paramId = Waveshaper::WSHP_TYPE;
    change->oldValue = q->getValue();
    change->newValue = static_cast<float>(type);
    APP->history->push(change);
    q->setValue(static_cast<float>(type));
}

// ---- plot

void WaveshaperPlotWidget::setup(Waveshaper* m) {
    module = m;
    const float w = box.size.x, h = box.size.y;
    bdw = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                  [this](NVGcontext* vg) { drawBackground(vg); });
    addChild(bdw);
    bdwResponse = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawResponse(vg); }, 1);
    addChild(bdwResponse);
    bdwTransfer = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0.666f * w, 0), rack::math::Vec(0.333f * w, h),
        [this](NVGcontext* vg) { drawTransfer(vg); }, 1);
    addChild(bdwTransfer);
    buildTestSignal();
}

void WaveshaperPlotWidget::buildTestSignal() {
    testSignal.clear();
    const double cycles = module && style::QZStyle::getWaveshaperShowsBothCurves() ? 3.0 : 4.0;
    const int n = 2 * static_cast<int>(box.size.x);
    const double dt = 1.0 / n;
    for (int i = 0; i < n; ++i) {
        const double t = i * dt;
        testSignal.emplace_back(static_cast<float>(box.size.x * t),
                                static_cast<float>(std::sin(M_PI * cycles * t)));
    }
}

WaveshaperPlotWidget::Shown WaveshaperPlotWidget::current() {
    Shown s;
    s.type = module->currentType();
    if (style::QZStyle::getShowModulationAnimationOnDisplay()) {
        s.drive = module->shownModulation.value(Waveshaper::DRIVE);
        s.bias = module->shownModulation.value(Waveshaper::BIAS);
    } else {
        s.drive = module->params[Waveshaper::DRIVE].getValue();
        s.bias = module->params[Waveshaper::BIAS].getValue();
    }
    return s;
}

void WaveshaperPlotWidget::recalcPath() {
    if (!module) return;
    responseSignal.clear();
    transferCurve.clear();
    const Shown s = current();
    auto kernel = vlk::waveshapers::GetQuadWaveshaper(static_cast<vlk::waveshapers::WaveshaperType>(s.type));
    lastType = s.type;
    lastDrive = s.drive;
    lastBias = s.bias;
    lastChannel = static_cast<float>(module->displayPolyChannel.load());

    vlk::waveshapers::QuadWaveshaperState state;
    if (!testSignal.empty()) {
        const __m128 gain = _mm_set1_ps(static_cast<float>(std::pow(10.0, s.drive * 0.05)));
        state.reset();
        for (const auto& [x, v] : testSignal) {
            const __m128 in = _mm_set1_ps(s.bias + v);
            responseSignal.emplace_back(x, kernel ? laneZero(kernel(&state, in, gain)) : laneZero(in));
        }
    }
    state.reset();
    float x = -2.f;
    for (int i = 0; i < 201; ++i) {
        const __m128 in = _mm_set1_ps(x);
        transferCurve.emplace_back(x, kernel ? laneZero(kernel(&state, in, _mm_set1_ps(1.f))) : x);
        x = static_cast<float>(static_cast<double>(x) + 0.02);
    }
}

void WaveshaperPlotWidget::step() {
    if (!module) return;
    bool recalc = !firstStepDone;
    firstStepDone = true;
    if (!recalc) {
        const Shown s = current();
        recalc = s.type != lastType || s.drive != lastDrive || s.bias != lastBias ||
                 static_cast<float>(module->displayPolyChannel.load()) != lastChannel;
    }
    if (recalc) {
        recalcPath();
        bdwResponse->dirty = true;
        bdwTransfer->dirty = true;
    }
    rack::widget::TransparentWidget::step();
}

void WaveshaperPlotWidget::onStyleChanged() {
    buildTestSignal();
    recalcPath();
    for (auto* child : {static_cast<widgets::BufferedDrawFunctionWidget*>(bdw),
                        static_cast<widgets::BufferedDrawFunctionWidget*>(bdwResponse),
                        static_cast<widgets::BufferedDrawFunctionWidget*>(bdwTransfer)})
        if (child) child->dirty = true;
}

void WaveshaperPlotWidget::drawBackground(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    const NVGcolor grid = style()->getColor(style::QZStyle::DISPLAY_GRID);
    const float dy = h * 0.125f;
    const float columns = std::ceil(w / dy);
    const float dx = w / columns;
    for (int r : {0, 1, 2, 3, 5, 6, 7, 8}) {
        const float y = r * dy;
        for (float x = 0; x <= w; x += dx) {
            nvgBeginPath(vg);
            nvgCircle(vg, x, y, 0.5f);
            nvgFillColor(vg, grid);
            nvgFill(vg);
        }
    }
    for (float y : {h / 2, h, 0.f}) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, 0, y);
        nvgLineTo(vg, w, y);
        nvgStrokeColor(vg, grid);
        nvgStrokeWidth(vg, 1.f);
        nvgStroke(vg);
    }
    NVGcolor faint = grid;
    faint.r *= 1.2f;
    faint.g *= 1.2f;
    faint.b *= 1.2f;
    traceSignal(vg, testSignal, h);
    nvgStrokeColor(vg, faint);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);
}

void WaveshaperPlotWidget::drawResponse(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    const NVGcolor bright = style()->getColor(style::QZStyle::DISPLAY_CURVE);
    if (!module) {
        nvgBeginPath(vg);
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 30);
        nvgFillColor(vg, bright);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
        nvgText(vg, w / 2, h / 2 + 2, "Wave", nullptr);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
        nvgText(vg, w / 2, h / 2 + 3, "Shaper", nullptr);
        return;
    }
    traceSignal(vg, responseSignal, h);
    nvgStrokeColor(vg, bright);
    nvgStrokeWidth(vg, 1.5f);
    nvgStroke(vg);
}

void WaveshaperPlotWidget::drawTransfer(NVGcontext* vg) {
    if (!module || !style::QZStyle::getWaveshaperShowsBothCurves() || !bdwTransfer) return;
    const float W = bdwTransfer->box.size.x, H = bdwTransfer->box.size.y;
    const NVGcolor grid = style()->getColor(style::QZStyle::DISPLAY_GRID);
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, W, H);
    nvgFillColor(vg, style()->getColor(style::QZStyle::DISPLAY_FILL));
    nvgFill(vg);
    nvgStrokeColor(vg, grid);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);

    auto at = [&](double x, double y) {
        return std::pair<float, float>{static_cast<float>((x + 2) * 0.25 * W),
                                       static_cast<float>((3.8 - y) / 7.6 * H)};
    };
    nvgBeginPath(vg);
    nvgMoveTo(vg, 0, 0.7631579f * H);
    double x = -2.0;
    for (int i = 0; i < 200; ++i) {
        x += 0.02;
        const auto [px, py] = at(x, x);
        nvgLineTo(vg, px, py);
    }
    nvgStrokeColor(vg, grid);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);

    nvgBeginPath(vg);
    bool first = true;
    for (const auto& [cx, cy] : transferCurve) {
        const auto [px, py] = at(cx, cy);
        if (first)
            nvgMoveTo(vg, px, py);
        else
            nvgLineTo(vg, px, py);
        first = false;
    }
    nvgStrokeColor(vg, style()->getColor(style::QZStyle::DISPLAY_CURVE));
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);
}

// ---- panel

WaveshaperWidget::WaveshaperWidget(Waveshaper* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "WAVESHAPER", "vco", "BlankVCO"));

    auto* selector = new WaveshaperSelector;
    selector->module = module;
    selector->paramId = Waveshaper::WSHP_TYPE;
    selector->box.pos = rack::math::Vec(4.98f * kPx, 9.35f * kPx);
    selector->box.size = rack::math::Vec(51.f * kPx, 4.5f * kPx);
    selector->initParamQuantity();
    selector->setup();
    addChild(selector);

    auto* plot = new WaveshaperPlotWidget;
    plot->box.pos = rack::math::Vec(4.98f * kPx, 14.35f * kPx);
    plot->box.size = rack::math::Vec(51.f * kPx, 31.f * kPx);
    plot->setup(module);
    addChild(plot);

    using layout::LayoutItem;
    // The large knob sits between the two knob rows, over the first two columns; one caption
    // spans the two cut knobs.
    LayoutItem drive = LayoutItem::createVCOItem(LayoutItem::KNOB16, Waveshaper::DRIVE, "DRIVE", 0, 0);
    drive.xMM = 16.48f;
    drive.yMM = 63.f;
    LayoutItem cutCaption = LayoutItem::createVCOItem(LayoutItem::LABEL, -1, "LO - CUT - HI", 1, 2);
    cutCaption.span = 2.f;
    for (const LayoutItem& i :
         {drive, LayoutItem::createVCOItem(LayoutItem::KNOB9, Waveshaper::BIAS, "BIAS", 0, 2),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, Waveshaper::OUT_GAIN, "GAIN", 0, 3),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, Waveshaper::LOWCUT, "", 1, 2),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, Waveshaper::HIGHCUT, "", 1, 3), cutCaption,
          LayoutItem::createVCOLight(LayoutItem::POWER_SWITCH, Waveshaper::LOWCUT_ENABLED, 2, 1, true),
          LayoutItem::createVCOLight(LayoutItem::POWER_SWITCH, Waveshaper::HIGHCUT_ENABLED, 3, 1, true)})
        Engine::layoutItem(this, i, "WSHP");

    Engine::addModulationSection(this, Waveshaper::MOD_INPUT, Waveshaper::NUM_PARAMS, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");

    addStereoAudioJacks(Waveshaper::INPUT_L, Waveshaper::OUTPUT_L);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void WaveshaperWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    Waveshaper* m = waveshaper();
    if (!m) return;
    menu->addChild(new rack::ui::MenuSeparator);
    const bool dc = m->doDCBlock.load();
    menu->addChild(rack::createMenuItem("Apply DC Blocker", dc ? kCheck : "",
                                        [m] { m->doDCBlock.store(!m->doDCBlock.load()); }));
    const bool both = style::QZStyle::getWaveshaperShowsBothCurves();
    menu->addChild(rack::createMenuItem("Show Transform and Response", both ? kCheck : "", [] {
        style::QZStyle::setWaveshaperShowsBothCurves(!style::QZStyle::getWaveshaperShowsBothCurves());
    }));
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Curve Poly Channel", "",
                                           [m](rack::ui::Menu* sub) { displayChannelMenu(sub, m); }));
}

void WaveshaperWidget::displayChannelMenu(rack::ui::Menu* menu, Waveshaper* module) {
    addPolyChannelMenu(menu, module->displayPolyChannel);
}

}  // namespace vlk::brevoqz_rack::waveshaper::ui
