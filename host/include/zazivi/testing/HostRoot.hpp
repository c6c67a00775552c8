#pragma once
// A host root of its own for a test: a fresh temporary folder that becomes the working folder, with
// the volumes "sdc:" and "usb:" each present or absent, so that "sdc:/..." and "usb:/..." reach it
// as they reach the real volumes. The previous working folder comes back and the folder is removed
// when the root goes.
#include <string>

namespace zazivi::testing {

class TemporaryHostRoot {
  public:
    explicit TemporaryHostRoot(bool card = true, bool drive = true);
    ~TemporaryHostRoot();
    TemporaryHostRoot(const TemporaryHostRoot&) = delete;
    TemporaryHostRoot& operator=(const TemporaryHostRoot&) = delete;

    /** Inserts or removes a volume ("sdc:" or "usb:"); removing it deletes what it holds. */
    void setVolume(const std::string& volume, bool present);
    const std::string& path() const { return path_; }

  private:
    std::string previous_;
    std::string path_;
};

}  // namespace zazivi::testing
