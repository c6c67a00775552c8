#pragma once

#include "Spoolwick.hpp"

#include <rack.hpp>

#include <string>

// A fixed text drawn centred in its box.
struct StaticLabel : rack::widget::TransparentWidget {
    std::string text;
    void draw(const DrawArgs& args) override;
};

// A lane's step count with the word "Steps" under it.
struct LengthDisplay : rack::widget::TransparentWidget {
    const SharedWord<int>* length = nullptr;
    void draw(const DrawArgs& args) override;
};

// A lane's tempo knob, rounded to whole BPM, with "BPM" under it.
struct BPMDisplay : rack::widget::TransparentWidget {
    const float* bpm = nullptr;
    void draw(const DrawArgs& args) override;
};

struct SpoolwickWidget : rack::app::ModuleWidget {
    explicit SpoolwickWidget(Spoolwick* module);
    ~SpoolwickWidget() override;
};
