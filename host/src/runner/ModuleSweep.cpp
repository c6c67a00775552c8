#include "ModuleSweep.hpp"

#include "AllocationCounter.hpp"
#include "TaskPoints.hpp"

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
// A fresh module hears a bad value in each of its first blocks, while the effects, voices or tables
// those blocks ask for may still be on their way from a background task.
constexpr int64_t kBlockFrames = 64;
constexpr int kFirstBlocks = 4;
// The knob sweep sets every knob anew this often.
constexpr int64_t kKnobStepFrames = 16;
// Selectors with many values (a wavetable index, a note) are stepped through this many of them.
constexpr int kMaxSteppedValues = 17;
constexpr int kChannelCounts[] = {1, 2, 4, 16};
// A few samples of each, and then 10 ms at 48 kHz of a huge and a non-finite value, time enough for
// followers and slow controls to take them in. Huge values come first: a module that latches a
// non-finite value fails every case after it.
constexpr int kLongBadBlocks = 8;
struct BadInput {
    float value;
    int blocks;  // 1: kBadFrames samples; more: whole blocks
};
constexpr BadInput kBadInputs[] = {{1e30f, 1},    {-1e30f, 1},    {1e30f, kLongBadBlocks}, {NAN, 1},
                                   {INFINITY, 1}, {-INFINITY, 1}, {NAN, kLongBadBlocks}};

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
      signal_(Xorshift32::fromSeed(options_.seed, 2246822519u)),
      grid_(Xorshift32::fromSeed(options_.seed, 3266489917u)),
      stepLevels_(size_t(module.getNumInputs()) * rack::engine::PORT_MAX_CHANNELS, 0.f),
      sinePhases_(stepLevels_.size(), 0.0) {
    for (int o = 0; o < module_.getNumOutputs(); ++o) harness_.holdOutput(module_, o);
    patchInputs(1);
}

void ModuleSweep::patchInputs(int channels) {
    channels_ = std::min(channels, rack::engine::PORT_MAX_CHANNELS);
    inputsFed_ = module_.getNumInputs();
    for (int i = 0; i < inputsFed_; ++i) harness_.feedInput(module_, i, channels);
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

void ModuleSweep::moveKnobs(int64_t frame, int64_t frames) {
    // Each knob runs from one end of its range to the other and back once, twice or three times over
    // the run, from its own starting point, so knobs meet in changing combinations.
    for (int id = 0; id < module_.getNumParams(); ++id) {
        auto* q = module_.getParamQuantity(id);
        if (!q || stepped(q)) continue;
        double x = double(frame) / double(frames) * double(1 + id % 3) + 0.6180339887 * double(id);
        x -= std::floor(x);
        const float u = float(1.0 - std::fabs(2.0 * x - 1.0));
        setParam(id, q->minValue + u * (q->maxValue - q->minValue));
    }
}

std::string ModuleSweep::paramsText() const {
    if (!options_.verbose) return "";
    std::string text = " (";
    for (int id = 0; id < module_.getNumParams(); ++id) {
        if (id > 0) text += " ";
        text += "p" + std::to_string(id) + "=" + number(module_.params[size_t(id)].getValue());
    }
    return text + ")";
}

std::string ModuleSweep::pointText(int point) const {
    return "grid point " + std::to_string(point) + " of seed " + std::to_string(options_.seed) + paramsText();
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
            if (frame % kBlockFrames < r.badFrames && frame / kBlockFrames < r.badBlocks) return r.badValue;
            break;
        case Feed::Sines: {
            // +-10 V at 40 Hz to 2 kHz, a frequency for each input channel.
            const size_t k = size_t(input * rack::engine::PORT_MAX_CHANNELS + channel);
            double& phase = sinePhases_[k];
            const float v = 10.f * float(std::sin(2.0 * M_PI * phase));
            phase += 40.0 * double(1 + (k * 7) % 50) / double(harness_.sampleRate());
            phase -= std::floor(phase);
            return v;
        }
        case Feed::Noise:
            break;
    }
    return signal_.volts();
}

