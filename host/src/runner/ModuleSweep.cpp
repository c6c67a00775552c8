#include "ModuleSweep.hpp"

#include "AllocationCounter.hpp"

#include <rack/engine/ParamQuantity.hpp>

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zazivi::runner {

namespace {

// Short runs keep one model's whole check at a few seconds under the sanitizers. After a change,
// process is watched for a few blocks of 64 samples while what the change asked for is made
// elsewhere and installed, then for a few more once it has settled; it must not allocate in any of
// them (only the audio thread's allocations are counted: a worker may allocate).
constexpr int64_t kSettleFrames = 256;
constexpr int64_t kCountedFrames = 256;
constexpr int kGridPoints = 16;  // the two ends of every range, then seeded random positions
// Grid points whose outputs left the bound are named up to this many; the rest are counted.
constexpr int kNamedGridFailures = 4;
constexpr int64_t kGridFrames = 256;
constexpr int64_t kStepHold = 48;  // samples each +-10 V step holds its level
// A bad value lasts a few samples; outputs are judged again after one block of 64 samples of sane
// input, for a few blocks.
constexpr int64_t kBadFrames = 16;
constexpr int64_t kRecoverySettle = 64;
constexpr int64_t kRecoveryFrames = 192;
// Selectors with many values (a wavetable index, a note) are stepped through this many of them.
constexpr int kMaxSteppedValues = 17;
constexpr int kChannelCounts[] = {1, 2, 4, 16};
constexpr float kBadValues[] = {1e30f, -1e30f, NAN, INFINITY, -INFINITY};

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", double(v));
    return text;
}

std::string badName(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+inf V" : "-inf V";
    return (v > 0 ? "+" : "") + number(v) + " V";
}

// The whole values a stepped parameter takes, at most kMaxSteppedValues of them spread evenly.
std::vector<float> steppedValues(const rack::engine::ParamQuantity& q) {
    const float lo = std::ceil(q.minValue);
    const float hi = std::floor(q.maxValue);
    std::vector<float> values;
    if (!(hi >= lo)) return values;
    const int count = int(hi - lo) + 1;
    const int taken = std::min(count, kMaxSteppedValues);
    for (int i = 0; i < taken; ++i) {
        float v = taken == 1 ? lo : std::round(lo + (hi - lo) * float(i) / float(taken - 1));
        if (values.empty() || values.back() != v) values.push_back(v);
    }
    return values;
}

bool stepped(const rack::engine::ParamQuantity* q) {
    return q && (q->snapEnabled || dynamic_cast<const rack::engine::SwitchQuantity*>(q));
}

}  // namespace

ModuleSweep::ModuleSweep(RackHarness& harness, rack::engine::Module& module, SweepOptions options,
                         ProcessWatchdog& watchdog, ModeMenu* menu)
    : harness_(harness),
      module_(module),
      options_(std::move(options)),
      watchdog_(watchdog),
      menu_(menu),
      signalState_(uint32_t(options_.seed * 2246822519u) | 1u),
      gridState_(uint32_t(options_.seed * 3266489917u) | 1u),
      stepLevels_(size_t(module.getNumInputs()) * rack::engine::PORT_MAX_CHANNELS, 0.f) {
    for (int o = 0; o < module_.getNumOutputs(); ++o) harness_.holdOutput(module_, o);
    patchInputs(1);
}

uint32_t ModuleSweep::next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void ModuleSweep::patchInputs(int channels) {
    channels_ = std::min(channels, rack::engine::PORT_MAX_CHANNELS);
    for (int i = 0; i < module_.getNumInputs(); ++i) harness_.feedInput(module_, i, channels);
}

void ModuleSweep::setParam(int id, float value) {
    harness_.inContext([&] {
        if (auto* q = module_.getParamQuantity(id)) q->setImmediateValue(value);
    });
}

void ModuleSweep::defaultParams() {
    for (int id = 0; id < module_.getNumParams(); ++id)
        if (auto* q = module_.getParamQuantity(id)) setParam(id, q->getDefaultValue());
}

void ModuleSweep::gridPoint(int point) {
    for (int id = 0; id < module_.getNumParams(); ++id) {
        auto* q = module_.getParamQuantity(id);
        if (!q) continue;
        const float u = point == 0 ? 0.f : point == 1 ? 1.f : gridUniform();
        setParam(id, q->minValue + u * (q->maxValue - q->minValue));
    }
}

