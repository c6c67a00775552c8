#include "vcf/VCFWidget.h"

#include <algorithm>
#include <cmath>

#include "filters/FilterPlotter.h"
#include "filters/FilterTypeNames.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"

namespace vlk::brevoqz_rack::vcf::ui {

namespace {

constexpr float kPx = widgets::pixelsPerMillimetre;
const char* const kCheck = "\u2714";

/** A parameter value as a subtype number; NaN and values below 0 give -1. */
int subtypeOf(float value) {
    if (!(value >= 0.f)) return -1;
    return value >= 255.f ? 255 : static_cast<int>(std::lround(value));
}

int subtypeCount(int type) {
    return vlk::filters::fut_subcount[VCF::clampedType(static_cast<float>(type))];
}

template <class Selector>
void placeSelector(Selector* s, VCF* module, int paramId, float yMM) {
    s->module = module;
    s->paramId = paramId;
    s->box.pos = rack::math::Vec(4.98f * kPx, yMM * kPx);
    s->box.size = rack::math::Vec(51.f * kPx, 4.5f * kPx);
    s->initParamQuantity();
    s->setup();
}

}  // namespace

// ---- undo

void FilterChangeAction::apply(int type, int subtype) const {
    auto* vcf = dynamic_cast<VCF*>(APP->engine->getModule(moduleId));
    if (!vcf) return;
    vcf->paramQuantities[VCF::VCF_TYPE]->setValue(static_cast<float>(type));
    vcf->paramQuantities[VCF::VCF_SUBTYPE]->setValue(static_cast<float>(subtype));
}

// ---- model chooser

VCFSelector::VCFSelector() {
    for (const auto& entry : mapper.entries) displayOrder.push_back(entry.first);
}

int VCFSelector::currentType() {
    auto* q = getParamQuantity();
    return q ? VCF::clampedType(q->getValue()) : 0;
}

void VCFSelector::onPresetJog(int direction) {
    if (!getParamQuantity()) return;
    const int position = mapper.displayIndexOfType.at(currentType());
    const int next = position + direction;
    const int size = static_cast<int>(displayOrder.size());
    int type;
    if (next >= size)
        type = displayOrder.front();
    else if (next < 0)
        type = displayOrder.back();
    else
        type = displayOrder[next];
    setType(type);
}

void VCFSelector::onShowMenu() {
    if (!module) return;
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel("Filter Types"));
    appendTypeItems(menu);
}

std::string VCFSelector::getPresetName() {
    if (!getParamQuantity()) return "FILTER";
    return vlk::filters::filter_type_names[currentType()];
}

bool VCFSelector::isDirty() {
    if (forceDirty) {
        forceDirty = false;
        return true;
    }
    if (!getParamQuantity()) return false;
    const int t = currentType();
    if (t == lastType) return false;
    lastType = t;
    return true;
}

widgets::GroupedTypeMenu VCFSelector::menuActions() {
    return {[](int t) { return std::string(vlk::filters::filter_type_names[t]); },
            [this] { return module ? currentType() : 0; }, [this](int t) { setType(t); }};
}

void VCFSelector::appendTypeItems(rack::ui::Menu* menu) {
    widgets::appendGroupedTypeMenu(menu, mapper, menuActions(), "-not-a-filter-group-");
}

void VCFSelector::menuForGroup(rack::ui::Menu* menu, const std::string& group) {
    widgets::appendTypeGroupMenu(menu, mapper, group, menuActions());
}

void VCFSelector::setType(int type) {
    forceDirty = true;
    auto* vcf = dynamic_cast<VCF*>(module);
    auto* q = getParamQuantity();
    if (!vcf || !q) return;
    const int t = VCF::clampedType(static_cast<float>(type));
    auto* action = new FilterChangeAction;
    action->moduleId = vcf->id;
    action->oldType = currentType();
    action->oldSubtype = std::max(0, subtypeOf(vcf->paramQuantities[VCF::VCF_SUBTYPE]->getValue()));
    action->newType = t;
    action->newSubtype = vcf->lastSubtypeForType[t];
    APP->history->push(action);
    q->setValue(static_cast<float>(t));
    // Straight into the value: the remembered subtype needs no clamping.
    vcf->params[VCF::VCF_SUBTYPE].setValue(static_cast<float>(vcf->lastSubtypeForType[t]));
}