// Nothing in this loop allocates, so whatever the counter sees comes from the module.
ModuleSweep::Outcome ModuleSweep::run(const std::string& what, const Run& r) {
    ++cases_;
    Outcome o;
    const int numInputs = inputsFed_;
    const bool counting = options_.countAllocations && r.countFrom >= 0;
    if (counting) AllocationCounter::reset();
    std::fill(sinePhases_.begin(), sinePhases_.end(), 0.0);
    OutputJudge judge(options_.bound, r.judge);
    if (options_.unbounded.inForce(module_)) judge.allowRestarts();
    watchdog_.arm(options_.model, what);
    for (int64_t f = 0; f < r.frames; ++f) {
        if (r.moveKnobs && f % kKnobStepFrames == 0) {
            moveKnobs(f, r.frames);
            // Once in a mode without a bound, the level stays the mode's for the rest of the run.
            if (options_.unbounded.inForce(module_)) judge.allowRestarts();
        }
        for (int i = 0; i < numInputs; ++i)
            for (int c = 0; c < channels_; ++c)
                module_.inputs[size_t(i)].voltages[c] = feedVoltage(r, f, i, c);
        // The marks follow every sample, counted or not.
        const bool newChannels = channelMarks_.rises(module_);
        const bool count = counting && f >= r.countFrom && !(newChannels && options_.allocatesForNewChannels);
        if (count) AllocationCounter::begin();
        harness_.step();
        if (count) AllocationCounter::end();
        watchdog_.tick();
        TaskPoints::runAt(harness_.frame());
        if (f < r.judgeFrom || judge.violation().found) continue;
        judge.look(module_, f);
        if (r.moveKnobs && judge.violation().found) o.params = paramsText();
    }
    watchdog_.disarm();
    o.violation = judge.violation();
    if (counting) o.allocations = AllocationCounter::count();
    return o;
}

std::string ModuleSweep::describe(const Outcome& o, const std::string& what) const {
    const Violation& v = o.violation;
    std::string text = "output " + std::to_string(v.output);
    const auto* info =
        size_t(v.output) < module_.outputInfos.size() ? module_.outputInfos[size_t(v.output)] : nullptr;
    if (info && !info->name.empty()) text += " \"" + info->name + "\"";
    if (v.channel > 0) text += " channel " + std::to_string(v.channel);
    text += violationText(v);
    return text + " at sample " + std::to_string(v.frame) + " " + what + o.params;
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
    if (o.violation.found) {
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
            if (o.violation.found) {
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
    auto badCase = [&](float bad, int blocks) {
        gridPoint(point);
        const std::string at = pointText(point++);
        Run r;
        r.feed = Feed::Bad;
        r.badValue = bad;
        // One short burst, or whole blocks in a row.
        r.badFrames = blocks == 1 ? kBadFrames : kBlockFrames;
        r.badBlocks = blocks;
        const int64_t badLength = (blocks - 1) * kBlockFrames + r.badFrames;
        r.judgeFrom = badLength + kRecoverySettle;
        r.frames = r.judgeFrom + kRecoveryFrames;
        r.judge = Judge::Finite;
        const std::string what = "of noise after " + std::to_string(badLength) + " samples of " +
                                 badName(bad) + " on every input (" + std::to_string(kRecoverySettle) +
                                 " samples allowed to recover; parameters at " + at + ")";
        Outcome o = run(what, r);
        if (o.violation.found) failures.push_back(describe(o, what));
    };
    for (const auto& bad : kBadInputs) badCase(bad.value, bad.blocks);
}

}  // namespace zazivi::runner

namespace zazivi::runner {

void ModuleSweep::sweepKnobs(std::vector<std::string>& failures, int64_t frames) {
    defaultParams();
    patchInputs(2);
    Run r;
    r.feed = Feed::Sines;
    r.frames = frames;
    r.moveKnobs = true;
    const std::string what =
        "with every knob sweeping its range against audio-rate CV on 2 channels of every input";
    Outcome o = run(what, r);
    if (o.violation.found) failures.push_back(describe(o, what));
    defaultParams();
    patchInputs(1);
}

void ModuleSweep::firstNoise(std::vector<std::string>& failures, int64_t frames, const std::string& when,
                             int inputs) {
    if (inputs >= 0 && inputs < inputsFed_) {
        for (int i = inputs; i < inputsFed_; ++i) harness_.unfeedInput(module_, i);
        inputsFed_ = inputs;
    }
    Run r;
    r.frames = frames;
    const std::string fed = inputsFed_ < module_.getNumInputs()
                                ? "the first " + std::to_string(inputsFed_) + " inputs"
                                : "every input";
    const std::string what = "of noise on " + fed + " " + when + ", from the first sample";
    Outcome o = run(what, r);
    if (o.violation.found) failures.push_back(describe(o, what));
}

void ModuleSweep::firstBlocksBad(std::vector<std::string>& failures, float bad, const std::string& when) {
    patchInputs(2);
    Run r;
    r.feed = Feed::Bad;
    r.badValue = bad;
    r.badFrames = kBadFrames;
    r.badBlocks = kFirstBlocks;
    r.judgeFrom = (kFirstBlocks - 1) * kBlockFrames + kBadFrames + kRecoverySettle;
    r.frames = r.judgeFrom + kRecoveryFrames;
    r.judge = Judge::Finite;
    const std::string what = "of noise after " + badName(bad) + " in the first " +
                             std::to_string(kBadFrames) + " samples of each of the first " +
                             std::to_string(kFirstBlocks) + " blocks on 2 channels of every input, " + when;
    Outcome o = run(what, r);
    if (o.violation.found) failures.push_back(describe(o, what));
}

}  // namespace zazivi::runner
