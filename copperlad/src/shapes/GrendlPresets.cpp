#include "shapes/GrendlPresets.hpp"
#include "files/HostVolumes.hpp"

#include "common/FileReplace.hpp"
#include "common/PresetFolder.hpp"

#include <rack.hpp>

#include <jansson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace shapes {

namespace {

constexpr CombineControls preset(OperatorControls a, OperatorControls b, OperatorControls c, Algorithm algo) {
    CombineControls out;
    out.ops[0] = a;
    out.ops[1] = b;
    out.ops[2] = c;
    out.algorithm = algo;
    return out;
}

/** One factory operator: wave, ratio index, parameter, level. */
constexpr OperatorControls fop(Wave wave, int32_t ratio, double param, double level) {
    OperatorControls o;
    o.wave = wave;
    o.ratio = ratio;
    o.param = param;
    o.level = level;
    return o;
}

// Ratio indices.
constexpr int32_t X1 = 3, X2 = 4, X3 = 5, X4 = 6, X6 = 8, X8 = 10, X12 = 11, X16 = 12, X24 = 13;

}  // namespace

// clang-format off
const GrendlPreset kGrendlPresets[kGrendlPresetCount] = {
    {"Envelope + triangle x16", preset(fop(WAVE_ENVELOPE, X1, 0.12, 1.0), fop(WAVE_TRIANGLE, X16, 0.5, 0.3), fop(WAVE_RAMP_DOWN, X1, 0.3, 0.8), ALGO_MIX)},
    {"Ramp switched by square", preset(fop(WAVE_RAMP_UP, X1, 0.5, 1.0), fop(WAVE_SQUARE, X8, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 0), ALGO_SCALE)},
    {"Swell with gated ripple", preset(fop(WAVE_TRIANGLE, X16, 0.5, 0.45), fop(WAVE_SQUARE, X4, 0.35, 1.0), fop(WAVE_SINE, X1, 0.7, 0.8), ALGO_SCALE)},
    {"Sampled falling ramp", preset(fop(WAVE_RAMP_DOWN, X3, 0.5, 1.0), fop(WAVE_SQUARE, X16, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 0), ALGO_SAMPLE_HOLD)},
    {"Struck ring", preset(fop(WAVE_ENVELOPE, X1, 0.05, 1.0), fop(WAVE_SINE, X8, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 0), ALGO_RING)},
    {"Grouped swells, rising", preset(fop(WAVE_SINE, X12, 0.5, 1.0), fop(WAVE_TRIANGLE, X3, 0.5, 1.0), fop(WAVE_RAMP_UP, X1, 0.5, 0.8), ALGO_SCALE2)},
    {"Bitten sine", preset(fop(WAVE_SINE, X1, 0.5, 1.0), fop(WAVE_RAMP_DOWN, X6, 0.5, 0.7), fop(WAVE_SINE, X1, 0.5, 0), ALGO_MIN)},
    {"Square to sine and back", preset(fop(WAVE_SQUARE, X6, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 1.0), fop(WAVE_TRIANGLE, X1, 0.5, 1.0), ALGO_XFADE)},
    {"Folded rising ramp", preset(fop(WAVE_RAMP_UP, X1, 0.5, 1.0), fop(WAVE_SINE, X3, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 0), ALGO_FOLD)},
    {"Breathing triangle", preset(fop(WAVE_TRIANGLE, X4, 0.5, 1.0), fop(WAVE_SINE, X1, 0.5, 0.8), fop(WAVE_SINE, X1, 0.5, 0), ALGO_BEND)},
    {"Phase-bent sine", preset(fop(WAVE_SINE, X1, 0.5, 1.0), fop(WAVE_TRIANGLE, X3, 0.5, 0.8), fop(WAVE_SMOOTH_RANDOM, X2, 0, 0.15), ALGO_BEND)},
    {"Max with random steps", preset(fop(WAVE_SINE, X1, 0.3, 1.0), fop(WAVE_TRIANGLE, X3, 0.8, 0.8), fop(WAVE_STEPPED_RANDOM, X2, 0.2, 0.25), ALGO_MAX)},
    {"Random accents, fading", preset(fop(WAVE_SINE, X16, 0.5, 1.0), fop(WAVE_STEPPED_RANDOM, X1, 0.2, 0.6), fop(WAVE_ENVELOPE, X1, 0.02, 1.0), ALGO_SCALE2)},
    {"Random stutter", preset(fop(WAVE_TRIANGLE, X24, 0.5, 1.0), fop(WAVE_STEPPED_RANDOM, X2, 0.2, 1.0), fop(WAVE_SINE, X1, 0.5, 0), ALGO_GATE)},
    {"Random swell", preset(fop(WAVE_SMOOTH_RANDOM, X4, 0, 1.0), fop(WAVE_STEPPED_RANDOM, X2, 0.2, 0.5), fop(WAVE_SINE, X16, 0.5, 0.2), ALGO_MIX)},
};
// clang-format on

