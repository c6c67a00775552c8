#pragma once
// Base of the host's own modules (plug-in "Core"), which feed a patch and record what it makes.
// Their settings are their "data"; they check it, and open or create their files, in prepare(),
// before the patch runs, so that a bad setting refuses the patch instead of failing mid-run.
#include <rack/engine/Module.hpp>

#include <jansson.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazivi::runner {

class CoreModule : public rack::engine::Module {
  public:
    // Checks the data and opens files; relative paths start at `patchFolder`.
    virtual bool prepare(const std::string& patchFolder, std::string& error) = 0;
    // Moves what was recorded to disk; the runner calls it between samples, never during process.
    virtual bool flush(std::string& error) {
        (void)error;
        return true;
    }
    // Flushes and closes files at the end of a run.
    virtual bool finish(std::string& error) { return flush(error); }
    // A key of the data and what it takes, as `zazivi info` tells it; `within` names the list whose
    // entries hold the key, empty for a key of the data itself.
    struct DataKey {
        std::string_view key;
        std::string_view within;
        std::string_view takes;
    };
    // Every key the module reads of its data; the same list judges the keys a patch gives.
    virtual std::vector<DataKey> dataKeys() const;
    // Adds a warning for every key of the data the module does not read; `place` names the data.
    virtual void checkDataKeys(const std::string& place, std::vector<std::string>& warnings) const;

    // The data as given, so that a saved patch keeps it as it was.
    json_t* dataToJson() override { return data_ ? json_deep_copy(data_) : nullptr; }
    void dataFromJson(json_t* root) override;

    ~CoreModule() override;

  protected:
    json_t* data() const { return data_; }
    // Called after new data arrived; a module parses it here and keeps any problem for prepare().
    virtual void dataChanged() {}

  public:
    // The file a "path" of a Core module's data names: "sdc:/..." and "usb:/..." a file on that
    // volume (the folder of that name in the host root, which is the working folder while the host
    // runs), any other path a file in the patch's folder or below it. A patch from elsewhere must
    // not read or overwrite the user's other files, so a path that leads out of its folder (an
    // absolute path, "..", or a symbolic link to elsewhere) is refused with a message that says so.
    static bool resolvePath(const std::string& patchFolder, const std::string& path, std::string& file,
                            std::string& error);
    // A path of the patch at `fromFolder`, as a patch saved in `toFolder` must write it to name the
    // same file; volume paths stay as they are. None when the saved patch cannot name the file from
    // its own folder.
    static std::optional<std::string> rebasePath(const std::string& path, const std::string& fromFolder,
                                                 const std::string& toFolder);

  private:
    json_t* data_ = nullptr;
};

}  // namespace zazivi::runner
