#include "Tunings.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <locale>
#include <new>
#include <stdexcept>
#include <utility>
#include <sstream>

namespace Tunings {

namespace {

// Leading integer of a text (blanks skipped, trailing text ignored), 0 when none.
int64_t leadingInteger(const std::string& s) {
    std::istringstream iss(s);
    iss.imbue(std::locale::classic());
    int64_t v = 0;
    if (!(iss >> v)) return 0;
    return v;
}

double leadingDouble(const std::string& s) {
    std::istringstream iss(s);
    iss.imbue(std::locale::classic());
    double v = 0;
    if (!(iss >> v)) return 0;
    return v;
}

// Reads one line ended by LF, CR or CR LF; false when nothing at all could be read.
bool readLine(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    int c;
    while ((c = in.get()) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return any;
}

int positiveMod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

[[noreturn]] void unmappedKey(const KeyboardMapping& k, int position) {
    throw TuningError(
        "Keyboard mapping is tuning an unmapped key. Your tuning mapping is mapping key " +
        std::to_string(k.tuning_constant_note) + " as the tuning constant note, but that is scale note " +
        std::to_string(position) + " given your scale root of " + std::to_string(k.middle_note) +
        " which your mapping does not assign. Please set your tuning constant note to a mapped key.");
}

}  // namespace

Tone toneFromString(const std::string& line, int lineno) {
    Tone t;
    t.text = line;
    t.line_number = lineno;
    if (line.find('.') != std::string::npos) {
        t.kind = Tone::Cents;
        t.cents = leadingDouble(line);
    } else {
        t.kind = Tone::Ratio;
        auto slash = line.find('/');
        if (slash == std::string::npos) {
            t.numerator = leadingInteger(line);
            t.denominator = 1;
        } else {
            t.numerator = leadingInteger(line.substr(0, slash));
            t.denominator = leadingInteger(line.substr(slash + 1));
        }
        // A zero or a negative term gives no real number of cents; such tones are refused.
        if (t.numerator <= 0 || t.denominator <= 0) {
            std::string message = "Invalid tone in SCL file.";
            if (lineno >= 0) message += "Line " + std::to_string(lineno) + ".";
            message += " Line is '" + line + "'.";
            throw TuningError(message);
        }
        t.cents = 1200.0 * std::log(static_cast<double>(t.numerator) / static_cast<double>(t.denominator)) /
                  std::log(2.0);
    }
    t.octave_value = t.cents / 1200.0 + 1.0;
    return t;
}

Scale readSCLStream(std::istream& input) {
    enum { description, count, notes, done } state = description;
    Scale res;
    std::ostringstream raw;
    std::string line;
    int lineno = 0;
    while (readLine(input, line)) {
        raw << line << "\n";
        ++lineno;
        if (!line.empty() && line[0] == '!') continue;
        switch (state) {
            case description:
                res.description = line;
                state = count;
                break;
            case count:
                res.count = static_cast<int>(leadingInteger(line));
                if (res.count < 1) throw TuningError("Invalid SCL note count.");
                state = notes;
                break;
            case notes:
                if (line.empty()) break;
                res.tones.push_back(toneFromString(line, lineno));
                if (static_cast<int>(res.tones.size()) == res.count) state = done;
                break;
            case done:
                break;
        }
    }
    if (state == description || state == count)
        throw TuningError("Incomplete SCL content. Only able to read " + std::to_string(lineno) +
                          " lines of data. Found content up to " +
                          (state == description ? "reading header." : "reading scale count."));
    if (state == notes && static_cast<int>(res.tones.size()) < res.count)
        throw TuningError("Read fewer notes than count in file. Count = " + std::to_string(res.count) +
                          " notes. Array size = " + std::to_string(res.tones.size()));
    res.raw_text = raw.str();
    return res;
}

Scale evenTemperament12NoteScale() {
    std::ostringstream s;
    s << "! 12 Tone Equal Temperament.scl\n!\n"
      << "12 Tone Equal Temperament | ED2-12 - Equal division of harmonic 2 into 12 parts\n 12\n!\n";
    for (int i = 1; i <= 11; ++i) s << " " << i * 100 << ".00000\n";
    s << " 2/1\n";
    std::istringstream in(s.str());
    Scale r = readSCLStream(in);
    r.name = "Scale from patch";
    return r;
}

KeyboardMapping::KeyboardMapping() {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "! Default KBM file\n"
      << count << "\n"
      << first_midi << "\n"
      << last_midi << "\n"
      << middle_note << "\n"
      << tuning_constant_note << "\n"
      << tuning_frequency << "\n"
      << octave_degrees << "\n";
    raw_text = s.str();
}

Tuning::Tuning() : Tuning(evenTemperament12NoteScale(), KeyboardMapping(), false) {}

// The tables cover notes -256..255. A mapping note beyond this magnitude is no key of any keyboard;
// the bound keeps every note difference and table index well inside an int.
constexpr int maxMappingNote = 1 << 16;
// The most degrees a mapping may reach by repeating the scale: many periods of every table note,
// while the repeated scale stays a few megabytes.
constexpr int64_t maxExtendedScaleDegrees = 1 << 16;

namespace {

// Records put together in code rather than read from text must still agree with their counts; the
// tables index the tones and keys by them.
void checkCounts(const Scale& s, const KeyboardMapping& k) {
    if (s.count < 1 || s.tones.empty())
        throw TuningError("Unable to tune to a scale with no notes. Your scale provided " +
                          std::to_string(s.count) + " notes.");
    if (static_cast<size_t>(s.count) > s.tones.size())
        throw TuningError("Unable to tune to a scale of " + std::to_string(s.count) +
                          " notes that holds only " + std::to_string(s.tones.size()) + " tones.");
    if (k.count < 0 || static_cast<size_t>(k.count) > k.keys.size())
        throw TuningError("Unable to apply a mapping of " + std::to_string(k.count) +
                          " keys that holds only " + std::to_string(k.keys.size()) + " entries.");

    for (auto [what, note] :
         {std::pair{"root", k.middle_note}, std::pair{"tuning constant", k.tuning_constant_note}})
        if (note < -maxMappingNote || note > maxMappingNote)
            throw TuningError("Keyboard mapping " + std::string(what) + " note " + std::to_string(note) +
                              " lies outside " + std::to_string(-maxMappingNote) + " to " +
                              std::to_string(maxMappingNote) + ".");
}

// A mapping whose keys reach past the scale plays the scale repeated up to its furthest key; the
// mapping's octave then spans as many repeats. Returns the octave's degrees.
int64_t repeatScaleForMapping(Scale& s, const KeyboardMapping& k) {
    int64_t octaveDegrees = k.octave_degrees;
    if (k.count <= 0) return octaveDegrees;
    int F = 1, furthest = 0;
    for (int key : k.keys) {
        const int periods = static_cast<int>(std::ceil(static_cast<double>(key) / s.count));
        if (periods > F) {
            F = periods;
            furthest = key;
        }
    }
    if (F > 1 && static_cast<int64_t>(F) * s.count > maxExtendedScaleDegrees)
        throw TuningError("Mapping KBM note " + std::to_string(furthest) + " lies beyond " +
                          std::to_string(maxExtendedScaleDegrees) + " degrees of the scale of size " +
                          std::to_string(s.count) + ".");
    if (F <= 1) return octaveDegrees;
    std::vector<Tone> extended = s.tones;
    double period = s.tones.back().cents;
    for (int r = 1; r < F; ++r) {
        for (const Tone& t : s.tones) {
            Tone c = t;
            c.kind = Tone::Cents;
            c.cents = t.cents + r * period;
            c.octave_value = c.cents / 1200.0 + 1.0;
            extended.push_back(c);
        }
    }
    s.tones = std::move(extended);
    s.count = F * s.count;
    return octaveDegrees ? F * octaveDegrees : s.count;
}

// Where the tuning constant note sits in the scale: its offset from the root in periods and the
// scale degree it plays.
struct TuningCentre {
    double offset = 0;
    int degree = 0;
};

TuningCentre tuningCentre(const Scale& s, const KeyboardMapping& k, double period) {
    int d = k.tuning_constant_note - k.middle_note;
    int reducedPosition = d;
    bool mappedToRoot = false;
    if (k.count >= 1) {
        reducedPosition = positiveMod(d, k.count);
        d = k.keys[reducedPosition];
        // -1 marks an unmapped key; the tables read any other negative entry the same way.
        if (d < 0) unmappedKey(k, reducedPosition);
        // A constant key that plays the root has no offset from it; only its scale position is the
        // key's place in the mapping.
        mappedToRoot = d == 0;
    }
    double centre = 0;
    if (d > 0) {
        int n = 0;
        while (d > s.count) {
            d -= s.count;
            ++n;
        }
        centre = (s.tones[d - 1].octave_value - 1.0) + n * period;
    } else if (d < 0) {
        int n = 0;
        while (d < 0) {
            d += s.count;
            ++n;
        }
        centre = d == 0 ? -n * period : (s.tones[d - 1].octave_value - 1.0) - n * period;
    }
    return {centre, mappedToRoot ? reducedPosition : d};
}

}  // namespace

// Out of memory while copying or extending a scale is a tuning that can't be built, reported like
// every other one.
Tuning::Tuning(const Scale& s_in, const KeyboardMapping& k_in, bool allowUnmapped) try
    : scale(s_in), mapping(k_in), allow_tuning_center_on_unmapped(allowUnmapped) {
    Scale s = s_in;
    KeyboardMapping k = k_in;
    checkCounts(s, k);
    const int64_t octaveDegrees = repeatScaleForMapping(s, k);
    if (s.count < octaveDegrees)
        throw TuningError("Unable to apply mapping of size " + std::to_string(octaveDegrees) +
                          " to smaller scale of size " + std::to_string(s.count));
    k.octave_degrees = static_cast<int>(octaveDegrees);
    fillTables(s, k);
} catch (const std::bad_alloc&) {
    throw TuningError("Not enough memory to build the tuning of a scale of size " +
                      std::to_string(s_in.count) + ".");
} catch (const std::length_error&) {
    throw TuningError("Not enough memory to build the tuning of a scale of size " +
                      std::to_string(s_in.count) + ".");
}

void Tuning::fillTables(const Scale& s, const KeyboardMapping& k) {
    const double period = s.tones.back().octave_value - 1.0;
    const TuningCentre centre = tuningCentre(s, k, period);
    const double B = std::log(k.tuning_pitch) / std::log(2.0) - 1.0;
    for (int j = 0; j < N; ++j) {
        const int i = j - 256 - k.middle_note;
        if (j == 256 + k.tuning_constant_note) {
            log_pitch_table[j] = B + 1;
            pitch_table[j] = std::pow(2.0, B + 1);
            if (k.count > 0 && k.keys[positiveMod(i, k.count)] == -1) unmappedKey(k, positiveMod(i, k.count));
            scale_position_table[j] = positiveMod(centre.degree, s.count);
            continue;
        }
        int t = 0, x = 0;
        bool direct = false;
        if (k.count == 0) {
            int v = i - 1;
            t = v % s.count;
            x = v / s.count;
        } else {
            int key = positiveMod(i, k.count);
            int turns = static_cast<int>(std::floor(static_cast<double>(i) / k.count));
            int m = k.keys[key];
            if (m < 0) {  // -1 marks an unmapped key; any other negative entry means nothing else
                scale_position_table[j] = -1;
                log_pitch_table[j] = B;
                pitch_table[j] = std::pow(2.0, B);
                continue;
            }
            if (m > s.count)
                throw TuningError("Mapping KBM note longer than scale; key=" + std::to_string(m) +
                                  " scale count=" + std::to_string(s.count));
            if (k.octave_degrees > 0 && k.octave_degrees != k.count) {
                x = m == 0 ? turns - 1 : turns;
                t = m == 0 ? k.octave_degrees - 1 : m - 1;
                direct = true;
                scale_position_table[j] = (m == 0 ? k.octave_degrees : m) % s.count;
            } else {
                int v = i + m - key - 1;
                t = v % s.count;
                x = v / s.count;
            }
        }
        if (!direct) {
            if (t < 0) {
                t += s.count;
                x -= 1;
            }
            scale_position_table[j] = (t + 1) % s.count;
        }
        double r = std::fma(static_cast<double>(x), period, s.tones[t].octave_value) - centre.offset;
        log_pitch_table[j] = B + r;
        pitch_table[j] = std::pow(2.0, B + r);
    }
}

double Tuning::frequencyForMidiNote(int mn) const {
    int j = std::clamp(mn + 256, 0, N - 1);
    return pitch_table[j] * MIDI_0_FREQ;
}

double Tuning::logScaledFrequencyForMidiNote(int mn) const {
    return log_pitch_table[std::clamp(mn + 256, 0, N - 1)];
}

}  // namespace Tunings
