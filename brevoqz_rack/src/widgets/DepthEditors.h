#pragma once
// The four modulation depths of every modulatable knob and fader: hidden editors bound to the
// depth parameters (the host reaches them as parameters), and one display per control that draws
// the editor of the input whose "Show Mod " switch is on, keeps those switches exclusive and turns
// to an input whose depth just changed.
#include <array>

#include <rack.hpp>

#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::widgets {

/** Whether the editors step aside for the control underneath (shift + alt held). */
bool depthEditorPassesThrough();

struct ModRingKnob : rack::app::SvgKnob, style::StyleParticipant, HasBDW {
    KnobN* underlyer = nullptr;
    float ringRadius = 0.f;
    rack::math::Vec drawSize;

    /** size: the ring's diameter in px; the box is one millimetre larger. */
    static ModRingKnob* createCentered(rack::math::Vec pos, float size, rack::engine::Module* module,
                                       int paramId);
    void drawWidget(NVGcontext* vg);

    void onHover(const HoverEvent& e) override;
    void onButton(const ButtonEvent& e) override;
    void onHoverScroll(const HoverScrollEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDragMove(const DragMoveEvent& e) override;
    void onDragLeave(const DragLeaveEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void appendContextMenu(rack::ui::Menu* menu) override;
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
};

struct VerticalSliderModulator : rack::app::SvgSlider, style::StyleParticipant, HasBDW {
    VerticalSlider* underlyer = nullptr;
    rack::math::Vec drawSize;

    /** heightMM: 19 for the short fader, 25 for the long one. */
    static VerticalSliderModulator* createCentered(rack::math::Vec pos, float heightMM,
                                                   rack::engine::Module* module, int paramId);
    void drawWidget(NVGcontext* vg);

    void onHover(const HoverEvent& e) override;
    void onButton(const ButtonEvent& e) override;
    void onHoverScroll(const HoverScrollEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDragMove(const DragMoveEvent& e) override;
    void onDragLeave(const DragLeaveEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void appendContextMenu(rack::ui::Menu* menu) override;
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
};

template <class T>
struct ModArcDisplay : rack::widget::Widget {
    modules::QZModule* module = nullptr;
    std::array<T*, 4> editors{};
    float lastDepths[4]{};
    bool firstStepDone = false;

    ModArcDisplay(modules::QZModule* module, rack::math::Vec center, rack::math::Vec size) : module(module) {
        box.size = size;
        box.pos = center.minus(size.div(2));
    }

    void step() override {
        if (!module) {
            Widget::step();
            return;
        }
        for (int i = 0; i < 4; ++i) {
            if (!editors[i] || !editors[i]->getParamQuantity()) continue;
            const float x = editors[i]->getParamQuantity()->getValue();
            if (firstStepDone && x != lastDepths[i]) showMod(i).setValue(1.f);
            lastDepths[i] = x;
        }
        firstStepDone = true;
        makeSwitchesExclusive();
        Widget::step();
    }

    void draw(const DrawArgs& args) override {
        if (!module) return;
        for (int i = 0; i < 4; ++i) {
            if (showMod(i).getValue() > 0.5f) {
                if (editors[i]) editors[i]->drawWidget(args.vg);
                return;
            }
        }
    }

  private:
    rack::engine::Param& showMod(int i) { return module->params[module->numParams + i]; }

    /** A switch newly on turns the other three off; several displays settle the same switches. */
    void makeSwitchesExclusive() {
        auto newlyOn = [&](int i) { return showMod(i).getValue() > 0.5f && !module->showModWasOn[i]; };
        auto onlyThis = [&](int keep) {
            for (int j = 0; j < 4; ++j)
                if (j != keep) showMod(j).setValue(0.f);
        };
        if (newlyOn(0)) onlyThis(0);
        if (newlyOn(1))
            onlyThis(1);
        else if (newlyOn(2))
            onlyThis(2);
        else if (newlyOn(3))
            onlyThis(3);
        for (int i = 0; i < 4; ++i) module->showModWasOn[i] = showMod(i).getValue() > 0.5f;
    }
};

/** The live title line of a depth editor's menu: label and the first line of the value. */
struct BQPParamLabel : rack::ui::MenuLabel {
    modules::BrevoParameterModulationQuantity* quantity = nullptr;
    void step() override;
};

}  // namespace vlk::brevoqz_rack::widgets
