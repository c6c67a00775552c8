#include "FrameworkTestSupport.h"

#include <unistd.h>

#include <DevaZazivi/Patch.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qztest {

HostRoot::HostRoot(bool withUsb, bool withSdc) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevo-framework-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    root = mkdtemp(buffer.data());
    if (withSdc) std::filesystem::create_directories(root + "/sdc:");
    if (withUsb) std::filesystem::create_directories(root + "/usb:");
    std::filesystem::create_directories(root + "/user");
    savedCwd = std::filesystem::current_path().string();
    savedUserDir = rack::asset::userDir();
    std::filesystem::current_path(root);
    rack::asset::setUserDir(root + "/user");
    DevaZazivi::Patch::set_volume("sdc:/");
}

HostRoot::~HostRoot() {
    DevaZazivi::Patch::set_volume("sdc:/");
    rack::asset::setUserDir(savedUserDir);
    std::filesystem::current_path(savedCwd);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

std::string HostRoot::user(const std::string& relative) const {
    return root + "/user/" + relative;
}

std::string HostRoot::readUserFile(const std::string& relative) const {
    std::ifstream in(user(relative));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void HostRoot::writeUserFile(const std::string& relative, const std::string& text) const {
    std::filesystem::path p(user(relative));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

LogRecorder::LogRecorder() {
    rack::logger::setSink([this](rack::logger::Level level, const std::string& line) {
        lines.push_back(line);
        levels.push_back(level);
    });
}

LogRecorder::~LogRecorder() {
    rack::logger::resetSink();
}

int LogRecorder::count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) n++;
    return n;
}

TestQZModule::TestQZModule(bool withStorage, bool wavetables, bool fxData) {
    CreateLockGuard lock;
    if (withStorage) setupBrevoCommon(wavetables, fxData);
    config(N_PARAMS, N_INPUTS, N_OUTPUTS, 0);
    configParam(0, 0.f, 1.f, 0.5f, "Unipolar");
    configParam(1, -2.f, 2.f, 0.f, "Bipolar");
    configParam(2, 0.f, 100.f, 10.f, "Wide");
    for (int p = 0; p < NP; ++p)
        for (int m = 0; m < 4; ++m) configParam(depthParamId(p, m), -1.f, 1.f, 0.f, "Depth");
}

json_t* TestQZModule::makeModuleSpecificJson() {
    if (!specificToWrite) return nullptr;
    return json_incref(specificToWrite);
}

void TestQZModule::readModuleSpecificJson(json_t* modJ) {
    specificReads++;
    char* text = json_dumps(modJ, JSON_ENCODE_ANY | JSON_COMPACT);
    lastSpecificRead = text ? text : "";
    std::free(text);
}

}  // namespace qztest
