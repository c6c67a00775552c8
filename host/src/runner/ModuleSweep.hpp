#pragma once
// One sweep over a module that has passed its default runs, in four parts:
//  - modes: every value of every stepped parameter and switch, every context-menu choice (when the
//    module has a panel) and 1, 2, 4 and 16 channels on every input; after each change has settled,
//    process must not allocate, and outputs stay finite and bounded;
//  - grid: parameters at the ends of their ranges and at seeded random positions inside them,
//    against +-10 V steps, audio-rate noise and slow ramps on every input: outputs finite and
//    bounded;
//  - every knob swept slowly over its whole range, each at its own pace and phase, against
//    audio-rate CV: outputs finite and bounded;
//  - huge and non-finite inputs (+-1e30 V, NaN, +-inf for a few samples, then 1e30 V and NaN for
//    10 ms) followed by noise: outputs are not judged while the input is bad, and must be finite
//    again a short settle after it is sane.
// A fresh module can also be run from its first sample: with noise (at a rate of the caller's
// choosing), or with a non-finite value in each of its first blocks.
// Every step ticks the watchdog, so a module that hangs fails with the case named.
#include "OutputJudge.hpp"
#include "ProcessWatchdog.hpp"

#include <rack/engine/Module.hpp>
#include <zazivi/RackHarness.hpp>
#include <zazivi/Xorshift32.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zazivi::runner {

/** The most channels each input of a module has carried so far. */
class ChannelHighWater {
  public:
    /** Whether some input now carries more channels than it ever did before; the marks follow. */
    bool rises(const rack::engine::Module& module) {
        marks_.resize(module.inputs.size(), 0);
        bool rose = false;
        for (size_t i = 0; i < marks_.size(); ++i) {
            const int n = module.inputs[i].getChannels();
            if (n <= marks_[i]) continue;
            marks_[i] = n;
            rose = true;
        }
        return rose;
    }

  private:
    std::vector<int> marks_;
};

/** The processing choices of a module's context menu. */
class ModeMenu {
  public:
    virtual ~ModeMenu() = default;
    /** A label per choice, such as "Polyphony > 4 voices". */
    virtual std::vector<std::string> choices() = 0;
    /** Makes a choice as a click would; false when it is no longer offered. */
    virtual bool choose(size_t index) = 0;
};

struct SweepOptions {
    std::string model;  // "Plugin/Model", for the watchdog's report
    float bound = 12.f;
    bool countAllocations = false;
    // Allocations on a sample where an input first carries more channels are not counted.
    bool allocatesForNewChannels = false;
    uint64_t seed = 1;
    bool verbose = false;      // failures list every parameter's value
    UnboundedModes unbounded;  // where outputs are judged finite or restarting, not bounded
};

class ModuleSweep {
  public:
    ModuleSweep(RackHarness& harness, rack::engine::Module& module, SweepOptions options,
                ProcessWatchdog& watchdog, ModeMenu* menu = nullptr);
    /** Runs noise through the module unjudged, for what its first blocks make. */
    void warmUp();
    void sweepModes(std::vector<std::string>& failures);
    void sweepGrid(std::vector<std::string>& failures);
    void sweepNonFinite(std::vector<std::string>& failures);
    /** `frames` samples of every knob (every parameter that is not stepped) sweeping its range. */
    void sweepKnobs(std::vector<std::string>& failures, int64_t frames);
    /** On a fresh module: noise on every input (or on the first `inputs`, the others unpatched) from
     * the first sample on, judged from it; `when` names the case ("at 8000 Hz"). */
    void firstNoise(std::vector<std::string>& failures, int64_t frames, const std::string& when,
                    int inputs = -1);
    /** On a fresh module: `bad` in the first samples of each of its first blocks, on two channels of
     * every input, while what those blocks ask for is still being made; then noise, judged finite
     * after a short settle. `when` names the module's state ("in its default state"). */
    void firstBlocksBad(std::vector<std::string>& failures, float bad, const std::string& when);
    /** Cases run so far: one per mode, grid point and feed, bad value. */
    int cases() const { return cases_; }

    enum class Feed { Noise, Steps, Ramps, Bad, Sines };
    struct Outcome {
        Violation violation;
        uint64_t allocations = 0;
        std::string params;  // the knob sweep's positions at the violation, when verbose
    };

  private:
    struct Run {
        Feed feed = Feed::Noise;
        int64_t frames = 0;
        int64_t judgeFrom = 0;   // frames before this are not judged
        int64_t countFrom = -1;  // allocations counted from this frame on (-1: none)
        int64_t badFrames = 0;   // Feed::Bad: frames of the bad value before noise...
        int badBlocks = 1;       // ...at the start of each of this many blocks of 64 samples
        float badValue = 0.f;
        Judge judge = Judge::Bound;
        bool moveKnobs = false;  // every knob sweeps its range over the run
    };

    Outcome run(const std::string& what, const Run& r);
    float feedVoltage(const Run& r, int64_t frame, int input, int channel);
    void patchInputs(int channels);
    void setParam(int id, float value);
    void defaultParams();
    void gridPoint(int point);
    void moveKnobs(int64_t frame, int64_t frames);
    /** "grid point 3 of seed 1", with every parameter's value when verbose. */
    std::string pointText(int point) const;
    /** " (p0=1 p1=0.5 ...)" when verbose, else "". */
    std::string paramsText() const;
    std::string describe(const Outcome& o, const std::string& what) const;
    void sweepStepped(std::vector<std::string>& failures);
    void sweepChannels(std::vector<std::string>& failures);
    void sweepMenu(std::vector<std::string>& failures);
    /** Runs the settle-and-count case after a change; false when it failed. */
    bool settledCase(const std::string& what, std::vector<std::string>& failures);
    uint32_t random() { return signal_.next(); }
    // Grid positions draw from a sequence of their own, so they depend on the seed alone.
    float gridUniform() { return grid_.unit(); }

    RackHarness& harness_;
    rack::engine::Module& module_;
    SweepOptions options_;
    ProcessWatchdog& watchdog_;
    ModeMenu* menu_;
    int channels_ = 1;
    int inputsFed_ = 0;  // inputs 0 .. inputsFed_ - 1 are patched and fed
    int cases_ = 0;
    Xorshift32 signal_;
    Xorshift32 grid_;
    std::vector<float> stepLevels_;   // the held level of each input's steps
    std::vector<double> sinePhases_;  // Feed::Sines: each input channel's phase, in cycles
    ChannelHighWater channelMarks_;
};

}  // namespace zazivi::runner
