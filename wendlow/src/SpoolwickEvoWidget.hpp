#pragma once

#include "SpoolwickEvo.hpp"

#include <rack.hpp>

#include <string>

// A filled rounded rectangle that groups controls; drawn behind them.
struct EvoGroupBox : rack::widget::TransparentWidget {
    NVGcolor fill = nvgRGBA(0, 0, 0, 0);
    void draw(const DrawArgs& args) override;
};

// The phrase length in steps, with "Steps" under it.
struct EvoLengthDisplay : rack::widget::TransparentWidget {
    const SharedWord<int>* length = nullptr;
    void draw(const DrawArgs& args) override;
};

struct EvoStaticLabel : rack::widget::TransparentWidget {
    std::string text;
    float fontSize = 9.f;
    bool blur = false;
    bool leftAlign = false;
    void draw(const DrawArgs& args) override;
};

// A large phrase number behind each phrase's controls, drawn in faux bold.
struct EvoPoolNumeral : rack::widget::TransparentWidget {
    std::string text;
    NVGcolor color = nvgRGB(160, 160, 160);
    void draw(const DrawArgs& args) override;
};

struct SpoolwickEvoWidget : rack::app::ModuleWidget {
    explicit SpoolwickEvoWidget(SpoolwickEvo* module);
    ~SpoolwickEvoWidget() override;

  private:
    void addScrewsAndNumerals();
    void addTransportAndModel(SpoolwickEvo* module);
    void addKeyboard(SpoolwickEvo* module);
    void addJacks(SpoolwickEvo* module);
    void addPhraseControls(SpoolwickEvo* module);
    void addLabels();
};
