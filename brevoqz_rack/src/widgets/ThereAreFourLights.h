#pragma once
// A control for a parameter with four positions: a column of four light sockets with the current
// position lit (the top socket is the highest value). A click on a socket selects it, dragging
// works as on a slider, and the context menu lists the positions by their engine names.
#include <rack.hpp>

#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::widgets {

template <int positions>
struct ThereAreFourLights : rack::app::SvgSlider, style::StyleParticipant {
    static_assert(positions == 4, "the socket geometry is laid out for four positions");

    BufferedDrawFunctionWidget* bdw = nullptr;
    BufferedDrawFunctionWidgetOnLayer* bdwLight = nullptr;
    float lastHaloBrightness = 0.f;
    float lastClickY = -1.f;

    static constexpr float socketRadius = 3.8385825f;
    static constexpr float haloRadius = 6.0531492f;
    static constexpr float firstRowTop = 2.2145669f;
    static constexpr float rowPitch = 11.515747f;

    static ThereAreFourLights* createCentered(rack::math::Vec centre, rack::engine::Module* module,
                                              int paramId);

    /** The normalised value of position k. */
    static float valueOfPosition(int k) { return static_cast<float>(k) * 0.99f / 3.f + 0.005f; }
    /** The nearest position of a normalised value, halves going up; out-of-range values and NaN
     * give the end positions. */
    static int positionOf(float v);
    /** The centre height of socket row r (row 0 at the top). */
    static float socketCentreY(int row) {
        return firstRowTop + rowPitch * static_cast<float>(row) + socketRadius;
    }

    void step() override;
    void onButton(const ButtonEvent& e) override;
    void onAction(const ActionEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void appendContextMenu(rack::ui::Menu* menu) override;
    void onStyleChanged() override;

  private:
    void markDirty();
    void drawSockets(NVGcontext* vg);
    void drawLitSocket(NVGcontext* vg);
};

extern template struct ThereAreFourLights<4>;

}  // namespace vlk::brevoqz_rack::widgets
