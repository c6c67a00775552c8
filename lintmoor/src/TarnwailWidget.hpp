#pragma once

#include "PanelParts.hpp"
#include "Tarnwail.hpp"

#include <rack.hpp>

#include <string>

// One cell per channel under the wave buttons: the wave name, the sequencer's step, or the
// settings and recording state of the channel being set.
struct WaveDisplay : rack::widget::TransparentWidget {
    Tarnwail* module = nullptr;
    const float* cellX = nullptr;  // mm
    float cellWidth = 13.5f;       // mm
    float cellHeight = 4.6f;       // mm

    void draw(const DrawArgs& args) override;

    // What cell `channel` shows, and whether it is highlighted.
    std::string cellText(int channel, bool* highlighted) const;
};

struct TarnwailWidget : rack::app::ModuleWidget, PanelCaptions {
    static const float xButton[Tarnwail::CHANNELS];

    bool knobs;

    TarnwailWidget(Tarnwail* module, bool knobs = false);
    ~TarnwailWidget() override;
    void appendContextMenu(rack::ui::Menu* menu) override;

  private:
    Tarnwail* tarnwail();
    void appendChannelMenu(rack::ui::Menu* menu, int channel);
};

struct TarnwailKnobsWidget : TarnwailWidget {
    explicit TarnwailKnobsWidget(TarnwailKnobs* module);
    ~TarnwailKnobsWidget() override;
};
