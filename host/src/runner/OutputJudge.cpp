#include "OutputJudge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zazivi::runner {

bool UnboundedModes::inForce(const rack::engine::Module& module) const {
    if (always) return true;
    for (const auto& [id, value] : params)
        if (std::fabs(module.params[size_t(id)].getValue() - value) <= 0.5f) return true;
    return false;
}

std::string violationText(const Violation& v) {
    if (v.stayedNonFinite)
        return " went non-finite and did not restart within " + std::to_string(OutputJudge::kRestartFrames) +
               " samples";
    if (!std::isfinite(v.value)) return " went non-finite";
    char text[80];
    std::snprintf(text, sizeof text, " reached %.5g V, past its bound of %.5g V,", double(v.value),
                  double(v.bound));
    return text;
}

void OutputJudge::look(const rack::engine::Module& module, int64_t frame) {
    if (violation_.found) return;
    bool nonFinite = false;
    for (int out = 0; out < module.getNumOutputs(); ++out) {
        const auto& port = module.outputs[size_t(out)];
        const int n = std::clamp(int(port.channels), 1, rack::engine::PORT_MAX_CHANNELS);
        for (int c = 0; c < n; ++c) {
            const float v = port.voltages[c];
            if (std::isfinite(v)) {
                if (judge_ == Judge::Bound && std::fabs(v) > bound_) {
                    violation_ = {true, out, c, v, frame, false, bound_};
                    return;
                }
                continue;
            }
            if (judge_ != Judge::Restarting) {
                violation_ = {true, out, c, v, frame, false};
                return;
            }
            // A stretch ends once every output has stayed finite for kRestartFrames samples.
            if (!stretch_.found || frame - lastNonFinite_ > kRestartFrames)
                stretch_ = {true, out, c, v, frame, true};
            nonFinite = true;
        }
    }
    if (!nonFinite) return;
    lastNonFinite_ = frame;
    if (frame - stretch_.frame >= kRestartFrames) violation_ = stretch_;
}

}  // namespace zazivi::runner
