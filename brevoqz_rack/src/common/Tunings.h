#pragma once
// The engine's tuning model: scales read from SCL text, keyboard mappings, and the 512-note tables
// a scale and a mapping make. Errors are thrown as Tunings::TuningError; the storage catches them.
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tunings {

constexpr double MIDI_0_FREQ = 8.17579891564371;

struct Tone {
    enum Kind { Cents = 0, Ratio = 1 } kind{Ratio};
    double cents{0};
    int64_t denominator{1};
    int64_t numerator{1};
    std::string text{"1/1"};
    double octave_value{1.0};  // cents / 1200 + 1
    int line_number{-1};
};

struct Scale {
    std::string name{"empty scale"};
    std::string description;
    std::string raw_text;
    int count{0};
    std::vector<Tone> tones;
};

struct KeyboardMapping {
    KeyboardMapping();
    int count{0};
    int first_midi{0};
    int last_midi{127};
    int middle_note{60};
    int tuning_constant_note{60};
    double tuning_frequency{261.62556530059874};
    double tuning_pitch{32.0};
    int octave_degrees{0};
    std::vector<int> keys;
    std::string raw_text;
    std::string name;
};

class TuningError : public std::exception {
  public:
    explicit TuningError(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

  private:
    std::string message;
};

Tone toneFromString(const std::string& line, int lineno = -1);
Scale readSCLStream(std::istream& input);
Scale evenTemperament12NoteScale();

class Tuning {
  public:
    static constexpr int N = 512;
    Tuning();
    Tuning(const Scale& s, const KeyboardMapping& k, bool allow_tuning_center_on_unmapped = false);

    double frequencyForMidiNote(int mn) const;
    double logScaledFrequencyForMidiNote(int mn) const;

    Scale scale;
    KeyboardMapping mapping;
    double pitch_table[N]{};
    double log_pitch_table[N]{};
    int scale_position_table[N]{};
    bool allow_tuning_center_on_unmapped{false};

  private:
    /** The three tables from a scale already repeated to the mapping's reach. */
    void fillTables(const Scale& s, const KeyboardMapping& k);
};

}  // namespace Tunings
