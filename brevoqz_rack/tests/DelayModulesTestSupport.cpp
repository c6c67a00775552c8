#include "DelayModulesTestSupport.h"

#include <cstdlib>

namespace delaytest {

DelayWorld::DelayWorld() : saved_(pluginInstance) {
    const char* dir = std::getenv("ZAZIVI_PLUGIN_DIR");
    plugin_ = std::make_unique<zazivi::testing::PluginFixture>(&init, "BrevoQZRack",
                                                               std::string(dir ? dir : ".") + "/BrevoQZRack");
}

DelayWorld::~DelayWorld() {
    pluginInstance = saved_;
}

std::vector<float> record(zazivi::testing::ModuleFixture& f, int output, int n, int channel) {
    std::vector<float> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        f.run();
        out.push_back(f.output(output, channel));
    }
    return out;
}

bool hasEntry(const std::vector<std::string>& texts, const std::string& what) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(what) != std::string::npos; });
}

}  // namespace delaytest
