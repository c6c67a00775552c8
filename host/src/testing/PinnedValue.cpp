#include "zazivi/testing/PinnedValue.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zazivi::testing {

namespace {

using PinnedValues = std::map<std::string, std::string>;

bool validName(const std::string& name) {
    if (name.empty() || name[0] == '#') return false;
    for (char c : name)
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

PinnedValues readPinned(std::istream& in) {
    PinnedValues values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, value;
        if (words >> name >> value) values[name] = value;
    }
    return values;
}

void writePinned(const std::string& file, const PinnedValues& values) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file);
    out << "# Values the tests of this program pin, compared on every target.\n"
           "# Record anew with ZAZIVI_RECORD_GOLDEN=1 only when an output is meant to change.\n";
    for (const auto& [name, value] : values) out << name << " " << value << "\n";
}

}  // namespace

bool recordingGolden() {
    const char* r = std::getenv("ZAZIVI_RECORD_GOLDEN");
    return r && std::strcmp(r, "1") == 0;
}

std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("ZAZIVI_SOURCE_DIR");
    return (std::filesystem::path(root && *root ? root : ZAZIVI_DEFAULT_SOURCE_DIR) / relative)
        .lexically_normal();
}

std::string matchPinnedIn(const std::string& file, const std::string& name, uint64_t value) {
    if (!validName(name)) return "pinned value name '" + name + "' is empty or holds white space";
    const std::string got = std::to_string(value);
    std::ifstream in(file);
    const bool found = in.is_open();
    PinnedValues values = found ? readPinned(in) : PinnedValues{};
    in.close();
    if (recordingGolden()) {
        values[name] = got;
        writePinned(file, values);
        return "";
    }
    if (!found) return "no pinned values file " + file + " (record it with ZAZIVI_RECORD_GOLDEN=1)";
    auto it = values.find(name);
    if (it == values.end())
        return "no pinned value " + name + " in " + file + " (record it with ZAZIVI_RECORD_GOLDEN=1)";
    if (it->second != got)
        return name + " is pinned at " + it->second + " in " + file + ", this run gives " + got;
    return "";
}

}  // namespace zazivi::testing
