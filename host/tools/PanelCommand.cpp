#include "Commands.hpp"
#include "ToolHost.hpp"

#include "FileError.hpp"
#include "PanelPicture.hpp"

#include <rack/random.hpp>

#include <cstdio>

namespace zazivi::tools {

namespace {

const char* kPanelHelp =
    "usage: zazivi panel Plugin/Model --out FILE.png [options]\n"
    "Builds the module and its panel, steps the interface, draws every layer and writes a PNG.\n"
    "Before each frame the module runs a frame's worth of samples and its background tasks finish\n"
    "what they were asked; after the last frame the panel steps on while they still have work, so\n"
    "the picture shows the panel a moment after it opened.\n"
    "  --out FILE.png   where the picture goes (required)\n"
    "  --state S.json   module state to restore first (a module object of a patch, or its data)\n"
    "  --steps N        interface frames to step before drawing (default 1)\n"
    "  --samples N      samples the module runs before the interface steps (default 0)\n"
    "  --zoom Z         scale of the picture (default 1)\n"
    "  --rate HZ        sample rate (default 48000)\n"
    "  --seed N         seed of the host's random generator, from which modules seed their own: the\n"
    "                   picture repeats exactly (default: seeded from the clock, as on the device)\n";

const char* kMenuHelp =
    "usage: zazivi menu Plugin/Model [options]\n"
    "Prints the tree of the panel's context menu, submenus indented.\n"
    "  --state S.json   module state to restore first\n"
    "  --steps N        interface frames to step first (default 1)\n"
    "  --samples N      samples the module runs first (default 0)\n"
    "  --rate HZ        sample rate (default 48000)\n"
    "  --seed N         seed of the host's random generator (default: seeded from the clock)\n";

// Reads the options both verbs share; false (with a message) for a bad value.
bool readPictureOptions(const CommandLine& line, ui::PanelPictureOptions& options, std::string& error) {
    int64_t steps = options.steps;
    int64_t samples = options.samples;
    double zoom = options.zoom;
    double rate = options.sampleRate;
    if (!line.integer("steps", steps, error) || !line.integer("samples", samples, error) ||
        !line.number("zoom", zoom, error) || !line.number("rate", rate, error))
        return false;
    if (steps < 1 || steps > 100000) {
        error = "--steps must be from 1 to 100000";
        return false;
    }
    if (samples < 0 || samples > 100000000) {
        error = "--samples must be from 0 to 100000000";
        return false;
    }
    if (!(zoom > 0.0 && zoom <= 16.0)) {
        error = "--zoom must be above 0 and at most 16";
        return false;
    }
    if (!(rate >= 1000.0 && rate <= 768000.0)) {
        error = "--rate must be from 1000 to 768000 Hz";
        return false;
    }
    options.steps = int(steps);
    options.samples = int(samples);
    options.zoom = float(zoom);
    options.sampleRate = float(rate);
    if (auto state = line.value("state")) options.statePath = absolutePath(*state);
    return true;
}

// Parses the words of a panel verb and finds its model; returns the exit status to stop with, or
// -1 to go on.
// `out`, when asked for, receives the picture's path taken from where the command was given.
int prepare(const char* verb, const char* help, const Args& args, std::string* out, CommandLine& line,
            ToolHost& host, ui::PanelPictureOptions& options, rack::plugin::Model*& model) {
    const bool wantsOut = out != nullptr;
    std::string error;
    std::set<std::string> valued{"plugins", "root", "state", "steps", "samples", "rate", "seed"};
    if (wantsOut) {
        valued.insert("out");
        valued.insert("zoom");
    }
    if (!line.parse(args, valued, {"help"}, error)) {
        std::fprintf(stderr, "zazivi %s: %s\n%s%s", verb, error.c_str(), help, kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", help, kHostOptionsHelp);
        return 0;
    }
    if (line.positional().size() != 1 || line.positional()[0].find('/') == std::string::npos) {
        std::fprintf(stderr, "zazivi %s: name one model as Plugin/Model\n%s", verb, help);
        return 2;
    }
    if (wantsOut && !line.has("out")) {
        std::fprintf(stderr, "zazivi %s: --out FILE.png is required\n%s", verb, help);
        return 2;
    }
    if (!readPictureOptions(line, options, error)) {
        std::fprintf(stderr, "zazivi %s: %s\n", verb, error.c_str());
        return 2;
    }
    int64_t seed = 0;
    if (!line.integer("seed", seed, error)) {
        std::fprintf(stderr, "zazivi %s: %s\n", verb, error.c_str());
        return 2;
    }
    if (wantsOut) {
        *out = absolutePath(*line.value("out"));
        // Said before the panel is built and drawn, with the reason.
        if (std::string why = runner::unwritableFileReason(*out); !why.empty()) {
            std::fprintf(stderr, "zazivi %s: cannot write \"%s\": %s\n", verb, out->c_str(), why.c_str());
            return 1;
        }
    }
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    if (line.has("seed")) rack::random::seed(uint64_t(seed));
    std::vector<rack::plugin::Model*> models;
    if (!host.catalog().select(line.positional()[0], models, error)) {
        host.reportProblems();
        std::fprintf(stderr, "zazivi %s: %s\n", verb, error.c_str());
        return 1;
    }
    model = models.front();
    return -1;
}

}  // namespace

int panelCommand(const Args& args) {
    CommandLine line;
    ToolHost host;
    ui::PanelPictureOptions options;
    rack::plugin::Model* model = nullptr;
    std::string out;
    if (int status = prepare("panel", kPanelHelp, args, &out, line, host, options, model); status >= 0)
        return status;
    std::string error;
    if (!ui::writePanelPicture(model, out, options, &error)) {
        std::fprintf(stderr, "zazivi panel: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int menuCommand(const Args& args) {
    CommandLine line;
    ToolHost host;
    ui::PanelPictureOptions options;
    rack::plugin::Model* model = nullptr;
    if (int status = prepare("menu", kMenuHelp, args, nullptr, line, host, options, model); status >= 0)
        return status;
    std::string error;
    std::string tree = ui::panelMenuTree(model, options, &error);
    if (tree.empty() && !error.empty()) {
        std::fprintf(stderr, "zazivi menu: %s\n", error.c_str());
        return 1;
    }
    std::fputs(tree.c_str(), stdout);
    return 0;
}

}  // namespace zazivi::tools