std::string ModuleSweep::pointText(int point) const {
    std::string text = "grid point " + std::to_string(point) + " of seed " + std::to_string(options_.seed);
    if (!options_.verbose) return text;
    text += " (";
    for (int id = 0; id < module_.getNumParams(); ++id) {
        if (id > 0) text += " ";
        text += "p" + std::to_string(id) + "=" + number(module_.params[size_t(id)].getValue());
    }
    return text + ")";
}

float ModuleSweep::feedVoltage(const Run& r, int64_t frame, int input, int channel) {
    switch (r.feed) {
        case Feed::Steps: {
            float& level = stepLevels_[size_t(input * rack::engine::PORT_MAX_CHANNELS + channel)];
            if (frame % kStepHold == 0) level = float(int(random() % 3u) - 1) * 10.f;
            return level;
        }
        case Feed::Ramps:
            // One slow rise from -10 V to +10 V over the run, each input a little behind the last.
            return -10.f + 20.f * float((frame + input * 16) % r.frames) / float(r.frames);
        case Feed::Bad:
            if (frame < r.badFrames) return r.badValue;
            break;
        case Feed::Noise:
            break;
    }
    return float(random()) * (20.f / 4294967296.f) - 10.f;
}

// Nothing in this loop allocates, so whatever the counter sees comes from the module.
ModuleSweep::Outcome ModuleSweep::run(const std::string& what, const Run& r) {
    ++cases_;
    Outcome o;
    const int numInputs = module_.getNumInputs();
    const int numOutputs = module_.getNumOutputs();
    const bool counting = options_.countAllocations && r.countFrom >= 0;
    if (counting) AllocationCounter::reset();
    watchdog_.arm(options_.model, what);
    for (int64_t f = 0; f < r.frames; ++f) {
        for (int i = 0; i < numInputs; ++i)
            for (int c = 0; c < channels_; ++c)
                module_.inputs[size_t(i)].voltages[c] = feedVoltage(r, f, i, c);
        const bool count = counting && f >= r.countFrom;
        if (count) AllocationCounter::begin();
        harness_.step();
        if (count) AllocationCounter::end();
        watchdog_.tick();
        if (o.violated || f < r.judgeFrom) continue;
        for (int out = 0; out < numOutputs && !o.violated; ++out) {
            const auto& port = module_.outputs[size_t(out)];
            const int n = std::clamp(int(port.channels), 1, rack::engine::PORT_MAX_CHANNELS);
            for (int c = 0; c < n; ++c) {
                const float v = port.voltages[c];
                if (!std::isfinite(v) || (r.judge == Judge::Bound && std::fabs(v) > options_.bound)) {
                    o = {true, out, c, v, f, 0};
                    break;
                }
            }
        }
    }
    watchdog_.disarm();
    if (counting) o.allocations = AllocationCounter::count();
    return o;
}

std::string ModuleSweep::describe(const Outcome& o, const std::string& what) const {
    std::string text = "output " + std::to_string(o.output);
    const auto* info =
        size_t(o.output) < module_.outputInfos.size() ? module_.outputInfos[size_t(o.output)] : nullptr;
    if (info && !info->name.empty()) text += " \"" + info->name + "\"";
    if (o.channel > 0) text += " channel " + std::to_string(o.channel);
    text += std::isfinite(o.value) ? " reached " + number(o.value) + " V" : " went non-finite";
    return text + " at sample " + std::to_string(o.frame) + " " + what;
}

bool ModuleSweep::settledCase(const std::string& what, std::vector<std::string>& failures) {
    Run r;
    r.frames = kSettleFrames + kCountedFrames;
    r.countFrom = 0;
    Outcome o = run(what, r);
    if (o.allocations > 0) {
        failures.push_back("process allocated on the heap " + std::to_string(o.allocations) +
                           " times in the " + std::to_string(r.frames) + " samples " + what);
        return false;
    }
    if (o.violated) {
        failures.push_back(describe(o, what));
        return false;
    }
    return true;
}

void ModuleSweep::sweepStepped(std::vector<std::string>& failures) {
    for (int id = 0; id < module_.getNumParams(); ++id) {
        auto* q = module_.getParamQuantity(id);
        if (!stepped(q)) continue;
        const std::string name = q->name.empty() ? "parameter " + std::to_string(id) : "\"" + q->name + "\"";
        for (float v : steppedValues(*q)) {
            setParam(id, v);
            const std::string label = harness_.inContext([&] { return q->getDisplayValueString(); });
            if (!settledCase("after " + name + " (parameter " + std::to_string(id) + ") was set to " +
                                 number(v) + (label.empty() ? "" : " (" + label + ")"),
                             failures))
                break;  // one failure per parameter tells enough
        }
        setParam(id, q->getDefaultValue());
    }
}

