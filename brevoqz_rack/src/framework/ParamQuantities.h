#pragma once
// The parameter quantities modules install in place of the host's plain one: engine-bound values
// and modulation depths, note, decibel and envelope-time quantities, mode-swapping forwarders and
// from-to depth names. Interface side only (tooltips, typed entry, labels, randomise, reset).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rack.hpp>

#include "framework/CalculatedName.h"

class Parameter;

namespace vlk::brevoqz_rack::modules {

/** A parameter shown through the engine Parameter the module binds to its id; the value is the
 * engine parameter's normalised value. */
struct BrevoParameterParamQuantity : rack::engine::ParamQuantity, CalculatedName {
    std::function<void(BrevoParameterParamQuantity*)> randomizeHook;
    // The engine's names of the two values of a two-valued integer parameter shown as a switch.
    std::vector<std::string> labels;

    std::string getCalculatedName() override;
    virtual std::string getDisplayValueStringForValue(float value);
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
    std::string getLabel() override;
    void randomize() override;

  protected:
    Parameter* boundParameter();
};

/** The depth (-1..1 of the full range) of one modulation input onto an engine parameter. */
struct BrevoParameterModulationQuantity : rack::engine::ParamQuantity, CalculatedName {
    bool abbreviateDisplay = false;  // set by the depth editors while the mouse is down
    std::string sourceLabel = "MOD_ERROR";
    // Set by a module whose modulation reaches float values only: the depth onto an integer or
    // boolean parameter (a choice, a switch, an unused slot) changes nothing, and reads so.
    bool floatValuesOnly = false;
    // What such a depth reads.
    static const char* const kNotModulated;

    std::string getCalculatedName() override;
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
    std::string getLabel() override;

  protected:
    Parameter* boundParameter();
};

/** Semitones from note `center`, shown as frequency and nearest note; typed as Hz or a note name. */
template <int center>
struct MidiNoteParamQuantity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
};

/** Volts per octave around note `center`, shown as frequency and nearest note; typed as Hz or a
 * note name (anything else enters 0 V). */
template <int center>
struct VOctParamQuantity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
};

/** An amplitude v shown as decibels of v^3 (1 is 0 dB, 2 is 18 dB). */
struct DecibelParamQuantity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
};

/** An envelope time: 0..1 spans 2^minLog2Time .. 2^maxLog2Time seconds, or a note value when the
 * subclass says the time is tempo-synced. */
struct CTEnvTimeParamQuantity : rack::engine::ParamQuantity, CalculatedName {
    // The audio thread moves the bounds when the module's time range changes; the texts read them.
    std::atomic<float> minLog2Time{-8.f};
    std::atomic<float> maxLog2Time{3.321928f};  // log2(10)

    /** The text for values below 0.0001, when a subclass has one. */
    virtual bool getMinString(std::string& text) {
        (void)text;
        return false;
    }
    virtual bool isTempoSync() = 0;
    std::string getLabel() override { return getCalculatedName(); }
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
};

/** One parameter whose meaning follows a mode: forwards to the implementer of the current mode,
 * which reads and writes the owner's own parameter. */
struct TypeSwappingParameterQuantity : rack::engine::ParamQuantity, CalculatedName {
    std::unordered_map<int, std::unique_ptr<rack::engine::ParamQuantity>> implementers;

    template <class T>
    void addImplementer(int key) {
        implementers[key] = std::make_unique<T>();
    }
    virtual int mode() = 0;

    std::string getLabel() override;
    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string s) override;
    void randomize() override;
    std::string getCalculatedName() override;

  private:
    rack::engine::ParamQuantity* implementer();
};

/** A depth from modulation source fromIndex (0-based) to parameter toParamId, named after both. */
struct ModulateFromToParamQuantity : rack::engine::ParamQuantity, CalculatedName {
    int fromIndex = 0;
    int toParamId = 0;

    std::string getCalculatedName() override;
    std::string getLabel() override { return getCalculatedName(); }
};

extern template struct MidiNoteParamQuantity<69>;
extern template struct VOctParamQuantity<60>;

}  // namespace vlk::brevoqz_rack::modules
