#include "framework/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace vlk::brevoqz_rack {

namespace {

std::atomic<uint32_t> temporaryCount{0};

// A name no other writer uses while this one writes: the process id tells processes apart, the
// count the writers of this one.
std::string temporaryPath(const std::string& path) {
    const uint32_t count = temporaryCount.fetch_add(1, std::memory_order_relaxed);
    return path + "." + std::to_string(getpid()) + "." + std::to_string(count) + ".tmp";
}

// The rename is an entry of the folder: without this, a power cut can undo it. Some file systems
// refuse to sync a folder; the file is in place by then, so that is no failed write.
void syncFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = temporaryPath(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

}  // namespace vlk::brevoqz_rack
