#include "rack/system.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "zazivi/HostClock.hpp"

namespace fs = std::filesystem;

namespace rack::system {

std::string join(const std::string& path1, const std::string& path2) {
    if (path1.empty()) return path2;
    if (path2.empty()) return path1;
    if (path1.back() == '/') return path1 + path2;
    return path1 + "/" + path2;
}

namespace {
void collectEntries(const fs::path& dir, int depth, std::vector<std::string>& out) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        out.push_back(e.path().generic_string());
        if (depth != 0 && e.is_directory(ec)) collectEntries(e.path(), depth - 1, out);
    }
}
}  // namespace

std::vector<std::string> getEntries(const std::string& dirPath, int depth) {
    std::vector<std::string> entries;
    collectEntries(fs::u8path(dirPath), depth, entries);
    return entries;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

uint64_t getFileSize(const std::string& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(fs::u8path(path), ec);
    return ec ? 0 : uint64_t(size);
}

bool rename(const std::string& srcPath, const std::string& destPath) {
    std::error_code ec;
    fs::rename(fs::u8path(srcPath), fs::u8path(destPath), ec);
    return !ec;
}

bool copy(const std::string& srcPath, const std::string& destPath) {
    std::error_code ec;
    fs::copy(fs::u8path(srcPath), fs::u8path(destPath),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool createDirectory(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(fs::u8path(path), ec);
}

bool createDirectories(const std::string& path) {
    std::error_code ec;
    return fs::create_directories(fs::u8path(path), ec);
}

bool remove(const std::string& path) {
    std::error_code ec;
    return fs::remove(fs::u8path(path), ec);
}

int removeRecursively(const std::string& path) {
    std::error_code ec;
    auto n = fs::remove_all(fs::u8path(path), ec);
    return ec ? 0 : int(n);
}

std::string getWorkingDirectory() {
    std::error_code ec;
    return fs::current_path(ec).generic_string();
}

std::string getAbsolute(const std::string& path) {
    std::error_code ec;
    return fs::absolute(fs::u8path(path), ec).generic_string();
}

std::string getCanonical(const std::string& path) {
    std::error_code ec;
    return fs::canonical(fs::u8path(path), ec).generic_string();
}

std::string getDirectory(const std::string& path) {
    return fs::u8path(path).parent_path().generic_string();
}

std::string getFilename(const std::string& path) {
    return fs::u8path(path).filename().generic_string();
}

std::string getStem(const std::string& path) {
    return fs::u8path(path).stem().generic_string();
}

std::string getExtension(const std::string& path) {
    return fs::u8path(path).extension().generic_string();
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

namespace {
// Read by any thread that asks the time; written by the test that owns the manual clock.
std::atomic<bool> manualClock{false};
std::atomic<double> manualSeconds{0.0};
}  // namespace

double getTime() {
    if (manualClock.load(std::memory_order_acquire)) return manualSeconds.load(std::memory_order_acquire);
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double getUnixTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void sleep(double time) {
    std::this_thread::sleep_for(std::chrono::duration<double>(time));
}

}  // namespace rack::system

namespace zazivi::clock {

void useManual(double start) {
    rack::system::manualSeconds.store(start, std::memory_order_release);
    rack::system::manualClock.store(true, std::memory_order_release);
}

void advance(double seconds) {
    if (!rack::system::manualClock.load(std::memory_order_acquire)) return;
    rack::system::manualSeconds.store(rack::system::manualSeconds.load(std::memory_order_acquire) + seconds,
                                      std::memory_order_release);
}

void useSteady() {
    rack::system::manualClock.store(false, std::memory_order_release);
}

bool isManual() {
    return rack::system::manualClock.load(std::memory_order_acquire);
}

}  // namespace zazivi::clock
