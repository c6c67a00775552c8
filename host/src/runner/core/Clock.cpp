#include "Clock.hpp"

#include "../PatchDocumentKeys.hpp"

#include <algorithm>
#include <cmath>

namespace zazivi::runner {

namespace {
// Slower than this the gate would hardly move in any run; faster it stops being a clock.
constexpr double kMinBpm = 1.0;
constexpr double kMaxBpm = 100000.0;
}  // namespace

Clock::Clock() {
    config(0, 0, 2, 0);
    configOutput(0, "Gate");
    configOutput(1, "Reset");
}

void Clock::dataChanged() {
    segment_ = ~uint64_t(0);  // the beat may change without a reset of the clock
    dataError_.clear();
    bpm_ = 120.0;
    beat_ = 60.0 / bpm_;
    json_t* bpm = json_object_get(data(), "bpm");
    if (!bpm) return;
    double v = json_is_number(bpm) ? json_number_value(bpm) : NAN;
    if (!(v >= kMinBpm && v <= kMaxBpm)) {
        dataError_ = "\"bpm\" must be a number from 1 to 100000";
        return;
    }
    bpm_ = v;
    beat_ = 60.0 / bpm_;
    clock_.reset();
}

std::vector<CoreModule::DataKey> Clock::dataKeys() const {
    return {{"bpm", "",
             "the tempo in beats a minute, 1 to 100000 (default 120): output 0 is a 10 V gate for "
             "the first half of each beat, output 1 a 1 ms 10 V reset pulse as the run starts"}};
}

bool Clock::prepare(const std::string&, std::string& error) {
    if (!dataError_.empty()) {
        error = dataError_;
        return false;
    }
    return true;
}

void Clock::process(const ProcessArgs& args) {
    if (clock_.segment() != segment_ || clock_.frames() >= nextChange_) settle();
    outputs[0].setVoltage(gate_);
    outputs[1].setVoltage(reset_);
    clock_.advance(args.sampleRate);
}

// Both outputs move only when the time crosses a half beat or the end of the reset pulse, and the
// time never falls within a segment of the run clock: the levels are worked out at the current
// frame and kept until the first frame that reaches the next such time.
void Clock::settle() {
    const double t = clock_.seconds();
    const double beats = t / beat_;
    const double whole = std::floor(beats);
    // beats - whole is exact for the non-negative beats of a run, so the gate is high exactly while
    // the beats stay below whole + 0.5, and low from there until they reach whole + 1.
    const bool high = beats - whole < 0.5;
    gate_ = high ? 10.f : 0.f;
    const double edge = high ? whole + 0.5 : whole + 1.0;
    const double beat = beat_;
    nextChange_ = clock_.firstFrameWhere(edge * beat, [edge, beat](double s) { return s / beat >= edge; });
    const bool resetHigh = t < kResetSeconds;
    reset_ = resetHigh ? 10.f : 0.f;
    if (resetHigh)
        nextChange_ = std::min(
            nextChange_, clock_.firstFrameWhere(kResetSeconds, [](double s) { return s >= kResetSeconds; }));
    segment_ = clock_.segment();
}

}  // namespace zazivi::runner
