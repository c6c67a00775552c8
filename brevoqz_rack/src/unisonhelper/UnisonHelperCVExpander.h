#pragma once
// The UnisonHelper's CV expander: two polyphonic CV inputs laid out like the UnisonHelper's pitch
// input, each copied to every sub-VCO channel that plays a voice of its channel, one output per CV
// and sub VCO. It serves the UnisonHelper on its left, directly or through other expanders.
#include <atomic>
#include <cstdint>
#include <string>

#include <rack.hpp>

#include "framework/QZModule.h"
#include "framework/StatusText.h"
#include "unisonhelper/UnisonHelper.h"

namespace vlk::brevoqz_rack::unisonhelper {

class UnisonHelperCVExpander : public modules::QZModule {
  public:
    static constexpr int nCVs = 2;
    enum InputIds { CV_0 = 0, NUM_INPUTS = nCVs };
    enum OutputIds { FIRST_OUTPUT = 0, NUM_OUTPUTS = 4 * nCVs };

    /** The UnisonHelper served, or null; never owned. */
    std::atomic<UnisonHelper*> unisonModule{nullptr};
    // Written by process and onExpanderChange, which the host never runs at once (one writer at a
    // time, as the hand-over needs); read by the panel.
    modules::StatusText statusLines[3];
    uint8_t statusCounter = 0;

    UnisonHelperCVExpander();

    std::string getName() override { return "UnisonHelperCVExpander"; }
    void onExpanderChange(const ExpanderChangeEvent& e) override;
    void process(const ProcessArgs& args) override;

    /** The UnisonHelper left of this module, directly or past a run of expanders; null when none. */
    UnisonHelper* findUnisonHelper();

  private:
    void showDisconnected();
    void relink();
};

}  // namespace vlk::brevoqz_rack::unisonhelper
