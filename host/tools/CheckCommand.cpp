#include "Commands.hpp"
#include "ToolHost.hpp"

#include "ModuleChecker.hpp"

#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <cstdio>

namespace zazivi::tools {

namespace {
const char* kHelp =
    "usage: zazivi check [Plugin[/Model]] [options]\n"
    "Runs the module checks on every model (or on those named), a line per model; the exit status\n"
    "is non-zero when a check fails or a plug-in does not load.\n"
    "  --seconds S     length of each checked run (default 1)\n"
    "  --seed N        seed of the noise, the randomized parameters and the modules' own generators\n"
    "                  (default 1)\n";
}

int checkCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(args, {"plugins", "root", "seconds", "seed"}, {"help"}, error) ||
        line.positional().size() > 1) {
        std::fprintf(stderr, "zazivi check: %s\n%s%s",
                     error.empty() ? "name at most one Plugin[/Model]" : error.c_str(), kHelp,
                     kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", kHelp, kHostOptionsHelp);
        return 0;
    }
    runner::CheckOptions options;
    int64_t seed = int64_t(options.seed);
    if (!line.number("seconds", options.seconds, error) || !line.integer("seed", seed, error) ||
        !(options.seconds > 0.0 && options.seconds <= 3600.0)) {
        std::fprintf(stderr, "zazivi check: %s\n",
                     error.empty() ? "--seconds must be above 0" : error.c_str());
        return 2;
    }
    options.seed = uint64_t(seed);

    ToolHost host;
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    bool failed = host.reportProblems();
    std::vector<rack::plugin::Model*> models;
    if (line.positional().empty()) {
        for (auto* plugin : host.catalog().plugins())
            models.insert(models.end(), plugin->models.begin(), plugin->models.end());
    } else if (!host.catalog().select(line.positional()[0], models, error)) {
        std::fprintf(stderr, "zazivi check: %s\n", error.c_str());
        return 1;
    }

    runner::ModuleChecker checker(options);
    int passed = 0;
    int failedCount = 0;
    for (auto* model : models) {
        runner::CheckResult result = checker.check(*model);
        if (result.passed()) {
            ++passed;
            std::printf("ok    %s\n", result.name.c_str());
        } else {
            ++failedCount;
            std::printf("FAIL  %s\n", result.name.c_str());
            for (const auto& f : result.failures) std::printf("        %s\n", f.c_str());
        }
        for (const auto& n : result.notes) std::printf("        note: %s\n", n.c_str());
        std::fflush(stdout);
    }
    std::printf("%d of %d models passed the checks\n", passed, passed + failedCount);
    return (failed || failedCount > 0) ? 1 : 0;
}

}  // namespace zazivi::tools
