#include "unisonhelper/UnisonHelperCVExpander.h"

#include <charconv>

#include "unisonhelper/UnisonHelperCVExpanderWidget.h"

namespace vlk::brevoqz_rack::unisonhelper {

UnisonHelperCVExpander::UnisonHelperCVExpander() {
    config(0, NUM_INPUTS, NUM_OUTPUTS, 0);
}

UnisonHelper* UnisonHelperCVExpander::findUnisonHelper() {
    rack::engine::Module* left = leftExpander.module;
    // Asked every sample: with nothing on the left no model is read.
    if (!left) return nullptr;
    // A row is finite and has no cycles, so the walk ends.
    rack::plugin::Model* const expanderModel = modelUnisonHelperCVExpander.model();
    while (left && left->model == expanderModel && expanderModel) left = left->leftExpander.module;
    if (!left) return nullptr;
    rack::plugin::Model* const helperModel = modelUnisonHelper.model();
    if (!helperModel || left->model != helperModel) return nullptr;
    return dynamic_cast<UnisonHelper*>(left);
}

void UnisonHelperCVExpander::showDisconnected() {
    statusLines[0].publish("DISCONNECTED");
    statusLines[1].publish("");
    statusLines[2].publish("");
}

void UnisonHelperCVExpander::onExpanderChange(const ExpanderChangeEvent& e) {
    (void)e;
    UnisonHelper* found = findUnisonHelper();
    unisonModule = found;
    if (!found) showDisconnected();
}

void UnisonHelperCVExpander::relink() {
    // Only the direct neighbour hears of a change, so an expander further down a chain checks its
    // way to the UnisonHelper on every sample: a removed UnisonHelper is never reached through a
    // stale link.
    UnisonHelper* found = findUnisonHelper();
    UnisonHelper* had = unisonModule.load(std::memory_order_relaxed);
    if (found == had) return;
    unisonModule = found;
    if (!found) showDisconnected();
}

void UnisonHelperCVExpander::process(const ProcessArgs& args) {
    (void)args;
    relink();
    UnisonHelper* u = unisonModule.load(std::memory_order_relaxed);
    if (!u) return;

    for (int k = 0; k < nCVs; ++k) {
        const rack::engine::Input& cv = inputs[CV_0 + k];
        const int channels = cv.getChannels();
        if (channels == 0) continue;
        for (int j = 0; j <= u->lastSubVCO; ++j) {
            rack::engine::Output& out = outputs[FIRST_OUTPUT + 4 * k + j];
            out.setChannels(u->subVCOChannelCount[j]);
            if (channels == 1) {
                for (int s = 0; s < rack::engine::PORT_MAX_CHANNELS; ++s) out.setVoltage(cv.getVoltage(0), s);
                continue;
            }
            for (int s = 0; s < rack::engine::PORT_MAX_CHANNELS; ++s) {
                const int c = u->slotInputChannel[j][s];
                if (c >= 0) out.setVoltage(c < rack::engine::PORT_MAX_CHANNELS ? cv.getVoltage(c) : 0.f, s);
            }
        }
    }

    if (statusCounter == 0) {
        char text[modules::StatusText::capacity + 1];
        statusLines[0].publish("CONNECTED");
        char* end = std::to_chars(text, text + sizeof text - 8, u->inputChannelCount).ptr;
        for (char ch : std::string_view(" IN")) *end++ = ch;
        statusLines[1].publish(std::string_view(text, static_cast<size_t>(end - text)));
        end = std::to_chars(text, text + sizeof text - 8, u->voiceCount).ptr;
        for (char ch : std::string_view(" VOICES")) *end++ = ch;
        statusLines[2].publish(std::string_view(text, static_cast<size_t>(end - text)));
    }
    ++statusCounter;  // wraps from 255 to 0: a refresh every 256 samples
}

}  // namespace vlk::brevoqz_rack::unisonhelper
