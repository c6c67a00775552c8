#include "mixer/MixerWidget.h"

#include <string>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/Buttons.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::mixer::ui {

namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using style::QZStyle;

const char* const knobLabels[Mixer::nModulated] = {"IN 1",   "IN 2",   "IN 3",  "NOISE",
                                                   "RM 1x2", "RM 2x3", "COLOR", "GAIN"};
const char* const faderLabels[Mixer::nModulated] = {"1", "2", "3", "N", "1x2", "2x3", "COL", "GAIN"};
const char* const displayLabels[Mixer::nChannels] = {"IN 1", "IN 2", "IN 3", "N", "1X2", "2x3"};
}  // namespace

void VUWidget::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 0 || !module) return;
    NVGcontext* vg = args.vg;
    const float w = box.size.x, h = box.size.y;
    const float fL = rack::math::clamp(module->vuLevel[0].load(std::memory_order_relaxed) / 6.f, 0.f, 1.f);
    const float fR = rack::math::clamp(module->vuLevel[1].load(std::memory_order_relaxed) / 6.f, 0.f, 1.f);
    const NVGcolor bar = style()->getColor(QZStyle::DISPLAY_CURVE);
    nvgBeginPath(vg);
    nvgRect(vg, 0, 1, fL * w, h / 2 - 2);
    nvgFillColor(vg, bar);
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, 0, h / 2 + 1, fR * w, h / 2 - 2);
    nvgFillColor(vg, bar);
    nvgFill(vg);
    for (int i = 0; i < 24; ++i) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, i * w / 24, 0);
        nvgLineTo(vg, i * w / 24, h);
        nvgStrokeWidth(vg, 0.5f);
        nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_FILL));
        nvgStroke(vg);
    }
}

template <bool knobs>
MixerWidget<knobs>::MixerWidget(Mixer* module) {
    using Engine = layout::LayoutEngine<MixerWidget<knobs>, 0, -1>;
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "MIXER", "other", "Mixer"));

    for (int p = 0; p < Mixer::nModulated; ++p) {
        layout::LayoutItem item;
        item.id = p;
        if constexpr (knobs) {
            item.type = layout::LayoutItem::KNOB9;
            item.label = knobLabels[p];
            item.xMM = 9.48f + 14.f * (p % 4);
            item.yMM = 56.5f - 18.f * (1 - p / 4);
        } else {
            item.type = layout::LayoutItem::SLIDER_25;
            item.label = faderLabels[p];
            item.xMM = 5.98f + 7.f * p;
            item.yMM = 47.f;
        }
        Engine::layoutItem(this, item, "Mixer");
    }

    auto* lcd = new widgets::LCDBackground;
    lcd->setup(rack::math::Vec(4.0928f * k, 8.6049f * k), rack::math::Vec(52.7744f * k, 21.8951f * k));
    if (!module) {
        lcd->noModuleText = "Mixer";
        lcd->noModuleSize = 30;
    }
    addChild(lcd);
    if (module) {
        const rack::math::Vec cell(7.9624f * k, 4.9790f * k);
        for (int l = 0; l < Mixer::nChannels; ++l) {
            const float x = 5.3428f + 8.4624f * l;
            addChild(widgets::Label::createWithBaselineBox(rack::math::Vec(x * k, 7.6049f * k), cell,
                                                           displayLabels[l], 7.2f, QZStyle::DISPLAY_TEXT));
            addChild(widgets::PlotAreaSwitch::create(rack::math::Vec(x * k, 12.5839f * k), cell, "M", module,
                                                     Mixer::MUTE_0 + l));
            addChild(widgets::PlotAreaSwitch::create(rack::math::Vec(x * k, 16.5629f * k), cell, "S", module,
                                                     Mixer::SOLO_0 + l));
            if (l == 0) {
                auto* vu = new VUWidget;
                vu->module = module;
                vu->box = rack::math::Rect(rack::math::Vec(5.3428f * k, 22.5420f * k),
                                           rack::math::Vec(49.7744f * k, 6.9580f * k));
                addChild(vu);
            }
        }
    }

    // The section's standard row sits at 100.16 mm; here the modulation jacks are at 85.82 mm.
    Engine::addModulationSection(this, Mixer::FIRST_MOD_INPUT, Mixer::NUM_PARAMS, 14.f, 85.82f - 100.16f);

    for (int id = 0; id < 6; ++id) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::INPUT_PORT;
        item.label = "";
        item.id = Mixer::INPUT_0 + id;
        item.xMM = 9.48f + 14.f * (id % 4);
        item.yMM = id < 4 ? 100.16f : 114.5f;
        item.extras["mixmaster"] = 1.f;
        item.extras["stereo_pair"] = static_cast<float>(id % 2 == 0 ? id + 1 : id - 1);
        Engine::layoutItem(this, item, "Mixer");
        if (id % 2 == 0)
            addChild(widgets::Label::createWithBaselineBox(
                rack::math::Vec((item.xMM - 7.f) * k, (item.yMM - 10.297f) * k),
                rack::math::Vec(28.f * k, 5.f * k), "L - IN " + std::to_string(id / 2 + 1) + " - R", 7.2f,
                QZStyle::LABEL_TEXT));
    }

    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box.pos = rack::math::Vec(31.38f * k, 105.4518f * k);
    backdrop->box.size = rack::math::Vec(26.2f * k, 14.224f * k);
    backdrop->setup();
    addChild(backdrop);
    for (int side = 0; side < 2; ++side) {
        auto* port = rack::createOutputCentered<widgets::Port>(
            rack::math::Vec((37.48f + 14.f * side) * k, 114.5f * k), module, Mixer::OUTPUT_L + side);
        port->mixerOutputMenu = true;
        port->neighborOutputMenu = true;
        port->stereoCompanionId = Mixer::OUTPUT_L + 1 - side;
        addChild(port);
    }
    addChild(widgets::Label::createWithBaselineBox(rack::math::Vec(30.48f * k, 104.203f * k),
                                                   rack::math::Vec(28.f * k, 5.f * k), "L - OUT - R", 7.2f,
                                                   QZStyle::OUTPUT_LABEL_TEXT));
    addLCDDisplays();
    resetStyleCouplingToModule();
}

template <bool knobs>
void MixerWidget<knobs>::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<Mixer*>(module);
    if (!m || m->shownChannelCount.load(std::memory_order_relaxed) <= 1) return;
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Meter Channel", "",
                                           [this, m](rack::ui::Menu* sub) { meterChannelMenu(sub, m); }));
}

template <bool knobs>
void MixerWidget<knobs>::meterChannelMenu(rack::ui::Menu* menu, Mixer* m) {
    const int32_t channels = m ? m->shownChannelCount.load(std::memory_order_relaxed) : 0;
    if (channels < 1) return;
    const int32_t current = m->vuChannel.load();
    for (int j = 0; j < channels; ++j)
        menu->addChild(rack::createMenuItem("Channel " + std::to_string(j + 1), j == current ? "\u2714" : "",
                                            [m, j] { m->vuChannel = j; }));
}

template struct MixerWidget<true>;
template struct MixerWidget<false>;

}  // namespace vlk::brevoqz_rack::mixer::ui
