#include "Commands.hpp"
#include "ToolHost.hpp"

#include "ModuleChecker.hpp"
#ifdef ZAZIVI_WITH_PANELS
#include "ThreadedCheck.hpp"
#endif

#include <rack/logger.hpp>
#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <cstdio>
#include <string>

namespace zazivi::tools {

namespace {
const char* kHelp =
    "usage: zazivi check [Plugin[/Model]] [options]\n"
    "Runs the module checks on every model (or on those named), a line per model with the number of\n"
    "cases run; the exit status is non-zero when a check fails or a plug-in does not load. After the\n"
    "default runs, fresh modules run at every rate from 8 to 192 kHz and hear NaN and inf in their\n"
    "first blocks, then all that again with their background work landing late; one sweep steps\n"
    "each model through its modes (switches, stepped parameters, the context menu, channel counts)\n"
    "counting allocations in process, drives a grid of parameter positions against steps, noise and\n"
    "ramps, sweeps every knob slowly against audio-rate CV and feeds huge and non-finite inputs; a\n"
    "model that writes files runs twice in one patch on a card of its own. A process call that does\n"
    "not return within the watchdog's limit ends the run with the model and case named.\n"
    "Outputs must stay within 12 V; a FAIL names the output, the level it reached and the bound it\n"
    "went past. A waiver excuses a model where its design lets it do more (a larger bound, a mode\n"
    "without a bound, a state member not restored): a note per waiver under the model's line. The\n"
    "verbose option (below) adds each waiver's worked-out reason under its note, and every\n"
    "parameter's value to the grid's failures.\n"
    "  --seconds S     length of each default run (default 1)\n"
    "  --sweep-seconds S\n"
    "                  length of the slow sweep of every knob (default 3)\n"
    "  --seed N        seed of the noise, the randomized parameters, the grid and the modules'\n"
    "                  own generators (default 1): a seed gives the same verdict every run\n"
    "  --watchdog S    longest a process call may take (default 2)\n"
    "  --finite-only   judge only that outputs stay finite and recover, not their level (for a\n"
    "                  model whose level is a known fault still to mend)\n"
    "  --threaded      instead: run process on a thread of its own while the panel is stepped,\n"
    "                  drawn, its menus opened and its knobs turned, for --seconds (meant for\n"
    "                  ThreadSanitizer builds, which report what the two sides share unguarded)\n";

// Prints a note: its first line after "note:", any lines after it (a waiver's reason) wrapped
// below, indented further.
void printNote(const std::string& note) {
    const size_t end = note.find('\n');
    std::printf("        note: %s\n", note.substr(0, end).c_str());
    if (end == std::string::npos) return;
    constexpr size_t kWidth = 86;
    std::string line;
    size_t at = end + 1;
    while (at < note.size()) {
        size_t next = note.find_first_of(" \n", at);
        if (next == std::string::npos) next = note.size();
        const std::string word = note.substr(at, next - at);
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            std::printf("              %s\n", line.c_str());
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        at = next + 1;
    }
    if (!line.empty()) std::printf("              %s\n", line.c_str());
}
}  // namespace

int checkCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(args, {"plugins", "root", "seconds", "sweep-seconds", "seed", "watchdog"},
                    {"help", "verbose", "threaded", "finite-only"}, error) ||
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
        !line.number("sweep-seconds", options.sweepSeconds, error) ||
        !line.number("watchdog", options.watchdogSeconds, error) ||
        !(options.seconds > 0.0 && options.seconds <= 3600.0) ||
        !(options.sweepSeconds > 0.0 && options.sweepSeconds <= 3600.0) ||
        !(options.watchdogSeconds >= 0.1 && options.watchdogSeconds <= 3600.0)) {
        std::fprintf(stderr, "zazivi check: %s\n",
                     error.empty()
                         ? "--seconds and --sweep-seconds must be above 0 and --watchdog from 0.1 to 3600"
                         : error.c_str());
        return 2;
    }
    options.seed = uint64_t(seed);
    // The runner takes --verbose for every verb and lowers the terminal level for it.
    options.verbose = rack::logger::terminalLevel() <= rack::logger::DEBUG_LEVEL;
    options.judgeLevel = !line.has("finite-only");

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

#ifndef ZAZIVI_WITH_PANELS
    if (line.has("threaded")) {
        std::fprintf(stderr, "zazivi check: --threaded needs the panel side of the host\n");
        return 2;
    }
#endif
    runner::ModuleChecker checker(options);
    int passed = 0;
    int failedCount = 0;
    for (auto* model : models) {
#ifdef ZAZIVI_WITH_PANELS
        runner::CheckResult result =
            line.has("threaded") ? runner::ThreadedChecker(options).check(*model) : checker.check(*model);
#else
        runner::CheckResult result = checker.check(*model);
#endif
        if (result.passed()) {
            ++passed;
            std::printf("ok    %s (%d cases)\n", result.name.c_str(), result.cases);
        } else {
            ++failedCount;
            std::printf("FAIL  %s (%d cases)\n", result.name.c_str(), result.cases);
            for (const auto& f : result.failures) std::printf("        %s\n", f.c_str());
        }
        for (const auto& n : result.notes) printNote(n);
        std::fflush(stdout);
    }
    std::printf("%d of %d models passed the checks\n", passed, passed + failedCount);
    return (failed || failedCount > 0) ? 1 : 0;
}

}  // namespace zazivi::tools
