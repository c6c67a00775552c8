#include "ModuleEntryUpdate.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <set>

namespace zazivi::runner {

namespace {

// A parameter's id as a module writes it, or its place in a list without ids.
int64_t paramId(json_t* param, size_t index) {
    json_t* id = json_object_get(param, "id");
    return json_is_integer(id) ? json_integer_value(id) : int64_t(index);
}

// A parameter the entry did not list, written as a patch lists its parameters: "id" first.
json_t* idFirst(json_t* param) {
    json_t* id = json_object_get(param, "id");
    if (!json_is_object(param) || !id) return json_incref(param);
    json_t* ordered = json_object();
    json_object_set(ordered, "id", id);
    const char* key;
    json_t* value;
    json_object_foreach(param, key, value) {
        if (value != id) json_object_set(ordered, key, value);
    }
    return ordered;
}

void updateParams(json_t* entry, json_t* params) {
    if (!json_is_array(params)) return;
    json_t* listed = json_object_get(entry, "params");
    if (!json_is_array(listed)) {
        listed = json_array();
        json_object_set_new(entry, "params", listed);
    }
    std::map<int64_t, json_t*> now;
    size_t i;
    json_t* param;
    json_array_foreach(params, i, param) now.emplace(paramId(param, i), param);
    std::set<int64_t> seen;
    json_array_foreach(listed, i, param) {
        auto it = json_is_object(param) ? now.find(paramId(param, i)) : now.end();
        if (it == now.end()) continue;
        seen.insert(it->first);
        json_t* value = json_object_get(it->second, "value");
        json_t* given = json_object_get(param, "value");
        json_object_del(param, "steps");
        if (!json_is_number(value)) continue;
        if (json_is_number(given) && float(json_number_value(given)) == float(json_number_value(value)))
            continue;
        json_object_set(param, "value", value);
    }
    for (auto& [id, state] : now) {
        if (!seen.count(id)) json_array_append_new(listed, idFirst(state));
    }
}

bool sameInteger(json_t* a, json_t* b) {
    return json_is_number(a) && json_is_number(b) && json_number_value(a) == json_number_value(b);
}

}  // namespace

double shortestFloatSpelling(double value) {
    const float f = float(value);
    if (double(f) != value) return value;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, f);
    double shortest = value;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

static void spellFloatsShortest(json_t* json) {
    if (json_is_real(json)) {
        json_real_set(json, shortestFloatSpelling(json_real_value(json)));
    } else if (json_is_array(json)) {
        size_t i;
        json_t* item;
        json_array_foreach(json, i, item) spellFloatsShortest(item);
    } else if (json_is_object(json)) {
        const char* key;
        json_t* item;
        json_object_foreach(json, key, item) spellFloatsShortest(item);
    }
}

void updateModuleEntry(json_t* entry, json_t* state) {
    if (!json_is_object(entry) || !json_is_object(state)) return;
    spellFloatsShortest(state);
    updateParams(entry, json_object_get(state, "params"));
    json_t* data = json_object_get(state, "data");
    if (data && !json_equal(data, json_object_get(entry, "data"))) json_object_set(entry, "data", data);
    json_t* bypass = json_object_get(state, "bypass");
    if (json_is_true(bypass) != json_is_true(json_object_get(entry, "bypass"))) {
        if (bypass)
            json_object_set(entry, "bypass", bypass);
        else
            json_object_set_new(entry, "bypass", json_false());
    }
    for (const char* key : {"leftModuleId", "rightModuleId"}) {
        json_t* id = json_object_get(state, key);
        if (!id) {
            // Only a neighbour the module had and dropped goes; a null stays as the patch wrote it.
            if (json_is_integer(json_object_get(entry, key))) json_object_del(entry, key);
        } else if (!sameInteger(id, json_object_get(entry, key)))
            json_object_set(entry, key, id);
    }
}

}  // namespace zazivi::runner
