#pragma once
// The rhythm core both modules play from: beat lookup in the near-even rhythm tables, the mapping
// from knobs and CVs to the integers a rhythm plays, the cycle cursor, the beat and end-of-cycle
// outputs with their modes, the randomize mask, the knob quantities that show played values, the
// readers of saved JSON members, and the configuration and trigger levels the modules share.
#include <jansson.h>
#include <rack.hpp>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Beat lookup. The lookups check nothing: callers keep 1 <= length <= 32, hits <= length,
// variation < row count, shift < length and step < length (the knob mapping produces values in
// these ranges).

unsigned spindrelNearEvenRhythmCount(unsigned length, unsigned hits);

// Whether `step` is a hit of the variation, delayed by `shift` steps.
bool spindrelNearEvenBeat(unsigned length, unsigned hits, unsigned variation, unsigned shift, unsigned step);

// Variation 0 (the Euclidean rhythm), delayed by `shift`, exclusive-or `invert`.
bool spindrelEuclideanBeat(unsigned length, unsigned hits, unsigned shift, unsigned step, bool invert);

// ---------------------------------------------------------------------------------------------
// Knob mapping: a knob value plus its CV contribution becomes the integer a rhythm plays. Every
// mapping takes the single-precision value to the nearest integer (halves away from zero) first;
// NaN gives the lower bound.

unsigned clampRounded(float x, unsigned lo, unsigned hi);

// 1 to 32 steps.
unsigned spindrelLength(float x);
// `x` is a fraction of the length: 0 to length hits.
unsigned spindrelHitCount(float x, unsigned length);
// 0 to length - 1; the top of the knob range wraps like any other value.
unsigned spindrelShift(float x, unsigned length);
// `x` is a fraction of the row's variations: 0 to count - 1.
unsigned spindrelVariation(float x, unsigned count);

// ---------------------------------------------------------------------------------------------
// The cycle cursor.

/** The step a clock plays and where it sits in the cycle. */
struct SpindrelStep {
    unsigned step;
    bool first;
    bool last;
};

/** Moves the cycle cursor on by one clock, forwards or backwards, and says which step plays.
 * A cursor left beyond a length that was turned down restarts the cycle. */
SpindrelStep spindrelAdvance(unsigned& position, unsigned length, bool reverse);

// ---------------------------------------------------------------------------------------------
// Levels both modules use. Clocks, gates, triggers and buttons pass a Schmitt trigger between
// these voltages; an undecided trigger counts as low.
inline constexpr float kSpindrelLowThreshold = 0.45f;
inline constexpr float kSpindrelHighThreshold = 0.55f;
// Beat and end-of-cycle outputs.
inline constexpr float kSpindrelGateVolts = 10.f;
// CV inputs are +-5 V; at full scale +5 V moves length and shift by 31 steps, and hits and
// variation over their whole range.
inline constexpr float kSpindrelCVVolts = 5.f;
inline constexpr float kSpindrelStepRange = 31.f;

// True on a rising edge.
inline bool spindrelTrigger(rack::dsp::SchmittTrigger& trigger, float voltage) {
    return trigger.process(voltage, kSpindrelLowThreshold, kSpindrelHighThreshold);
}

// ---------------------------------------------------------------------------------------------
// The beat and end-of-cycle modes.

bool beatModePulse(bool pulse, bool beat);
bool beatModeGate(bool pulse, bool beat);
bool beatModeHold(bool pulse, bool beat);

struct BeatModeOption {
    const char* name;
    bool (*decide)(bool pulse, bool beat);
};

inline constexpr BeatModeOption beat_mode_options[] = {
    {"Pulse", beatModePulse},
    {"Gate", beatModeGate},
    {"Hold", beatModeHold},
};

bool eocModeOnRepeat(bool first, bool last, bool previousLast);
bool eocModeFirst(bool first, bool last, bool previousLast);
bool eocModeLast(bool first, bool last, bool previousLast);

struct EOCModeOption {
    const char* name;
    bool (*decide)(bool first, bool last, bool previousLast);
};

inline constexpr EOCModeOption eoc_mode_options[] = {
    {"On Repeat", eocModeOnRepeat},
    {"First", eocModeFirst},
    {"Last", eocModeLast},
};

// A mode chosen from a table of options. The panel's menu writes the index and the audio thread
// reads it: a single byte published alone, so a relaxed atomic carries it.
template <const auto& kOptions>
class SpindrelMode {
  public:
    static constexpr std::size_t kCount = std::size(kOptions);

    // The index as stored, for the menu and the saved state.
    uint8_t index() const { return index_.load(std::memory_order_relaxed); }
    void setIndex(uint8_t index) { index_.store(index, std::memory_order_relaxed); }
    // The option to play; a byte beyond the table reads as the first option rather than past it.
    const auto& option() const {
        const uint8_t i = index();
        return kOptions[i < kCount ? i : 0];
    }

    std::vector<std::string> getOptions() const {
        std::vector<std::string> names;
        for (const auto& option : kOptions) names.emplace_back(option.name);
        return names;
    }
    json_t* dataToJson() const { return json_integer(index()); }
    // Takes only an integer naming an option; anything else leaves the mode as it is.
    void dataFromJson(json_t* value) {
        if (!json_is_integer(value)) return;
        const json_int_t v = json_integer_value(value);
        if (v >= 0 && v < static_cast<json_int_t>(kCount)) setIndex(static_cast<uint8_t>(v));
    }

  private:
    std::atomic<uint8_t> index_{0};
};

using BeatMode = SpindrelMode<beat_mode_options>;
using EOCMode = SpindrelMode<eoc_mode_options>;

// Turns clock steps into the beat output.
class BeatGenerator {
  public:
    static constexpr float kPulseSeconds = 0.001f;

