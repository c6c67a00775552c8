#include "Clock.hpp"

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

bool Clock::prepare(const std::string&, std::string& error) {
    if (!dataError_.empty()) {
        error = dataError_;
        return false;
    }
    return true;
}

void Clock::process(const ProcessArgs& args) {
    const double t = clock_.seconds();
    const double phase = t / beat_ - std::floor(t / beat_);
    outputs[0].setVoltage(phase < 0.5 ? 10.f : 0.f);
    outputs[1].setVoltage(t < kResetSeconds ? 10.f : 0.f);
    clock_.advance(args.sampleRate);
}

}  // namespace zazivi::runner