PresetEntry factoryEntry(int i) {
    i = std::clamp(i, 0, kGrendlPresetCount - 1);
    PresetEntry e;
    e.name = rack::string::f("%02d %s", i + 1, kGrendlPresets[i].name);
    e.controls = kGrendlPresets[i].controls;
    return e;
}

std::string presetText(const PresetEntry& entry) {
    json_t* root = json_object();
    json_object_set_new(root, "grendlPreset", json_integer(1));
    json_object_set_new(root, "algorithm", json_string(algorithmName(entry.controls.algorithm)));
    json_t* ops = json_array();
    for (int k = 0; k < 3; ++k) {
        const OperatorControls& op = entry.controls.ops[k];
        json_t* o = json_object();
        json_object_set_new(o, "wave", json_string(waveName(op.wave)));
        json_object_set_new(o, "ratio", json_string(ratioLabel(op.ratio)));
        json_object_set_new(o, "param", json_real(op.param));
        json_object_set_new(o, "phase", json_real(op.phase));
        json_object_set_new(o, "level", json_real(op.level));
        if (entry.hasSeeds)
            json_object_set_new(o, "loopSeed", json_integer(static_cast<json_int_t>(entry.seeds[k])));
        json_array_append_new(ops, o);
    }
    json_object_set_new(root, "operators", ops);
    char* text = json_dumps(root, JSON_INDENT(2) | JSON_REAL_PRECISION(9));
    json_decref(root);
    if (!text) return {};
    std::string out(text);
    std::free(text);
    return out;
}

namespace {

template <class Names>
int indexOfName(const char* text, const Names& name, int count) {
    if (!text) return -1;
    const std::string wanted = lowerCase(text);
    for (int i = 0; i < count; ++i)
        if (lowerCase(name(i)) == wanted) return i;
    return -1;
}

bool finiteNumber(json_t* j, double& out) {
    if (!json_is_number(j)) return false;
    out = json_number_value(j);
    return std::isfinite(out);
}

}  // namespace

bool parsePresetText(const std::string& text, PresetEntry& entry) {
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    if (!root) return false;
    bool ok = json_is_object(root);
    CombineControls c;
    bool seeds = true;
    uint32_t seedValues[3] = {};
    const int algo = ok ? indexOfName(
                              json_string_value(json_object_get(root, "algorithm")),
                              [](int i) { return algorithmName(static_cast<Algorithm>(i)); }, kAlgorithmCount)
                        : -1;
    json_t* ops = ok ? json_object_get(root, "operators") : nullptr;
    ok = ok && algo >= 0 && json_is_array(ops) && json_array_size(ops) == 3;
    for (int k = 0; ok && k < 3; ++k) {
        json_t* o = json_array_get(ops, static_cast<size_t>(k));
        const int wave = indexOfName(
            json_string_value(json_object_get(o, "wave")),
            [](int i) { return waveName(static_cast<Wave>(i)); }, kWaveCount);
        const int ratio = indexOfName(
            json_string_value(json_object_get(o, "ratio")), [](int i) { return ratioLabel(i); }, kRatioCount);
        double param, phase, level;
        ok = json_is_object(o) && wave >= 0 && ratio >= 0 &&
             finiteNumber(json_object_get(o, "param"), param) &&
             finiteNumber(json_object_get(o, "phase"), phase) &&
             finiteNumber(json_object_get(o, "level"), level);
        if (!ok) break;
        OperatorControls& op = c.ops[k];
        op = OperatorControls{};
        op.wave = static_cast<Wave>(wave);
        op.ratio = ratio;
        op.param = std::clamp(param, 0.0, 1.0);
        op.phase = std::clamp(phase, 0.0, 1.0);
        op.level = std::clamp(level, -1.0, 1.0);
        json_t* seed = json_object_get(o, "loopSeed");
        if (json_is_integer(seed))
            seedValues[k] = static_cast<uint32_t>(json_integer_value(seed));
        else
            seeds = false;
    }
    json_decref(root);
    if (!ok) return false;
    c.algorithm = static_cast<Algorithm>(algo);
    entry.controls = c;
    entry.hasSeeds = seeds;
    for (int k = 0; k < 3; ++k) entry.seeds[k] = seeds ? seedValues[k] : 0u;
    return true;
}

