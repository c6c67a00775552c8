#pragma once
// The expanded tuned delay's 12 HP panel: its controls from a layout table, a per-channel level
// meter over the display area, the modulation section, the stereo jacks and the limiter menu.
#include <array>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "delay/DelayLineByFreqExpanded.h"
#include "panel/QZModuleWidget.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::delay {
class DelayLineByFreqExpanded;
}

namespace vlk::brevoqz_rack::delay::ui {

/** One bar per channel: the summed level of both sides, 5 V filling the bar. */
struct DelayLineMeterWidget : rack::widget::Widget, style::StyleParticipant {
    DelayLineByFreqExpanded* module = nullptr;
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    void onStyleChanged() override {}
    /** The filled share (0..1) of channel i's bar. */
    float fill(int i) const;
};

struct DelayLineByFreqExpandedWidget : widgets::QZModuleWidget {
    std::array<widgets::ModulatableKnob*, 7> modulatableKnobs{};
    std::array<rack::widget::Widget*, 28> modOverlays{};
    static int modulatorParamId(int id, int i);

    explicit DelayLineByFreqExpandedWidget(DelayLineByFreqExpanded* module);
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
};

}  // namespace vlk::brevoqz_rack::delay::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoDelayLineByFreqExpanded =
    modelRow<delay::DelayLineByFreqExpanded, delay::ui::DelayLineByFreqExpandedWidget>(
        "BrevoQZDelayLineByFreqExpanded");

}  // namespace vlk::brevoqz_rack
