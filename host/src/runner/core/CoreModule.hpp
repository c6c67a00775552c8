#pragma once
// Base of the host's own modules (plug-in "Core"), which feed a patch and record what it makes.
// Their settings are their "data"; they check it, and open or create their files, in prepare(),
// before the patch runs, so that a bad setting refuses the patch instead of failing mid-run.
#include <rack/engine/Module.hpp>

#include <jansson.h>

#include <string>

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

    // The data as given, so that a saved patch keeps it as it was.
    json_t* dataToJson() override { return data_ ? json_deep_copy(data_) : nullptr; }
    void dataFromJson(json_t* root) override;

    ~CoreModule() override;

  protected:
    json_t* data() const { return data_; }
    // Called after new data arrived; a module parses it here and keeps any problem for prepare().
    virtual void dataChanged() {}
    static std::string resolvePath(const std::string& patchFolder, const std::string& path);

  public:
    // A relative path of the patch at `fromFolder`, as a patch saved in `toFolder` must write it to
    // name the same file; absolute paths stay as they are.
    static std::string rebasePath(const std::string& path, const std::string& fromFolder,
                                  const std::string& toFolder);

  private:
    json_t* data_ = nullptr;
};

}  // namespace zazivi::runner
