#pragma once
// A patch file as read, before anything is built from it: modules and cables in the layout of the
// Rack patch format. Reading checks the shape only; whether plug-ins, models and ports exist is
// checked when the patch is built.
#include "StepSchedule.hpp"

#include <jansson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zazivi::runner {

// Owns one reference to a jansson value.
class JsonRef {
  public:
    JsonRef() = default;
    explicit JsonRef(json_t* owned) : json_(owned) {}
    static JsonRef borrow(json_t* json) { return JsonRef(json ? json_incref(json) : nullptr); }
    JsonRef(const JsonRef& other) : json_(other.json_ ? json_incref(other.json_) : nullptr) {}
    JsonRef(JsonRef&& other) noexcept : json_(other.json_) { other.json_ = nullptr; }
    JsonRef& operator=(JsonRef other) noexcept {
        std::swap(json_, other.json_);
        return *this;
    }
    ~JsonRef() { json_decref(json_); }

    json_t* get() const { return json_; }
    json_t* release() {
        json_t* j = json_;
        json_ = nullptr;
        return j;
    }
    explicit operator bool() const { return json_ != nullptr; }

  private:
    json_t* json_ = nullptr;
};

// A parameter's value as the patch gives it; "steps" change it while the patch runs.
struct PatchParam {
    int id = 0;
    std::optional<float> value;
    std::optional<StepSchedule> steps;
    std::string place;  // "modules[3] (Plugin/Model).params[0]"
};

struct PatchModuleEntry {
    int64_t id = 0;
    std::string plugin;
    std::string model;
    std::vector<PatchParam> params;
    JsonRef data;  // null when absent
    std::optional<int64_t> leftModuleId;
    std::optional<int64_t> rightModuleId;
    bool bypassed = false;
    JsonRef json;       // the whole entry, which the module reads its state from
    std::string place;  // "modules[3] (Plugin/Model)", for messages
};

struct PatchCableEntry {
    int64_t id = -1;  // the patch's own, or -1 when it has none the engine can keep
    int64_t outputModuleId = 0;
    int outputId = 0;
    int64_t inputModuleId = 0;
    int inputId = 0;
    std::string place;  // "cables[0]"
};

struct PatchDocument {
    std::vector<PatchModuleEntry> modules;
    std::vector<PatchCableEntry> cables;
    std::string path;    // the file as it was named, empty for a document not read from a file
    std::string folder;  // the folder of the file; relative paths in module data start here
    JsonRef root;        // the document as read; a saved patch is this with the modules' state
    // What the reader found doubtful but not wrong, each with its place: keys it does not know.
    std::vector<std::string> warnings;

    const PatchModuleEntry* findModule(int64_t id) const;
};

// Reads a patch; on failure returns false with a message that names the file and the place.
bool readPatchFile(const std::string& path, PatchDocument& out, std::string& error);
bool readPatchJson(json_t* root, PatchDocument& out, std::string& error);

}  // namespace zazivi::runner
