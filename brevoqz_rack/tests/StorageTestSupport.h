#pragma once
// Shared helpers of the storage tests: a scratch folder, byte writers and an error recorder.
#include <cstdint>
#include <string>
#include <vector>

#include "BrevoStorage.h"

namespace brevotest {

/** A fresh folder under the system temp folder, removed with its contents at destruction. */
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return root; }
    std::string file(const std::string& relative) const { return root + "/" + relative; }
    void write(const std::string& relative, const std::string& text) const;
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void mkdir(const std::string& relative) const;

  private:
    std::string root;
};

/** Makes a folder the working folder, where bare relative names resolve, until destruction. */
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::string& path);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    std::string previous;
};

/** Records every error the storage reports. */
struct ErrorRecorder : BrevoStorage::ErrorListener {
    struct Report {
        std::string message, title;
    };
    void onBrevoError(const std::string& message, const std::string& title,
                      const BrevoStorage::ErrorType&) override {
        reports.push_back({message, title});
    }
    std::vector<Report> reports;
};

/** The generated data folder of the build tree. */
std::string dataDir();

/** A storage config on no data folder (or the given one) with a fixed seed. */
BrevoStorageConfig testConfig(const std::string& dataPath = BrevoStorage::skipPatchLoadDataPathSentinel);

void appendU16(std::vector<uint8_t>& b, uint16_t v);
void appendU32(std::vector<uint8_t>& b, uint32_t v);
void appendTag(std::vector<uint8_t>& b, const char* tag);
/** A ".wt" file image: header and frames. */
std::vector<uint8_t> wtFile(int32_t samples, int16_t tables, uint16_t flags, const std::vector<uint8_t>& data,
                            const char* tag = "dorx");

}  // namespace brevotest