// ---- subtype chooser

int VCFSubtypeSelector::currentType() {
    auto* vcf = dynamic_cast<VCF*>(module);
    return vcf ? vcf->currentType() : 0;
}

int VCFSubtypeSelector::currentSubtype() {
    return module ? subtypeOf(module->params[VCF::VCF_SUBTYPE].getValue()) : 0;
}

void VCFSubtypeSelector::onPresetJog(int direction) {
    if (!module) return;
    const int n = subtypeCount(currentType());
    if (n == 0) return;
    const int c = std::clamp(currentSubtype(), 0, n);
    int p = c + direction;
    if (p < 0)
        p = n - 1;
    else if (p >= n)
        p = 0;
    setSubtype(p);
}

void VCFSubtypeSelector::onShowMenu() {
    if (!module || subtypeCount(currentType()) == 0) return;
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel("Filter SubTypes"));
    appendSubtypeItems(menu);
}

std::string VCFSubtypeSelector::getPresetName() {
    if (!module) return "None";
    const int t = currentType();
    const int n = subtypeCount(t);
    return VCF::subtypeLabel(t, n == 0 ? 0 : std::clamp(currentSubtype(), 0, n - 1));
}

bool VCFSubtypeSelector::hasPresets() {
    return !module || subtypeCount(currentType()) != 0;
}

bool VCFSubtypeSelector::isDirty() {
    if (forceDirty) {
        forceDirty = false;
        return true;
    }
    if (!module) return false;
    const int t = currentType();
    if (t != lastType) {
        lastType = t;
        return true;
    }
    const int s = currentSubtype();
    if (s == lastSubtype) return false;
    lastSubtype = s;
    return true;
}

void VCFSubtypeSelector::appendSubtypeItems(rack::ui::Menu* menu) {
    const int t = currentType();
    const int n = subtypeCount(t);
    if (!module || n == 0) {
        menu->addChild(rack::createMenuLabel("No subtypes for this model"));
        return;
    }
    const int current = currentSubtype();
    for (int j = 0; j < n; ++j)
        menu->addChild(rack::createMenuItem(VCF::subtypeLabel(t, j), j == current ? kCheck : "",
                                            [this, j] { setSubtype(j); }));
}

void VCFSubtypeSelector::setSubtype(int subtype) {
    forceDirty = true;
    auto* q = getParamQuantity();
    if (!q || !module) return;
    auto* action = new FilterChangeAction;
    action->moduleId = module->id;
    action->oldType = action->newType = currentType();
    action->oldSubtype = std::max(0, currentSubtype());
    action->newSubtype = subtype;
    APP->history->push(action);
    q->setValue(static_cast<float>(subtype));
}

// ---- response curve

FilterAnalzer::FilterAnalzer(rack::engine::Module*) {
    thread = std::make_unique<DevaZazivi::AsyncThread>(nullptr, [this] { runJob(); });
}

void FilterAnalzer::launch() {
    jobType = requestType;
    jobSubtype = requestSubtype;
    jobCutoff = requestCutoff;
    jobResonance = requestResonance;
    jobGain = requestGain;
    processedVersion = requestVersion;
    busy.store(true);
    thread->run_once();
}

void FilterAnalzer::runJob() {
    auto result = brevo::calculateFilterResponseCurve(static_cast<vlk::filters::FilterType>(jobType),
                                                      jobSubtype, jobCutoff, jobResonance, jobGain);
    response = std::move(result);
    outputVersion.fetch_add(1);
    busy.store(false);
}

FilterPlotWidget::FilterPlotWidget(rack::math::Vec pos, rack::math::Vec size, VCF* m) : module(m) {
    box.pos = pos;
    box.size = size;
    if (module) analyser = std::make_unique<FilterAnalzer>(module);
}

