#pragma once
// The Mixer's two panels, knobs (true) or faders (false) for the levels, colour and gain; the
// same display of mute and solo switches with the output meter, modulation section and jacks.
#include <array>

#include <rack.hpp>

#include "mixer/Mixer.h"
#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "framework/QZStyle.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::mixer::ui {

/** Two bars, left over right, of the meter levels the module keeps; full scale is 6 V. */
struct VUWidget : rack::widget::TransparentWidget, style::StyleParticipant {
    Mixer* module = nullptr;
    void drawLayer(const DrawArgs& args, int layer) override;
    void onStyleChanged() override {}
};

template <bool knobs>
struct MixerWidget : widgets::QZModuleWidget {
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, Mixer::nModulated> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * Mixer::nModulated> modOverlays{};
    static int modulatorParamId(int id, int i) { return Mixer::depthParamId(id, i); }

    explicit MixerWidget(Mixer* module);
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    /** One item per polyphonic channel; the chosen one is the meter's. */
    void meterChannelMenu(rack::ui::Menu* menu, Mixer* module);
};

extern template struct MixerWidget<true>;
extern template struct MixerWidget<false>;

}  // namespace vlk::brevoqz_rack::mixer::ui

namespace vlk::brevoqz_rack {

/** The models the plug-in offers for this module, one per panel. */
inline constexpr ModelRow modelBrevoMixer =
    modelRow<mixer::Mixer, mixer::ui::MixerWidget<true>>("BrevoQZMixer");
inline constexpr ModelRow modelBrevoMixerSlider =
    modelRow<mixer::Mixer, mixer::ui::MixerWidget<false>>("BrevoQZMixerSlider");

}  // namespace vlk::brevoqz_rack
