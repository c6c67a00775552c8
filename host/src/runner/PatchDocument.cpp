#include "PatchDocument.hpp"

#include "PatchDocumentKeys.hpp"

#include <rack/engine/Engine.hpp>

#include <cmath>
#include <filesystem>
#include <set>

namespace zazivi::runner {

namespace {

// The keys of the Rack patch layout and of this host ("seconds", a parameter's "steps"); "disabled"
// is what older patches call "bypass".
constexpr std::string_view kPatchKeys[] = {"version", "zoom",   "gridOffset", "masterModuleId",
                                           "modules", "cables", "seconds"};
constexpr std::string_view kModuleKeys[] = {"id",           "plugin",        "model",  "version",
                                            "params",       "data",          "bypass", "disabled",
                                            "leftModuleId", "rightModuleId", "pos"};
constexpr std::string_view kParamKeys[] = {"id", "value", "steps"};
constexpr std::string_view kCableKeys[] = {"id",      "outputModuleId", "outputId", "inputModuleId",
                                           "inputId", "color"};

// `known` are the keys the object may hold: a missing key is named with the one that misspells it.
bool readInteger(json_t* object, const char* key, KnownKeys known, const std::string& place, int64_t& out,
                 std::string& error) {
    json_t* value = json_object_get(object, key);
    if (!value) {
        error = place + ": \"" + key + "\" is missing" + misspeltKeyNote(object, key, known);
        return false;
    }
    if (json_is_integer(value)) {
        out = json_integer_value(value);
        return true;
    }
    // Some writers store whole numbers as reals.
    if (json_is_real(value)) {
        double d = json_real_value(value);
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) {
            out = int64_t(d);
            return true;
        }
    }
    error = place + ": \"" + key + "\" is not an integer";
    return false;
}

bool readPortIndex(json_t* object, const char* key, const std::string& place, int& out, std::string& error) {
    int64_t v = 0;
    if (!readInteger(object, key, kCableKeys, place, v, error)) return false;
    if (v < 0 || v > 1000000) {
        error = place + ": \"" + key + "\" is out of range";
        return false;
    }
    out = int(v);
    return true;
}

bool readOptionalNeighbour(json_t* object, const char* key, const std::string& place,
                           std::optional<int64_t>& out, std::string& error) {
    json_t* value = json_object_get(object, key);
    if (!value || json_is_null(value)) return true;
    int64_t id = 0;
    if (!readInteger(object, key, kModuleKeys, place, id, error)) return false;
    out = id;
    return true;
}

bool readParams(json_t* module, const std::string& place, std::vector<PatchParam>& out,
                std::vector<std::string>& warnings, std::string& error) {
    json_t* params = json_object_get(module, "params");
    if (!params) return true;
    if (!json_is_array(params)) {
        error = place + ": \"params\" is not an array";
        return false;
    }
    size_t i;
    json_t* param;
    json_array_foreach(params, i, param) {
        std::string at = place + ".params[" + std::to_string(i) + "]";
        if (!json_is_object(param)) {
            error = at + ": not an object";
            return false;
        }
        warnUnknownKeys(param, kParamKeys, at, warnings);
        int64_t id = 0;
        if (!readInteger(param, "id", kParamKeys, at, id, error)) return false;
        if (id < 0 || id > 100000) {
            error = at + ": \"id\" is out of range";
            return false;
        }
        PatchParam entry;
        entry.id = int(id);
        entry.place = at;
        json_t* value = json_object_get(param, "value");
        json_t* steps = json_object_get(param, "steps");
        if (!value && !steps) {
            std::string note = misspeltKeyNote(param, "value", kParamKeys);
            if (note.empty()) note = misspeltKeyNote(param, "steps", kParamKeys);
            error = at + ": needs \"value\" or \"steps\"" + note;
            return false;
        }
        if (value) {
            if (!json_is_number(value)) {
                error = at + ": \"value\" is not a number";
                return false;
            }
            double v = json_number_value(value);
            if (!std::isfinite(v)) {
                error = at + ": \"value\" is not finite";
                return false;
            }
            if (!fitsFloat(v)) {
                error = at + ": \"value\" is too large for a float";
                return false;
            }
            entry.value = float(v);
        }
        if (steps) {
            entry.steps.emplace();
            if (!entry.steps->read(steps, at + ".steps", "value", error)) return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

bool readModule(json_t* json, size_t index, PatchModuleEntry& out, std::vector<std::string>& warnings,
                std::string& error) {
    out.place = "modules[" + std::to_string(index) + "]";
    if (!json_is_object(json)) {
        error = out.place + ": not an object";
        return false;
    }
    if (!readInteger(json, "id", kModuleKeys, out.place, out.id, error)) return false;
    for (auto [key, target] : {std::pair{"plugin", &out.plugin}, std::pair{"model", &out.model}}) {
        json_t* value = json_object_get(json, key);
        if (!json_is_string(value) || json_string_length(value) == 0) {
            error = out.place + ": \"" + key + "\" is missing or not a text" +
                    (value ? "" : misspeltKeyNote(json, key, kModuleKeys));
            return false;
        }
        *target = json_string_value(value);
    }
    out.place += " (" + out.plugin + "/" + out.model + ")";
    // Negative ids would be renumbered by the engine, and a neighbour id would then name another
    // module; ids above 2^53 do not survive a JSON reader that holds numbers as doubles.
    if (out.id < 0 || out.id > rack::engine::Engine::kMaxModuleId) {
        error = out.place + ": id " + std::to_string(out.id) + " is out of range (0 to 2^53)";
        return false;
    }
    out.json = JsonRef::borrow(json);
    warnUnknownKeys(json, kModuleKeys, out.place, warnings);
    if (!readParams(json, out.place, out.params, warnings, error)) return false;
    if (json_t* data = json_object_get(json, "data"); data && !json_is_null(data))
        out.data = JsonRef::borrow(data);
    if (!readOptionalNeighbour(json, "leftModuleId", out.place, out.leftModuleId, error) ||
        !readOptionalNeighbour(json, "rightModuleId", out.place, out.rightModuleId, error))
        return false;
    if (json_t* bypass = json_object_get(json, "bypass"); bypass && !json_is_boolean(bypass)) {
        error = out.place + ": \"bypass\" is not true or false";
        return false;
    } else if (bypass) {
        out.bypassed = json_is_true(bypass);
    }
    return true;
}

bool readCable(json_t* json, size_t index, PatchCableEntry& out, std::vector<std::string>& warnings,
               std::string& error) {
    out.place = "cables[" + std::to_string(index) + "]";
    if (!json_is_object(json)) {
        error = out.place + ": not an object";
        return false;
    }
    warnUnknownKeys(json, kCableKeys, out.place, warnings);
    json_t* id = json_object_get(json, "id");
    if (json_is_integer(id) && json_integer_value(id) >= 0 &&
        json_integer_value(id) <= rack::engine::Engine::kMaxModuleId)
        out.id = json_integer_value(id);
    return readInteger(json, "outputModuleId", kCableKeys, out.place, out.outputModuleId, error) &&
           readPortIndex(json, "outputId", out.place, out.outputId, error) &&
           readInteger(json, "inputModuleId", kCableKeys, out.place, out.inputModuleId, error) &&
           readPortIndex(json, "inputId", out.place, out.inputId, error);
}

}  // namespace

const PatchModuleEntry* PatchDocument::findModule(int64_t id) const {
    for (const auto& m : modules)
        if (m.id == id) return &m;
    return nullptr;
}

bool readPatchJson(json_t* root, PatchDocument& out, std::string& error) {
    out.modules.clear();
    out.cables.clear();
    out.warnings.clear();
    out.root = JsonRef();
    if (!json_is_object(root)) {
        error = "the patch is not a JSON object";
        return false;
    }
    warnUnknownKeys(root, kPatchKeys, "", out.warnings);
    json_t* modules = json_object_get(root, "modules");
    if (!json_is_array(modules)) {
        error = "\"modules\" is missing or not an array";
        return false;
    }
    std::set<int64_t> ids;
    size_t i;
    json_t* item;
    json_array_foreach(modules, i, item) {
        PatchModuleEntry entry;
        if (!readModule(item, i, entry, out.warnings, error)) return false;
        if (!ids.insert(entry.id).second) {
            error = entry.place + ": module id " + std::to_string(entry.id) + " is used twice";
            return false;
        }
        out.modules.push_back(std::move(entry));
    }
    for (const auto& m : out.modules) {
        for (auto [side, neighbour] :
             {std::pair{"leftModuleId", m.leftModuleId}, std::pair{"rightModuleId", m.rightModuleId}}) {
            if (neighbour && !ids.count(*neighbour)) {
                error = m.place + ": \"" + side + "\" names module " + std::to_string(*neighbour) +
                        ", which is not in the patch";
                return false;
            }
        }
    }

    json_t* cables = json_object_get(root, "cables");
    if (cables && !json_is_array(cables)) {
        error = "\"cables\" is not an array";
        return false;
    }
    std::set<std::pair<int64_t, int>> inputsTaken;
    json_array_foreach(cables, i, item) {
        PatchCableEntry cable;
        if (!readCable(item, i, cable, out.warnings, error)) return false;
        for (int64_t id : {cable.outputModuleId, cable.inputModuleId}) {
            if (!ids.count(id)) {
                error = cable.place + ": no module with id " + std::to_string(id);
                return false;
            }
        }
        if (!inputsTaken.insert({cable.inputModuleId, cable.inputId}).second) {
            error = cable.place + ": input " + std::to_string(cable.inputId) + " of module " +
                    std::to_string(cable.inputModuleId) + " already has a cable";
            return false;
        }
        out.cables.push_back(cable);
    }
    out.root = JsonRef::borrow(root);
    return true;
}

bool readPatchFile(const std::string& path, PatchDocument& out, std::string& error) {
    json_error_t jsonError;
    json_t* root = json_load_file(path.c_str(), 0, &jsonError);
    if (!root) {
        if (!std::filesystem::exists(path))
            error = path + ": no such file";
        else
            error = path + ":" + std::to_string(jsonError.line) + ":" + std::to_string(jsonError.column) +
                    ": " + jsonError.text;
        return false;
    }
    JsonRef owner(root);
    if (!readPatchJson(root, out, error)) {
        error = path + ": " + error;
        return false;
    }
    out.path = path;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    out.folder = (ec ? std::filesystem::path(path) : absolute).parent_path().string();
    return true;
}

}  // namespace zazivi::runner