void FilterPlotWidget::setup() {
    gridLayer = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                        [this](NVGcontext* vg) { drawGrid(vg); });
    addChild(gridLayer);
    curveLayer = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawCurve(vg); }, 1);
    addChild(curveLayer);
}

float FilterPlotWidget::xOfFrequency(float width, float hz) {
    return std::trunc(width) * std::log(hz / 10.f) / 7.495542f;
}

float FilterPlotWidget::yOfDecibels(float height, float db) {
    return std::trunc(height) * (12.f - db) / 54.f;
}

void FilterPlotWidget::collectResult() {
    FilterAnalzer& a = *analyser;
    if (a.outputVersion.load() == seenOutputVersion || a.busy.load()) return;
    while (a.lock.exchange(1) != 0) {
    }
    frequencies = a.response.first;
    magnitudes = a.response.second;
    seenOutputVersion = a.outputVersion.load();
    a.lock.store(0);
    if (curveLayer) curveLayer->dirty = true;
}

void FilterPlotWidget::step() {
    if (module && analyser) {
        FilterAnalzer& a = *analyser;
        collectResult();
        if (a.requestVersion != a.processedVersion && !a.busy.load()) a.launch();

        const auto& shown = module->shownModulation;
        float cutoff, resonance, gain;
        if (style::QZStyle::getShowModulationAnimationOnDisplay()) {
            cutoff = shown.value(VCF::FREQUENCY);
            resonance = shown.value(VCF::RESONANCE);
            gain = shown.value(VCF::PREFILTER_GAIN);
        } else {
            cutoff = module->params[VCF::FREQUENCY].getValue();
            resonance = module->params[VCF::RESONANCE].getValue();
            gain = module->params[VCF::PREFILTER_GAIN].getValue();
        }
        const int type = module->currentType();
        const int subtype = std::max(0, subtypeOf(module->params[VCF::VCF_SUBTYPE].getValue()));
        const float channel = static_cast<float>(module->displayPolyChannel.load());
        const bool same =
            cutoff == shownCutoff && resonance == shownResonance && static_cast<float>(type) == shownType &&
            static_cast<float>(subtype) == shownSubtype && gain == shownGain && channel == shownChannel;
        if (!same) {
            shownCutoff = cutoff;
            shownResonance = resonance;
            shownType = static_cast<float>(type);
            shownSubtype = static_cast<float>(subtype);
            shownGain = gain;
            shownChannel = channel;
            a.requestType = type;
            a.requestSubtype = subtype;
            a.requestCutoff = 12.f * cutoff - 9.f;
            a.requestResonance = resonance;
            a.requestGain = std::pow(2.f, gain / 18.f);
            a.requestVersion += 1;
            if (a.requestVersion != a.processedVersion && !a.busy.load()) a.launch();
        }
    }
    rack::widget::TransparentWidget::step();
}

void FilterPlotWidget::drawGrid(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    const NVGcolor colour = style()->getColor(style::QZStyle::DISPLAY_GRID);
    auto line = [&](float x0, float y0, float x1, float y1) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, x0, y0);
        nvgLineTo(vg, x1, y1);
        nvgStrokeColor(vg, colour);
        nvgStrokeWidth(vg, 0.75f);
        nvgStroke(vg);
    };
    for (float hz : {100.f, 1000.f, 10000.f}) {
        const float x = xOfFrequency(w, hz);
        line(x, 0, x, h);
    }
    for (float db : {-36.f, -24.f, -12.f, 0.f, 12.f}) {
        const float y = yOfDecibels(h, db);
        line(0, y, w, y);
    }
}

