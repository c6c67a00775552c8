#include "FileError.hpp"

#include <cerrno>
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
    return "";
}

}  // namespace zazivi::runner
