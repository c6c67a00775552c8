#pragma once
// The base of every panel: routes the children it is given to the host's registries, keeps
// computed parameter names fresh, redraws on style changes, selects a modulation view with Alt+1
// to Alt+4, attaches every styled widget to the global or the module's own style, and offers the
// style menus ("Use Global Style", "Skin", "Colors", "Value Displays") and two menu builders.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <rack.hpp>

#include "BrevoQZ.h"
#include "framework/QZModule.h"
#include "framework/QZStyle.h"

namespace vlk::brevoqz_rack::widgets {

struct QZModuleWidget : rack::app::ModuleWidget, style::StyleParticipant {
    int32_t nameRefreshCountdown = 0;
    double lastNameRefreshTime = -100.0;  // host clock seconds; the first check refreshes at once

    /** Routes parameters, ports and lights to the host's registries; anything else is a child. */
    void addChild(rack::widget::Widget* w);

    void onStyleChanged() override { dirtyFB(this); }
    static void dirtyFB(rack::widget::Widget* w);
    void onHoverKey(const HoverKeyEvent& e) override;
    void step() override;
    virtual void selectModulator(int n) { (void)n; }
    virtual void appendModuleSpecificMenu(rack::ui::Menu* menu) { (void)menu; }
    void appendContextMenu(rack::ui::Menu* menu) override;

    /** Builds the display areas: one over a "BlankVCO" face, one per LCDBackground child, each
     * listing the children whose centre lies inside it. */
    void addLCDDisplays();
    /** Attaches every styled widget of the panel to the global style or the module's own. */
    void resetStyleCouplingToModule();

    static void addSelectionMenu(rack::ui::Menu* menu, rack::engine::ParamQuantity* pq,
                                 const std::vector<std::pair<std::string, int>>& choices);
    static void addSelectionMenu(rack::ui::Menu* menu, rack::engine::ParamQuantity* pq);

    /** "Ch 1" to "Ch 16", the one `channel` holds marked; choosing one stores its index. */
    static void addPolyChannelMenu(rack::ui::Menu* menu, std::atomic<int>& channel);
    /** The bottom jack row of the stereo utility panels: inputs firstInput and firstInput + 1 in
     * columns 1 and 2, outputs firstOutput and firstOutput + 1 in columns 3 and 4, each pair named
     * to the connection menus as a stereo pair. */
    void addStereoAudioJacks(int firstInput, int firstOutput);

    /** The clock input's choice; M keeps its ClockProcessor as `clockProc`. */
    template <class M>
    void addClockMenu(rack::ui::Menu* menu) {
        auto* m = dynamic_cast<M*>(module);
        if (!m) return;
        using Clock = std::remove_reference_t<decltype(m->clockProc)>;
        menu->addChild(new rack::ui::MenuSeparator);
        auto style = m->clockProc.clockStyle.load();
        menu->addChild(rack::createMenuItem("Clock in QuarterNotes", CHECKMARK(style == Clock::QUARTER_NOTE),
                                            [m] { m->clockProc.clockStyle = Clock::QUARTER_NOTE; }));
        menu->addChild(rack::createMenuItem("Clock in BPM CV", CHECKMARK(style == Clock::BPM_CV),
                                            [m] { m->clockProc.clockStyle = Clock::BPM_CV; }));
    }

  protected:
    modules::QZModule* qzModule() { return dynamic_cast<modules::QZModule*>(module); }
};

/** A finished panel with its faceplate "res/faceplates/<slug>.svg"; the panel keeps its size. */
template <class W>
struct WithFaceplate : W {
    template <class M>
    explicit WithFaceplate(M* module) : W(module) {
        using Registered = rack::RegisteredModel<M, WithFaceplate<W>>;
        if (!Registered::model) return;
        const rack::math::Vec size = this->box.size;
        this->setPanel(rack::window::Svg::load(
            rack::asset::plugin(pluginInstance, "res/faceplates/" + Registered::model->slug + ".svg")));
        this->box.size = size;
    }
};

}  // namespace vlk::brevoqz_rack::widgets
