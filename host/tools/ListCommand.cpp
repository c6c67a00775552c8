#include "Commands.hpp"
#include "ToolHost.hpp"

#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <cstdio>

namespace zazivi::tools {

namespace {
const char* kHelp =
    "usage: zazivi list [options]\n"
    "Prints every plug-in and model the host knows, one Plugin/Model a line.\n";
}

int listCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(args, {"plugins", "root"}, {"help"}, error) || !line.positional().empty()) {
        std::fprintf(stderr, "zazivi list: %s\n%s%s", error.empty() ? "takes no words" : error.c_str(), kHelp,
                     kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", kHelp, kHostOptionsHelp);
        return 0;
    }
    ToolHost host;
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    for (auto* plugin : host.catalog().plugins())
        for (auto* model : plugin->models) std::printf("%s/%s\n", plugin->slug.c_str(), model->slug.c_str());
    return host.reportProblems() ? 1 : 0;
}

}  // namespace zazivi::tools