void ModuleSweep::sweepChannels(std::vector<std::string>& failures) {
    if (module_.getNumInputs() == 0) return;
    for (int channels : kChannelCounts) {
        patchInputs(channels);
        std::string what = "after every input was given " + std::to_string(channels) + " channels";
        if (channels > rack::engine::PORT_MAX_CHANNELS) {
            const int held = module_.inputs[0].getChannels();
            if (held != rack::engine::PORT_MAX_CHANNELS)
                failures.push_back("an input given " + std::to_string(channels) + " channels holds " +
                                   std::to_string(held) + " instead of this host's " +
                                   std::to_string(rack::engine::PORT_MAX_CHANNELS));
            what += " (held at " + std::to_string(held) + ")";
        }
        if (!settledCase(what, failures)) break;
    }
    patchInputs(1);
}

void ModuleSweep::sweepMenu(std::vector<std::string>& failures) {
    if (!menu_) return;
    const std::vector<std::string> choices = menu_->choices();
    for (size_t i = 0; i < choices.size(); ++i) {
        const std::string what = "after the menu choice \"" + choices[i] + "\"";
        watchdog_.arm(options_.model, "choosing \"" + choices[i] + "\" in the context menu");
        const bool made = menu_->choose(i);
        watchdog_.disarm();
        if (made) settledCase(what, failures);
    }
}

void ModuleSweep::warmUp() {
    Run r;
    r.frames = 4 * kSettleFrames;
    r.judgeFrom = r.frames;
    run("while warming up with noise", r);
    --cases_;
}

void ModuleSweep::sweepModes(std::vector<std::string>& failures) {
    defaultParams();
    // The menu's choices stay made; the grid starts from the state before them.
    json_t* before = harness_.inContext([&] { return harness_.engine().moduleToJson(&module_); });
    sweepStepped(failures);
    sweepChannels(failures);
    sweepMenu(failures);
    harness_.loadState(module_, before);
    json_decref(before);
    warmUp();  // what the restored state needs is made before the grid counts
}

void ModuleSweep::sweepGrid(std::vector<std::string>& failures) {
    struct FeedCase {
        Feed feed;
        const char* label;
    };
    const FeedCase feeds[] = {
        {Feed::Steps, "+-10 V steps"}, {Feed::Noise, "audio-rate noise"}, {Feed::Ramps, "slow ramps"}};
    bool allocationReported = false;
    int boundFailures = 0;
    for (int point = 0; point < kGridPoints; ++point) {
        gridPoint(point);
        const int channels = point % 2 == 0 ? 1 : 4;
        patchInputs(channels);
        const std::string at = pointText(point);
        uint64_t allocations = 0;
        for (const auto& feed : feeds) {
            Run r;
            r.feed = feed.feed;
            r.frames = kGridFrames;
            // Moving knobs can change modes too (a stage count, a type): process must not allocate.
            r.countFrom = 0;
            const std::string what = "with " + std::string(feed.label) + " on " + std::to_string(channels) +
                                     " channel(s) of every input, " + at;
            Outcome o = run(what, r);
            allocations += o.allocations;
            if (o.violated) {
                if (boundFailures++ < kNamedGridFailures) failures.push_back(describe(o, what));
                break;
            }
        }
        if (allocations > 0 && !allocationReported) {
            failures.push_back("process allocated on the heap " + std::to_string(allocations) +
                               " times after the parameters moved to " + at);
            allocationReported = true;
        }
    }
    if (boundFailures > kNamedGridFailures)
        failures.push_back("outputs also left the bound at " +
                           std::to_string(boundFailures - kNamedGridFailures) + " more of the " +
                           std::to_string(kGridPoints) + " grid points");
    patchInputs(1);
}

void ModuleSweep::sweepNonFinite(std::vector<std::string>& failures) {
    if (module_.getNumInputs() == 0) return;
    int point = kGridPoints;
    for (float bad : kBadValues) {
        gridPoint(point);
        const std::string at = pointText(point++);
        Run r;
        r.feed = Feed::Bad;
        r.badValue = bad;
        r.badFrames = kBadFrames;
        r.judgeFrom = kBadFrames + kRecoverySettle;
        r.frames = r.judgeFrom + kRecoveryFrames;
        r.judge = Judge::Finite;
        const std::string what = "of noise after " + std::to_string(kBadFrames) + " samples of " +
                                 badName(bad) + " on every input (" + std::to_string(kRecoverySettle) +
                                 " samples allowed to recover; parameters at " + at + ")";
        Outcome o = run(what, r);
        if (o.violated) failures.push_back(describe(o, what));
    }
}

}  // namespace zazivi::runner