void FilterPlotWidget::drawCurve(NVGcontext* vg) {
    const float w = box.size.x, h = box.size.y;
    const NVGcolor colour = style()->getColor(style::QZStyle::DISPLAY_CURVE);
    if (!module) {
        nvgBeginPath(vg);
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 30);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFillColor(vg, colour);
        nvgText(vg, w / 2, h / 2, "Filter", nullptr);
        return;
    }
    const size_t n = std::min(frequencies.size(), magnitudes.size());
    nvgSave(vg);
    nvgScissor(vg, 0, 0.5f, w, h - 1);
    nvgBeginPath(vg);
    bool started = false;
    for (size_t i = 0; i < n; ++i) {
        const float f = frequencies[i];
        if (!(f >= 10.f && f <= 18000.f)) continue;
        const float x = xOfFrequency(w, f), y = yOfDecibels(h, magnitudes[i]);
        if (!started)
            nvgMoveTo(vg, x, y);
        else
            nvgLineTo(vg, x, y);
        started = true;
    }
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, 1.25f);
    nvgStroke(vg);
    NVGcolor glow = colour;
    glow.a = 0.1f;
    nvgStrokeColor(vg, glow);
    nvgStrokeWidth(vg, 3.f);
    nvgStroke(vg);
    nvgRestore(vg);
}

// ---- panel

VCFWidget::VCFWidget(VCF* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "FILTER", "vco", "BlankVCO"));

    filterTypeSelector = new VCFSelector;
    placeSelector(filterTypeSelector, module, VCF::VCF_TYPE, 9.35f);
    addChild(filterTypeSelector);

    auto* plot = new FilterPlotWidget(rack::math::Vec(4.98f * kPx, 14.35f * kPx),
                                      rack::math::Vec(51.f * kPx, 26.f * kPx), module);
    plot->setup();
    addChild(plot);

    filterSubtypeSelector = new VCFSubtypeSelector;
    placeSelector(filterSubtypeSelector, module, VCF::VCF_SUBTYPE, 40.35f);
    addChild(filterSubtypeSelector);

    using layout::LayoutItem;
    // The large knob sits between the two knob rows, over the first two columns.
    LayoutItem frequency = LayoutItem::createVCOItem(LayoutItem::KNOB16, VCF::FREQUENCY, "FREQUENCY", 0, 0);
    frequency.xMM = 16.48f;
    frequency.yMM = 63.f;
    for (const LayoutItem& item :
         {frequency, LayoutItem::createVCOItem(LayoutItem::KNOB9, VCF::RESONANCE, "RES", 0, 2),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, VCF::MIX, "MIX", 0, 3),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, VCF::PREFILTER_GAIN, "DRIVE", 1, 2),
          LayoutItem::createVCOItem(LayoutItem::KNOB9, VCF::GAIN, "GAIN", 1, 3)})
        Engine::layoutItem(this, item, "VCF");

    Engine::addModulationSection(this, VCF::MOD_INPUT, VCF::NUM_PARAMS, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");

    addStereoAudioJacks(VCF::INPUT_L, VCF::OUTPUT_L);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void VCFWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    VCF* m = vcf();
    if (!m) return;
    appendFilterMenus(menu);
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Curve Poly Channel", "",
                                           [m](rack::ui::Menu* sub) { displayChannelMenu(sub, m); }));
}

void VCFWidget::appendFilterMenus(rack::ui::Menu* menu) {
    if (!filterTypeSelector || !filterSubtypeSelector) return;
    menu->addChild(new rack::ui::MenuSeparator);
    VCFSelector* types = filterTypeSelector;
    VCFSubtypeSelector* subtypes = filterSubtypeSelector;
    menu->addChild(rack::createSubmenuItem("Filter Model", types->getPresetName(),
                                           [types](rack::ui::Menu* sub) { types->appendTypeItems(sub); }));
    menu->addChild(
        rack::createSubmenuItem("Filter Subtype", subtypes->hasPresets() ? subtypes->getPresetName() : "",
                                [subtypes](rack::ui::Menu* sub) { subtypes->appendSubtypeItems(sub); }));
}

void VCFWidget::displayChannelMenu(rack::ui::Menu* menu, VCF* module) {
    addPolyChannelMenu(menu, module->displayPolyChannel);
}

}  // namespace vlk::brevoqz_rack::vcf::ui
