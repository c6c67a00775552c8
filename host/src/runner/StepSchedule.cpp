#include "StepSchedule.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zazivi::runner {

bool fitsFloat(double value) {
    return std::fabs(value) <= double(std::numeric_limits<float>::max());
}

bool StepSchedule::read(json_t* list, const std::string& place, const char* valueName, std::string& error) {
    steps_.clear();
    rewind();
    if (!json_is_array(list)) {
        error = place + ": not an array";
        return false;
    }
    std::vector<Step> steps;
    size_t k;
    json_t* step;
    json_array_foreach(list, k, step) {
        std::string at = place + "[" + std::to_string(k) + "]";
        if (!json_is_array(step) || json_array_size(step) != 2 || !json_is_number(json_array_get(step, 0)) ||
            !json_is_number(json_array_get(step, 1))) {
            error = at + ": not a [time, " + valueName + "] pair";
            return false;
        }
        double t = json_number_value(json_array_get(step, 0));
        double v = json_number_value(json_array_get(step, 1));
        if (!std::isfinite(t) || t < 0.0 || !std::isfinite(v)) {
            error = at + ": a negative or non-finite value";
            return false;
        }
        if (!fitsFloat(v)) {
            error = at + ": the " + valueName + " is too large for a float";
            return false;
        }
        steps.push_back({t, float(v)});
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.seconds < b.seconds; });
    steps_ = std::move(steps);
    return true;
}

void StepSchedule::add(double seconds, float value) {
    auto at = std::upper_bound(steps_.begin(), steps_.end(), seconds,
                               [](double t, const Step& s) { return t < s.seconds; });
    steps_.insert(at, {seconds, value});
    rewind();
}

bool StepSchedule::advanceTo(double seconds, float before) {
    bool taken = false;
    if (next_ > 0 && steps_[next_ - 1].seconds > seconds) {
        rewind(before);
        taken = true;
    }
    while (next_ < steps_.size() && steps_[next_].seconds <= seconds) {
        current_ = steps_[next_++].value;
        taken = true;
    }
    return taken;
}

double StepSchedule::nextSeconds() const {
    return next_ < steps_.size() ? steps_[next_].seconds : std::numeric_limits<double>::infinity();
}

void StepSchedule::rewind(float before) {
    next_ = 0;
    current_ = before;
}

}  // namespace zazivi::runner
