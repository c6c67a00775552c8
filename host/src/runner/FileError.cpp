#include "FileError.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace zazivi::runner {

std::string plainFileError(const std::string& path, bool writing, int systemError) {
    switch (systemError) {
        case ENOENT:
            if (writing)
                return "there is no folder \"" + std::filesystem::path(path).parent_path().string() + "\"";
            return "there is no such file";
        case ENOTDIR:
            return "a folder on its path is a file";
        case EACCES:
        case EPERM:
            return "no permission";
        case EISDIR:
            return "it is a folder";
        case ENOSPC:
            return "the disk is full";
        case EROFS:
            return "the disk is read-only";
        case 0:
            return "the reason is unknown";
        default:
            return std::generic_category().message(systemError);
    }
}

std::string unwritableFileReason(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec);
    if (ec) return ec.message();
    if (fs::is_directory(file, ec)) return plainFileError(path, true, EISDIR);
    const fs::path folder = file.parent_path();
    if (!fs::exists(folder, ec)) return plainFileError(file.string(), true, ENOENT);
    if (!fs::is_directory(folder, ec)) return plainFileError(path, true, ENOTDIR);
    if (::access(folder.c_str(), W_OK) != 0) return plainFileError(path, true, errno);
    // Permissions do not tell everything (root may write anywhere, yet /proc takes no new file):
    // the file is opened for writing as it will be, without truncating one that exists, and a
    // file made only to find out is removed again.
    int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) ::unlink(file.c_str());
        // The folder exists, so a refusal to make the file there is no missing folder.
        else if (errno == ENOENT)
            return "the folder \"" + folder.string() + "\" takes no new files";
    }
    if (fd < 0) return plainFileError(path, true, errno);
    ::close(fd);
    return "";
}

}  // namespace zazivi::runner