    // On each clock step, with whether the step is a hit.
    void update(bool beat);
    // On each sample; true while the output is high.
    bool process(const BeatMode& mode, float sampleTime);

  private:
    float timer_ = 0.f;
    bool beat_ = false;
};

// Fires a short trigger on the steps the end-of-cycle mode picks.
class EOCGenerator {
  public:
    static constexpr float kPulseSeconds = 0.001f;

    // On each clock step, with the first and last flags of the step played; returns whether it fired.
    bool update(const EOCMode& mode, bool first, bool last);
    // On each sample; true while the trigger runs.
    bool process(float sampleTime);

  private:
    float timer_ = 0.f;
    bool previousLast_ = false;
};

// ---------------------------------------------------------------------------------------------
// Which values a randomize draws, one bit each, saved as "randomization_mask". The "Randomize
// Filter" menu writes it and the audio thread reads it when a random trigger arrives: one word
// published alone, so a relaxed atomic carries it.
class SpindrelRandomizeMask {
  public:
    explicit SpindrelRandomizeMask(uint32_t defaultBits) : default_(defaultBits), bits_(defaultBits) {}

    uint32_t bits() const { return bits_.load(std::memory_order_relaxed); }
    void set(uint32_t bits) { bits_.store(bits, std::memory_order_relaxed); }
    bool has(unsigned bit) const { return bit < 32 && (bits() >> bit & 1u); }
    // Bits of 32 or more stand for no bit and change nothing.
    void toggle(unsigned bit) {
        if (bit < 32) bits_.fetch_xor(1u << bit, std::memory_order_relaxed);
    }

    void save(json_t* moduleObject) const;
    // A missing member restores the default; see json_load_unsigned_int for other values.
    void load(json_t* moduleObject);

  private:
    const uint32_t default_;
    std::atomic<uint32_t> bits_;
};

// ---------------------------------------------------------------------------------------------
// Readers of one member of a saved JSON object; a missing member leaves the output unchanged.

// Integer or real members, limited to the finite float range; other types change nothing.
void json_load_real(json_t* object, const char* key, float* out);
// True only for JSON true; any other present value reads as false.
void json_load_bool(json_t* object, const char* key, bool* out);
// The integer value cut to 32 bits; a present value that is not an integer reads as 0.
void json_load_unsigned_int(json_t* object, const char* key, unsigned* out);

// ---------------------------------------------------------------------------------------------
// Knob quantities that show played values.

// What a rhythm module reports about its knobs and CVs, so that the parameter quantities can show
// and accept played values. For Multane everything refers to the active channel.
class SpindrelKnobInputs {
  public:
    // Length CV contribution, in steps.
    virtual float readLengthCV() = 0;
    // Hits CV contribution, as a fraction of the length.
    virtual float readHitsCV() = 0;
    // Shift CV contribution, in steps.
    virtual float readShiftCV() = 0;
    // Played length: spindrelLength(Length knob + readLengthCV()).
    virtual unsigned readLength() = 0;
    // Played hits for `length`: spindrelHitCount(Hits knob + readHitsCV(), length).
    virtual unsigned readHits(unsigned length) = 0;
    virtual ~SpindrelKnobInputs() = default;
};

// The tooltip shows the value the module plays (knob plus CV, mapped), and typing a played value
// sets the knob so that, with the present CV, the module plays it.
struct SpindrelPlayedQuantity : rack::engine::ParamQuantity {
    // Set by the module's constructor; null leaves the host's plain behaviour.
    SpindrelKnobInputs* knobInputs = nullptr;

    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string text) override;

    virtual unsigned readPlayed(float knobValue) = 0;
    virtual float readKnobValue(unsigned played) = 0;
    virtual std::string formatPlayed(unsigned played);
};

struct SpindrelLengthQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
};

struct SpindrelHitsQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
    // "5 / 16": hits over the played length.
    std::string formatPlayed(unsigned played) override;
};

struct SpindrelShiftQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
};

// ---------------------------------------------------------------------------------------------
// The controls both modules share, configured under the ids both name alike. Each module then
// configures its own controls and sets the descriptions in which the two differ.
template <class TModule>
void configSpindrelRhythm(TModule& m) {
    auto* length =
        m.template configParam<SpindrelLengthQuantity>(TModule::LENGTH_PARAM, 1.f, 32.f, 32.f, "Length");
    length->description = "Number of steps in the rhythm";
    length->knobInputs = &m;
    auto* hits = m.template configParam<SpindrelHitsQuantity>(TModule::HITS_PARAM, 0.f, 1.f, 0.5f, "Hits", "",
                                                              0.f, 100.f);
    hits->description = "Steps that play, spread as evenly as possible";
    hits->knobInputs = &m;
    auto* shift =
        m.template configParam<SpindrelShiftQuantity>(TModule::SHIFT_PARAM, 0.f, 31.f, 0.f, "Shift");
    shift->description = "Rotates the rhythm by this many steps";
    shift->knobInputs = &m;
    m.configSwitch(TModule::REVERSE_PARAM, 0.f, 1.f, 0.f, "Reverse", {"Off", "On"});
    m.configSwitch(TModule::INVERT_PARAM, 0.f, 1.f, 0.f, "Invert", {"Off", "On"});
    m.configButton(TModule::SYNC_PARAM, "Sync");

    m.configInput(TModule::REVERSE_CV_INPUT, "Reverse CV", "Gate, overrides the switch");
    m.configInput(TModule::INVERT_CV_INPUT, "Invert CV", "Gate, overrides the switch");
    m.configOutput(TModule::BEAT_OUTPUT, "Beat", "Trigger or gate on each hit, set by Beat Mode");
    m.configOutput(TModule::EOC_OUTPUT, "End of cycle", "Trigger once per cycle, timing set by EOC Mode");
}
