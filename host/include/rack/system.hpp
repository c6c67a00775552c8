#pragma once
// File names and folders, with std::filesystem underneath; the functions report failure by their
// result rather than by exceptions.
#include <cstdint>
#include <string>
#include <vector>

namespace rack::system {

std::string join(const std::string& path1, const std::string& path2);
template <typename... Paths>
std::string join(const std::string& path1, const std::string& path2, Paths... paths) {
    return join(join(path1, path2), paths...);
}
std::vector<std::string> getEntries(const std::string& dirPath, int depth = 0);
bool exists(const std::string& path);
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
uint64_t getFileSize(const std::string& path);
bool rename(const std::string& srcPath, const std::string& destPath);
bool copy(const std::string& srcPath, const std::string& destPath);
bool createDirectory(const std::string& path);
bool createDirectories(const std::string& path);
bool remove(const std::string& path);
int removeRecursively(const std::string& path);
std::string getWorkingDirectory();
std::string getAbsolute(const std::string& path);
std::string getCanonical(const std::string& path);
/** "a/b/c.txt" -> "a/b" */
std::string getDirectory(const std::string& path);
/** "a/b/c.txt" -> "c.txt" */
std::string getFilename(const std::string& path);
/** "a/b/c.txt" -> "c" */
std::string getStem(const std::string& path);
/** "a/b/c.txt" -> ".txt" */
std::string getExtension(const std::string& path);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& data);

/** Seconds since an arbitrary fixed point, monotonic. */
double getTime();
/** Seconds since the Unix epoch. */
double getUnixTime();
void sleep(double time);

}  // namespace rack::system
