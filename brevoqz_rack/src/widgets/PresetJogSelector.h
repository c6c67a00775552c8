#pragma once
// A one-line selector in a display area: the current preset, type or mode in the middle and a jog
// arrow at either end. A press on an arrow steps back or forth; a press elsewhere opens the
// subclass's menu. SteppedParamAsPresetJog jogs through the positions of a switch parameter.
#include <functional>
#include <string>

#include <rack.hpp>

#include "GroupedTypeMapper.h"
#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DisplayControls.h"

namespace vlk::brevoqz_rack::widgets {

template <class T>
struct GenericPresetJogSelector : T, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    rack::math::Vec leftJogSize, rightJogSize, leftJogPos, rightJogPos;

    /** Once the box (and module and parameter) are set. */
    virtual void setup() {
        const float w = this->box.size.x, h = this->box.size.y;
        bdw = new BufferedDrawFunctionWidget(rack::math::Vec(0, 0), this->box.size,
                                             [this](NVGcontext* vg) { drawSelector(vg); });
        this->addChild(bdw);
        leftJogSize = rightJogSize = rack::math::Vec(h, h);
        leftJogPos = rack::math::Vec(0, 0);
        rightJogPos = rack::math::Vec(w - h, 0);
    }
    virtual void onPresetJog(int direction) = 0;
    virtual void onShowMenu() = 0;
    virtual std::string getPresetName() = 0;
    /** Whether what is shown changed since the last question (may update the subclass's record). */
    virtual bool isDirty() = 0;
    virtual bool hasPresets() { return true; }
    void onStyleChanged() override {}

    void step() override {
        // The question is asked every frame: a subclass may do its own bookkeeping in it.
        const bool changed = isDirty();
        if (changed && bdw) bdw->dirty = true;
        T::step();
    }

    void onButton(const rack::widget::Widget::ButtonEvent& e) override {
        if (e.action == GLFW_PRESS) {
            if (inSquare(e.pos, leftJogPos, leftJogSize))
                onPresetJog(-1);
            else if (inSquare(e.pos, rightJogPos, rightJogSize))
                onPresetJog(1);
            else
                onShowMenu();
        } else if (e.action != GLFW_RELEASE) {
            return;
        }
        e.consume(this);
        if (bdw) bdw->dirty = true;
    }

    void onDoubleClick(const rack::widget::Widget::DoubleClickEvent& e) override { e.consume(this); }

    void drawSelector(NVGcontext* vg) {
        const float w = this->box.size.x, h = this->box.size.y;
        nvgBeginPath(vg);
        NVGcolor colour = style()->getColor(style::QZStyle::DISPLAY_TEXT);
        if (!hasPresets()) colour.a = 0.3f;
        nvgFillColor(vg, colour);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFontFaceId(vg, style()->fontIdBold(vg));
        nvgFontSize(vg, 9.6f);
        nvgText(vg, w / 2, h / 2, getPresetName().c_str(), nullptr);
        if (!hasPresets()) return;
        constexpr float inset = 3.5433073f;  // 1.2 mm
        const NVGcolor arrow = style()->getColor(style::QZStyle::DISPLAY_HIGHLIGHT);
        nvgBeginPath(vg);
        nvgMoveTo(vg, leftJogPos.x + inset, leftJogPos.y + leftJogSize.y / 2);
        nvgLineTo(vg, leftJogPos.x + leftJogSize.x - inset, leftJogPos.y + inset);
        nvgLineTo(vg, leftJogPos.x + leftJogSize.x - inset, leftJogPos.y + leftJogSize.y - inset);
        nvgFillColor(vg, arrow);
        nvgFill(vg);
        nvgBeginPath(vg);
        nvgMoveTo(vg, rightJogPos.x + rightJogSize.x - inset, rightJogPos.y + rightJogSize.y / 2);
        nvgLineTo(vg, rightJogPos.x + inset, rightJogPos.y + inset);
        nvgLineTo(vg, rightJogPos.x + inset, rightJogPos.y + rightJogSize.y - inset);
        nvgFillColor(vg, arrow);
        nvgFill(vg);
    }

  private:
    static bool inSquare(rack::math::Vec p, rack::math::Vec pos, rack::math::Vec size) {
        return p.x >= pos.x && p.x <= pos.x + size.x && p.y >= pos.y && p.y <= pos.y + size.y;
    }
};

/** Jogs through the labelled positions of a switch parameter, wrapping at both ends; no undo. */
struct SteppedParamAsPresetJog : GenericPresetJogSelector<PlotAreaKnob> {
    int lastValue = -1;

    void setup() override;
    void onPresetJog(int direction) override;
    void onShowMenu() override;
    std::string getPresetName() override;
    bool isDirty() override;

  private:
    rack::engine::SwitchQuantity* switchQuantity();
};

/** What a grouped type menu shows and does: a type's name, the current type (read when a menu
 * opens) and the choice of a type. */
struct GroupedTypeMenu {
    std::function<std::string(int)> nameOf;
    std::function<int()> current;
    std::function<void(int)> choose;
};

/** The types without a group as items, then one submenu per group in display order, marked when
 * it holds the current type and filled when it opens. */
void appendGroupedTypeMenu(rack::ui::Menu* menu, const GroupedTypeMapper& mapper, const GroupedTypeMenu& how,
                           const std::string& noGroup);
/** One group's types, the current one marked. */
void appendTypeGroupMenu(rack::ui::Menu* menu, const GroupedTypeMapper& mapper, const std::string& group,
                         const GroupedTypeMenu& how);

}  // namespace vlk::brevoqz_rack::widgets
