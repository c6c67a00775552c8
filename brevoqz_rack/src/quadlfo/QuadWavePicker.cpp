#include "quadlfo/QuadWavePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/TempoSyncSupport.h"

namespace vlk::brevoqz_rack::quadlfo::ui {

using style::QZStyle;
namespace {
int modeOf(QuadLFO* m) {
    return modules::nearestInt(m->params[QuadLFO::INTERPLAY_MODE].getValue());
}

const char* check(bool on) {
    return on ? "\u2714" : "";
}
}  // namespace

QuadWavePicker* QuadWavePicker::create(rack::math::Vec pos, rack::math::Vec size, QuadLFO* module,
                                       int index) {
    auto* p = new QuadWavePicker;
    p->box.pos = pos;
    p->box.size = size;
    p->module = module;
    p->index = index;
    p->bgDrawWidget = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size,
                                                              [p](NVGcontext* vg) { p->drawBG(vg); });
    p->addChild(p->bgDrawWidget);
    p->lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size, [p](NVGcontext* vg) { p->drawLight(vg); }, 1);
    p->addChild(p->lightDrawWidget);
    auto helper = [module](int param, bool modulated) {
        widgets::DirtyHelper<QuadLFO> h;
        h.module = module;
        h.param = param;
        h.useModulatedValue = modulated;
        return h;
    };
    p->dirtyHelpers = {helper(QuadLFO::SHAPE_0 + index, false), helper(index, true), helper(4 + index, true),
                       helper(QuadLFO::BIPOLAR_0 + index, false), helper(QuadLFO::INTERPLAY_MODE, false)};
    for (int j = 0; j < 4; ++j) {
        p->spreadDirtyHelpers.push_back(helper(j, true));
        p->spreadDirtyHelpers.push_back(helper(4 + j, true));
    }
    if (module) p->displayLFO = std::make_unique<QuadLFO::LFO>(module->storage, std::rand());
    return p;
}

std::string QuadWavePicker::rateText() {
    auto* q = module->paramQuantities[index];
    return q ? q->getDisplayValueString() : "";
}

void QuadWavePicker::step() {
    if (module) {
        bool changed = false;
        for (auto& h : dirtyHelpers) {
            if (h.dirty()) {
                changed = true;
                break;
            }
        }
        if (!changed && modeOf(module) == QuadLFO::SPREAD) {
            for (auto& h : spreadDirtyHelpers) {
                if (h.dirty()) {
                    changed = true;
                    break;
                }
            }
        }
        const std::string text = rateText();
        if (changed || text != lastRateText) {
            bgDrawWidget->dirty = true;
            lightDrawWidget->dirty = true;
        }
        lastRateText = text;
    }
    rack::widget::Widget::step();
}

void QuadWavePicker::onStyleChanged() {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
}

void QuadWavePicker::drawBG(NVGcontext* vg) {
    if (!module) return;
    const float w = box.size.x, h = box.size.y;
    const NVGcolor grid = style()->getColor(QZStyle::DISPLAY_GRID);
    nvgBeginPath(vg);
    if (index != 3) {
        nvgMoveTo(vg, w, 0);
        nvgLineTo(vg, w, h - 1);
    }
    nvgMoveTo(vg, 0, 0);
    nvgLineTo(vg, w, 0);
    nvgMoveTo(vg, 0, h - labelHeight);
    nvgLineTo(vg, w, h - labelHeight);
    nvgStrokeColor(vg, grid);
    nvgStrokeWidth(vg, 0.75f);
    nvgStroke(vg);

    const NVGcolor text = style()->getColor(QZStyle::DISPLAY_TEXT);
    nvgBeginPath(vg);
    nvgFontFaceId(vg, style()->fontIdBold(vg));
    nvgFontSize(vg, 9.6f);
    nvgFillColor(vg, text);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    const std::string label = temposync_support::abbreviateBrevoTemposyncLabel(rateText());
    nvgText(vg, w / 2, h - labelHeight / 2, label.c_str(), nullptr);

    nvgBeginPath(vg);
    nvgMoveTo(vg, w - 8.4744096f, 4.1338582f);
    nvgLineTo(vg, w - 4.0452757f, 4.1338582f);
    nvgLineTo(vg, w - 6.2598426f, 7.3818893f);
    nvgClosePath(vg);
    nvgFillColor(vg, text);
    nvgFill(vg);
    nvgStrokeColor(vg, text);
    nvgStroke(vg);
}

