// The JSON form of a Mimoran sequence (shared by the sequence files and the module state), the
// file text, and the names of new sequence files.
#include "recorders/Mimoran.hpp"
#include "common/PresetFolder.hpp"
#include "common/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace recorders {

void Mimoran::sequenceToJson(json_t* object, const recorders::StepSequence& seq) {
    const int n = std::clamp(seq.length, 0, recorders::kMaxSteps);
    const int m = std::clamp(seq.setSize, 0, recorders::kMaxSetEntries);
    auto reals = [](const float* values, int count) {
        json_t* array = json_array();
        for (int i = 0; i < count; ++i) json_array_append_new(array, json_real(values[i]));
        return array;
    };
    json_object_set_new(object, "values", reals(seq.values.data(), n));
    json_object_set_new(object, "durations", reals(seq.durations.data(), n));
    json_object_set_new(object, "set", reals(seq.set.data(), m));
    json_object_set_new(object, "tempoBpm", json_real(seq.tempoBpm));
    json_object_set_new(object, "refBpm", json_real(seq.refBpm));
    json_object_set_new(object, "swing", json_real(seq.swing));
    json_object_set_new(object, "grid", seq.grid ? json_true() : json_false());
    json_t* off = json_array();
    for (int i = 0; i < n; ++i)
        if (seq.trigOff[static_cast<size_t>(i)]) json_array_append_new(off, json_integer(i));
    if (json_array_size(off) > 0)
        json_object_set_new(object, "trigOff", off);
    else
        json_decref(off);
    json_object_set_new(object, "trigRow", seq.trigRow ? json_true() : json_false());
}

std::vector<double> Mimoran::readArray(const json_t* object, const char* key, size_t limit) {
    std::vector<double> out;
    const json_t* array = json_object_get(object, key);
    if (!json_is_array(array)) return out;
    const size_t n = std::min(json_array_size(array), limit);
    for (size_t i = 0; i < n; ++i) {
        const json_t* element = json_array_get(array, i);
        if (!json_is_number(element)) break;
        const double v = json_number_value(element);
        if (!std::isfinite(v)) break;
        out.push_back(v);
    }
    return out;
}

void Mimoran::parseSequence(const json_t* object, recorders::StepSequence& seq) {
    auto number = [object](const char* key, double fallback) {
        const json_t* j = json_object_get(object, key);
        const double v = json_is_number(j) ? json_number_value(j) : NAN;
        return std::isfinite(v) ? v : fallback;
    };
    const double tempo = std::clamp(number("tempoBpm", 120.0), 1.0, 1000.0);
    const double ref = number("refBpm", 0.0);
    const double swing = number("swing", 0.5);
    const json_t* gridJ = json_object_get(object, "grid");
    const std::vector<double> values = readArray(object, "values", recorders::kMaxSteps);
    const std::vector<double> durations = readArray(object, "durations", recorders::kMaxSteps);
    const std::vector<double> set = readArray(object, "set", recorders::kMaxSetEntries);

    recorders::StepSequence s;
    s.tempoBpm = tempo;
    s.refBpm = ref > 0.0 ? ref : 0.0;
    s.swing = std::clamp(static_cast<float>(swing), 0.5f, 0.75f);
    s.grid = !gridJ || !json_is_false(gridJ);
    s.length = static_cast<int32_t>(values.size());
    const float sixteenth = static_cast<float>(15.0 / tempo);
    for (int i = 0; i < s.length; ++i) {
        const size_t k = static_cast<size_t>(i);
        s.values[k] = std::clamp(static_cast<float>(values[k]), -10.f, 10.f);
        if (k < durations.size()) {
            const double d = durations[k];
            s.durations[k] = d > 3600.0 ? 3600.f : (d <= 0.0 ? sixteenth : static_cast<float>(d));
        } else {
            s.durations[k] = sixteenth;
        }
    }
    if (set.empty()) {
        recorders::resetMatchingSet(s);
    } else {
        for (double v : set) recorders::addToSet(s, static_cast<float>(std::clamp(v, -10.0, 10.0)));
    }
    if (const json_t* off = json_object_get(object, "trigOff"); json_is_array(off)) {
        for (size_t i = 0; i < json_array_size(off); ++i) {
            const json_t* e = json_array_get(off, i);
            if (!json_is_integer(e)) continue;
            const json_int_t index = json_integer_value(e);
            if (index >= 0 && index < s.length) s.trigOff[static_cast<size_t>(index)] = 1;
        }
    }
    s.trigRow = json_is_true(json_object_get(object, "trigRow"));
    seq = s;
    if (seq.refBpm > 0.0) seq.refBpm = shapeui::bpmOf(static_cast<float>(seq.refBpm));
}

std::string Mimoran::sequenceFileText(const recorders::StepSequence& seq) {
    json_t* root = json_object();
    json_object_set_new(root, "mimoranSequence", json_integer(1));
    sequenceToJson(root, seq);
    json_object_del(root, "trigRow");
    char* text = json_dumps(root, JSON_INDENT(2) | JSON_REAL_PRECISION(9));
    json_decref(root);
    if (!text) return {};
    std::string out = text;
    std::free(text);
    return out;
}

std::string nextSequenceName(const std::vector<std::string>& names) {
    long highest = 0;
    for (const std::string& name : names) {
        const std::string lower = shapes::lowerCase(name);
        if (lower.size() < 15 || lower.compare(0, 9, "sequence ") != 0 || !shapes::isPresetFileName(name))
            continue;
        const std::string digits = lower.substr(9, lower.size() - 14);
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, std::strtol(digits.c_str(), nullptr, 10));
    }
    return rack::string::f("Sequence %03ld.json", highest + 1);
}

}  // namespace recorders
