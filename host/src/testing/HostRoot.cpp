#include <zazivi/testing/HostRoot.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zazivi::testing {

namespace fs = std::filesystem;

TemporaryHostRoot::TemporaryHostRoot(bool card, bool drive) : previous_(fs::current_path().string()) {
    std::string pattern = (fs::temp_directory_path() / "zazivi-root-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "cannot make a temporary host root";
        return;
    }
    path_ = buffer.data();
    fs::current_path(path_);
    setVolume("sdc:", card);
    setVolume("usb:", drive);
}

TemporaryHostRoot::~TemporaryHostRoot() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void TemporaryHostRoot::setVolume(const std::string& volume, bool present) {
    if (path_.empty()) return;
    fs::path folder = fs::path(path_) / volume;
    std::error_code ec;
    if (present)
        fs::create_directories(folder, ec);
    else
        fs::remove_all(folder, ec);
}

}  // namespace zazivi::testing