bool sameControls(const CombineControls& a, const CombineControls& b) {
    if (a.algorithm != b.algorithm) return false;
    for (int k = 0; k < 3; ++k) {
        const OperatorControls &x = a.ops[k], &y = b.ops[k];
        if (x.wave != y.wave || x.ratio != y.ratio) return false;
        if (!(std::abs(x.param - y.param) <= 1e-4) || !(std::abs(x.phase - y.phase) <= 1e-4) ||
            !(std::abs(x.level - y.level) <= 1e-4))
            return false;
    }
    return true;
}

uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
    return hash;
}

std::string formatFactoryMarker(const FactoryMarker& marker) {
    std::string out = "Grendl's factory presets were written to this folder.\n";
    out += "version " + std::to_string(marker.version) + "\n";
    for (const auto& [name, hash] : marker.files) out += rack::string::f("%08x ", hash) + name + "\n";
    return out;
}

FactoryMarker parseFactoryMarker(const std::string& text) {
    FactoryMarker marker;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (line.rfind("version ", 0) == 0) {
            marker.version = std::atoi(line.c_str() + 8);
        } else if (line.size() > 9 && line[8] == ' ' &&
                   std::all_of(line.begin(), line.begin() + 8,
                               [](unsigned char ch) { return std::isxdigit(ch); })) {
            marker.files.emplace_back(
                line.substr(9), static_cast<uint32_t>(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16)));
        }
    }
    return marker;
}

bool isBareVolumeRoot(const std::string& folder) {
    return files::isVolumePath(folder) && folder.size() <= 5;
}

bool writeFactoryPresets(const std::string& folder, const FactoryMarker* old) {
    FactoryMarker marker;
    marker.version = 2;
    bool result = true;
    for (int i = 0; i < kGrendlPresetCount; ++i) {
        const PresetEntry entry = factoryEntry(i);
        const std::string fileName = entry.name + ".json";
        const std::string path = rack::system::join(folder, fileName);
        uint32_t carried = 0;
        bool known = false;
        if (old)
            for (const auto& [name, hash] : old->files)
                if (name == fileName) {
                    carried = hash;
                    known = true;
                }
        bool write = true;
        if (old) {
            // An upgrade rewrites only files still present and unedited since they were written: a
            // file the user deleted stays deleted, one the user changed keeps the changes.
            std::string current;
            const bool exists = files::staysOnVolume(path) && readText(path, current) && !current.empty();
            write = exists && known && fnv1a(current) == carried;
        }
        // A file that holds the factory text is the factory file, whoever wrote it: another module
        // filling the same folder at this moment, or this one.
        const std::string text = presetText(entry);
        const auto holdsText = [&] {
            std::string current;
            return !text.empty() && readText(path, current) && current == text;
        };
        uint32_t hash = carried;
        if (write) {
            const bool ok = !text.empty() && (copperlad::writeFileReplacing(path, text) || holdsText());
            hash = ok ? fnv1a(text) : 0u;
            result = result && ok;
        } else if (holdsText()) {
            hash = fnv1a(text);
        }
        marker.files.emplace_back(fileName, hash);
    }
    if (!copperlad::writeFileReplacing(rack::system::join(folder, kFactoryMarkerName),
                                       formatFactoryMarker(marker)))
        result = false;
    return result;
}

}  // namespace shapes
