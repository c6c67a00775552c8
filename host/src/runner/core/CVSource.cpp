#include "CVSource.hpp"

#include "../PatchDocumentKeys.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zazivi::runner {

CVSource::CVSource() {
    config(0, 0, kOutputs, 0);
    for (int i = 0; i < kOutputs; ++i) configOutput(i, "CV " + std::to_string(i + 1));
}

void CVSource::dataChanged() {
    segment_ = ~uint64_t(0);  // new step lists, taken again at the next sample
    dataError_.clear();
    if (!parse(dataError_)) plans_ = {};
    usedCount_ = 0;
    for (int i = 0; i < kOutputs; ++i)
        if (plans_[i].used) usedOutputs_[usedCount_++] = i;
    clock_.reset();
}

bool CVSource::parse(std::string& error) {
    plans_ = {};
    json_t* list = json_object_get(data(), "outputs");
    if (!json_is_array(list)) {
        error = "\"data\" needs an \"outputs\" array";
        return false;
    }
    if (json_array_size(list) > size_t(kOutputs)) {
        error = "\"outputs\" has " + std::to_string(json_array_size(list)) + " entries; at most 8";
        return false;
    }
    size_t i;
    json_t* entry;
    json_array_foreach(list, i, entry) {
        std::string place = "\"outputs\"[" + std::to_string(i) + "]";
        if (json_is_null(entry)) continue;
        if (!json_is_object(entry)) {
            error = place + " is not an object";
            return false;
        }
        OutputPlan& plan = plans_[i];
        plan.used = true;
        if (json_t* channels = json_object_get(entry, "channels")) {
            if (!json_is_integer(channels) || json_integer_value(channels) < 1 ||
                json_integer_value(channels) > rack::engine::PORT_MAX_CHANNELS) {
                error = place + ": \"channels\" must be 1 to 4";
                return false;
            }
            plan.channels = int(json_integer_value(channels));
        }
        json_t* voltage = json_object_get(entry, "voltage");
        json_t* steps = json_object_get(entry, "steps");
        if ((voltage != nullptr) == (steps != nullptr)) {
            error = place + " needs either \"voltage\" or \"steps\"";
            return false;
        }
        if (voltage) {
            if (!json_is_number(voltage) || !std::isfinite(json_number_value(voltage))) {
                error = place + ": \"voltage\" is not a number";
                return false;
            }
            if (!fitsFloat(json_number_value(voltage))) {
                error = place + ": \"voltage\" is too large for a float";
                return false;
            }
            plan.steps.add(0.0, float(json_number_value(voltage)));
            continue;
        }
        if (!plan.steps.read(steps, place + ".steps", "voltage", error)) return false;
    }
    return true;
}

std::vector<CoreModule::DataKey> CVSource::dataKeys() const {
    return {
        {"outputs", "", "a list of up to 8 entries, entry i for output i (null leaves that output unused)"},
        {"voltage", "outputs", "the voltage the output holds from the start"},
        {"steps", "outputs",
         "[[time_s, volts], ...] in place of \"voltage\": the output takes each "
         "step's voltage at its time (0 V before the first)"},
        {"channels", "outputs", "how many channels the output carries, 1 to 4 (default 1), each the same"}};
}

void CVSource::checkDataKeys(const std::string& place, std::vector<std::string>& warnings) const {
    std::vector<std::string_view> keys, outputKeys;
    for (const DataKey& k : dataKeys()) (k.within.empty() ? keys : outputKeys).push_back(k.key);
    warnUnknownKeys(data(), keys, place, warnings);
    size_t i;
    json_t* entry;
    json_array_foreach(json_object_get(data(), "outputs"), i, entry)
        warnUnknownKeys(entry, outputKeys, place + ".outputs[" + std::to_string(i) + "]", warnings);
}

bool CVSource::prepare(const std::string&, std::string& error) {
    if (!data()) {
        error = "\"data\" needs an \"outputs\" array";
        return false;
    }
    if (!dataError_.empty()) {
        error = dataError_;
        return false;
    }
    return true;
}

void CVSource::process(const ProcessArgs& args) {
    if (clock_.segment() != segment_ || clock_.frames() >= nextStep_) takeSteps();
    for (int k = 0; k < usedCount_; ++k) {
        const int i = usedOutputs_[k];
        const OutputPlan& plan = plans_[i];
        auto& out = outputs[i];
        out.setChannels(plan.channels);
        for (int c = 0; c < plan.channels; ++c) out.setVoltage(plan.steps.current(), c);
    }
    clock_.advance(args.sampleRate);
}

// The step lists are walked forwards only (a reset rewinds them to 0 V), and within a segment of
// the run clock the time never falls: until the first frame that reaches the earliest step still
// ahead, walking them would take nothing.
void CVSource::takeSteps() {
    const double elapsed = clock_.seconds();
    double next = std::numeric_limits<double>::infinity();
    for (int k = 0; k < usedCount_; ++k) {
        StepSchedule& steps = plans_[usedOutputs_[k]].steps;
        steps.advanceTo(elapsed);
        next = std::min(next, steps.nextSeconds());
    }
    nextStep_ = clock_.firstFrameWhere(next, [next](double s) { return s >= next; });
    segment_ = clock_.segment();
}

}  // namespace zazivi::runner
