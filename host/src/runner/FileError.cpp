#include "FileError.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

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

}  // namespace zazivi::runner