void QuadWavePicker::drawLight(NVGcontext* vg) {
    if (!module || !displayLFO) return;
    const float w = box.size.x, h = box.size.y;
    const int count = 4 * static_cast<int>(w - 8.858268f);
    if (count < 2) return;
    const int shape = static_cast<int>(
        std::lround(std::clamp(module->params[QuadLFO::SHAPE_0 + index].getValue(), 0.f, 7.f)));
    const double cycles = shape == QuadLFO::LFO::SMOOTH_NOISE || shape == QuadLFO::LFO::SH_NOISE ? 4.0 : 1.0;
    const float rate = static_cast<float>(
        std::log2((1.0 / (count * static_cast<double>(module->storage->sampleRateInv))) * 0.125 * cycles));
    auto v = [this](int p) { return module->shownModulation.value(p); };
    float deform = v(4 + index);
    QuadLFO::LFO& lfo = *displayLFO;
    lfo.attackForDisplay(0);
    lfo.appliedOffset = 0;
    lfo.outputScale = 1;
    const int mode = modeOf(module);
    if (index == 0 && mode == QuadLFO::SPREAD) {
        lfo.shiftPhaseOffset(v(1));
        deform = 2 * v(2) - 1;
        lfo.outputScale = 2 * v(3) - 1;
    } else if (index >= 1 && mode == QuadLFO::QUADRATURE) {
        lfo.shiftPhaseOffset(0.25f * static_cast<float>(index));
        lfo.outputScale = v(index);
    } else if (index >= 1 && mode == QuadLFO::PHASE_OFFSET) {
        lfo.shiftPhaseOffset(v(index));
    } else if (index >= 1 && mode == QuadLFO::SPREAD) {
        double a = static_cast<double>(v(5)) * 0.25 * index;
        if (a > 1) a -= 1;
        if (a < 0) a += 1;
        lfo.shiftPhaseOffset(static_cast<float>(v(1) + a));
        const float fi = static_cast<float>(index);
        deform = std::clamp(fi * v(6) / 3 + (2 * v(2) - 1), -1.f, 1.f);
        lfo.outputScale = std::clamp(fi * v(7) / 3 + (2 * v(3) - 1), -1.f, 1.f);
    }
    auto advance = [&] { lfo.process_block(rate, deform, shape, false); };
    const float x0 = 4.429134f, top = 11.515748f;
    const float H = h - 11.515748f - 6.200787f - labelHeight, middle = top + H / 2;
    auto y = [&](float out) { return top + (1 - (0.5f + 0.5f * out)) * H; };

    nvgBeginPath(vg);
    advance();
    if (shape == QuadLFO::LFO::PULSE) {
        nvgMoveTo(vg, x0, middle);
        for (int i = 0; i < count - 1; ++i) {
            advance();
            nvgLineTo(vg, x0 + 0.25f * i, y(lfo.blockOutput[0]));
        }
        nvgLineTo(vg, x0 + 0.25f * (count - 1), middle);
    } else if (shape == QuadLFO::LFO::RANDOM_TRIGGER) {
        nvgMoveTo(vg, x0, middle);
        for (int j = 0; j < count - 1; ++j) {
            advance();
            nvgLineTo(vg, x0 + 0.25f * j, 0.25f * (w - x0) > 0.25f * j ? top : top + H);
        }
        nvgLineTo(vg, x0 + 0.25f * (count - 1), middle);
    } else {
        for (int i = 0; i < count; ++i) {
            advance();
            const float px = x0 + 0.25f * i, py = y(lfo.blockOutput[0]);
            if (i == 0)
                nvgMoveTo(vg, px, py);
            else
                nvgLineTo(vg, px, py);
        }
    }
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
    nvgStrokeWidth(vg, 1.25f);
    nvgStroke(vg);
}

void QuadWavePicker::onButton(const ButtonEvent& e) {
    if (!module || e.action != GLFW_PRESS) return;
    e.consume(this);
    QuadLFO* m = module;
    if (e.pos.y > box.size.y - labelHeight) {
        if (index != 0 || !m->tempoSyncActive || m->params[QuadLFO::INTERPLAY_MODE].getValue() == 0.f) return;
        auto* menu = rack::createMenu();
        menu->addChild(rack::createMenuLabel("TempoSync Value"));
        menu->addChild(new rack::ui::MenuSeparator);
        const std::pair<const char*, float> kinds[3] = {
            {"Notes", 0.f}, {"Dotted", 0.4150375f}, {"Triplets", 0.5849625f}};
        for (const auto& [name, offset] : kinds) {
            const float o = offset;
            menu->addChild(rack::createSubmenuItem(name, "", [m, o](rack::ui::Menu* sub) {
                for (int a = -6; a <= 7; ++a) {
                    const float x = static_cast<float>(a) + o;
                    sub->addChild(
                        rack::createMenuItem(temposync_support::temposyncLabel(x, true), "", [m, x] {
                            if (auto* q = m->paramQuantities[QuadLFO::RATE_0]) q->setValue((x + 1 + 5) / 13);
                        }));
                }
            }));
        }
        return;
    }
    auto* sq = dynamic_cast<rack::engine::SwitchQuantity*>(m->paramQuantities[QuadLFO::SHAPE_0 + index]);
    if (!sq) return;
    auto* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel("Shape"));
    menu->addChild(new rack::ui::MenuSeparator);
    const int current = static_cast<int>(sq->getValue() - sq->getMinValue());
    for (int j = 0; j < static_cast<int>(sq->labels.size()); ++j)
        menu->addChild(rack::createMenuItem(sq->labels[j], check(j == current),
                                            [sq, j] { sq->setValue(static_cast<float>(j)); }));
    if (current != QuadLFO::LFO::RANDOM_TRIGGER) {
        auto* bq = m->paramQuantities[QuadLFO::BIPOLAR_0 + index];
        const bool bipolar = bq->getValue() > 0.5f;
        menu->addChild(new rack::ui::MenuSeparator);
        menu->addChild(
            rack::createMenuItem("Unipolar (0/10v)", check(!bipolar), [bq] { bq->setValue(0.f); }));
        menu->addChild(rack::createMenuItem("Bipolar (-5/+5v)", check(bipolar), [bq] { bq->setValue(1.f); }));
    }
}

}  // namespace vlk::brevoqz_rack::quadlfo::ui
