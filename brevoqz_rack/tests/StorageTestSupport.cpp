#include "StorageTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brevotest {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevo-storage-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    root = mkdtemp(buffer.data());
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void ScratchDir::write(const std::string& relative, const std::string& text) const {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    write(relative, bytes);
}

void ScratchDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::mkdir(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(root) / relative);
}

WorkingFolder::WorkingFolder(const std::string& path) : previous(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
}

std::string dataDir() {
    return BREVO_TEST_DATA_DIR;
}

BrevoStorageConfig testConfig(const std::string& dataPath) {
    BrevoStorageConfig c;
    c.dataPath = dataPath;
    c.createUserDirectories = false;
    c.randomSeed = 12345;
    return c;
}

void appendU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void appendU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void appendTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

std::vector<uint8_t> wtFile(int32_t samples, int16_t tables, uint16_t flags, const std::vector<uint8_t>& data,
                            const char* tag) {
    std::vector<uint8_t> b;
    appendTag(b, tag);
    appendU32(b, static_cast<uint32_t>(samples));
    appendU16(b, static_cast<uint16_t>(tables));
    appendU16(b, flags);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace brevotest
