#include "Commands.hpp"
#include "ParamReading.hpp"
#include "ToolHost.hpp"

#include "ContextMenuModes.hpp"
#include "FileError.hpp"
#include "PanelPicture.hpp"
#include "PatchDocument.hpp"
#include "window/FontAliases.hpp"

#include <rack/engine/Engine.hpp>
#include <rack/random.hpp>
#include <rack/string.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace zazivi::tools {

namespace {

const char* kPanelHelp =
    "usage: zazivi panel Plugin/Model --out FILE.png [options]\n"
    "Builds the module and its panel, steps the interface, draws every layer and writes a PNG.\n"
    "Before each frame the module runs a frame's worth of samples and its background tasks finish\n"
    "what they were asked; after the last frame the panel steps on while they still have work, so\n"
    "the picture shows the panel a moment after it opened. The module works on a scratch copy of\n"
    "the host root: it sees your files (presets, settings), and none of them changes.\n"
    "  --out FILE.png   where the picture goes (required)\n"
    "  --state S.json   module state to restore first (a module object of a patch, or its data)\n"
    "  --steps N        interface frames to step before drawing (default 1)\n"
    "  --samples N      samples the module runs before the interface steps (default 0)\n"
    "  --zoom Z         scale of the picture (default 1)\n"
    "  --rate HZ        sample rate in whole Hz (default 48000)\n"
    "  --seed N         seed of the host's random generator, from which modules seed their own: the\n"
    "                   picture repeats exactly (default: seeded from the clock, as on the device)\n";

const char* kMenuHelp =
    "usage: zazivi menu Plugin/Model [options]\n"
    "Prints the tree of the panel's context menu, submenus indented, then what each of the\n"
    "module's own items sets: each is clicked alone on the module as it opened, which runs a sample\n"
    "before the click and one after it, and the parameters (as a patch writes them) and saved data\n"
    "it changed are shown. The module works on a scratch copy of the host root: it sees your files\n"
    "(presets, settings), and none of them changes.\n"
    "Items that open a dialog (\"...\") and the host's own (Initialize, Randomize, ...) are left out.\n"
    "  --state S.json   module state to restore first\n"
    "  --steps N        interface frames to step first (default 1)\n"
    "  --samples N      samples the module runs first (default 0)\n"
    "  --rate HZ        sample rate in whole Hz (default 48000)\n"
    "  --seed N         seed of the host's random generator (default: seeded from the clock)\n";

// Reads the options both verbs share; false (with a message) for a bad value.
bool readPictureOptions(const CommandLine& line, ui::PanelPictureOptions& options, std::string& error) {
    int64_t steps = options.steps;
    int64_t samples = options.samples;
    double zoom = options.zoom;
    double rate = options.sampleRate;
    if (!line.integer("steps", steps, error) || !line.integer("samples", samples, error) ||
        !line.number("zoom", zoom, error) || !line.sampleRate("rate", rate, error))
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
    if (line.positional().size() != 1) {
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
    return host.selectOneModel(verb, line.positional()[0], help, model);
}

// The module's state as a patch saves it: "params" and "data".
runner::JsonRef stateOf(ui::PanelSession& session) {
    return session.harness().inContext(
        [&] { return runner::JsonRef(session.harness().engine().moduleToJson(session.module())); });
}

std::string compact(json_t* value) {
    if (!value) return "(none)";
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY | JSON_REAL_PRECISION(9));
    std::string out = text ? text : "";
    std::free(text);
    // A long list (a table, a buffer) is shown by its start.
    constexpr size_t kLongest = 60;
    if (out.size() > kLongest) out = out.substr(0, kLongest) + "...";
    return out;
}

// The value as a patch writes it: the shortest decimal that reads back as the same float, so that a
// patch copying it sets exactly what the item set.
std::string patchNumber(double value) {
    const float held = float(value);
    for (int digits = 6; digits < 9; ++digits) {
        std::string text = rack::string::f("%.*g", digits, value);
        if (std::strtof(text.c_str(), nullptr) == held) return text;
    }
    return rack::string::f("%.9g", value);
}

// What differs between two states: each parameter whose value moved, with how it now reads, and
// each key of the data that changed.
std::string stateChange(ui::PanelSession& session, json_t* before, json_t* after) {
    std::string change;
    auto add = [&](const std::string& part) { change += (change.empty() ? "" : "; ") + part; };
    std::map<int64_t, double> was;
    size_t i;
    json_t* p;
    json_array_foreach(json_object_get(before, "params"), i, p)
        was[json_integer_value(json_object_get(p, "id"))] = json_number_value(json_object_get(p, "value"));
    json_array_foreach(json_object_get(after, "params"), i, p) {
        const int64_t id = json_integer_value(json_object_get(p, "id"));
        const double now = json_number_value(json_object_get(p, "value"));
        if (was.count(id) && was[id] == now) continue;
        rack::engine::ParamQuantity* q = session.module()->getParamQuantity(int(id));
        std::string part = rack::string::f("parameter %lld", (long long)id);
        if (q) part += " \"" + q->name + "\"";
        part += " = " + patchNumber(now);
        if (q) part += " (\"" + reading(*q) + "\")";
        add(part);
    }
    json_t* dataBefore = json_object_get(before, "data");
    json_t* dataAfter = json_object_get(after, "data");
    if (json_is_object(dataBefore) && json_is_object(dataAfter)) {
        const char* key;
        json_t* value;
        json_object_foreach(dataAfter, key, value) {
            if (!json_equal(value, json_object_get(dataBefore, key)))
                add(std::string("data \"") + key + "\" = " + compact(value));
        }
        json_object_foreach(dataBefore, key, value) {
            if (!json_object_get(dataAfter, key)) add(std::string("data \"") + key + "\" removed");
        }
    } else if (!json_equal(dataBefore, dataAfter)) {
        add("data = " + compact(dataAfter));
    }
    return change;
}

// Clicks each of the module's own menu items alone, from the state the module opened in, and
// prints what it changed. The module runs as on the device: a sample before each click and one
// after it, so that what the module sets from the click at its next sample (the LFO moves its shape
// knob after its Type switch) is printed with it, and the line is all a patch has to write. The
// data is compared as the click left it, since a sample may move data of its own, and the values
// are read once the module has run with them a moment.
void printItemEffects(rack::plugin::Model* model, const ui::PanelPictureOptions& options) {
    std::string error;
    std::unique_ptr<ui::PanelSession> session = ui::openPanel(model, options, &error);
    if (!session) return;
    runner::ContextMenuModes items(*session);
    const std::vector<std::string> labels = items.choices();
    if (!labels.empty()) std::printf("\nWhat each item sets, clicked alone on the module as it opened:\n");
    for (size_t k = 0; k < labels.size(); ++k) {
        session->runSamples(1);
        runner::JsonRef start = stateOf(*session);
        const bool clicked = items.choose(k);
        runner::JsonRef end = stateOf(*session);
        if (clicked) {
            session->runSamples(1);
            runner::JsonRef stepped = stateOf(*session);
            json_object_set(end.get(), "params", json_object_get(stepped.get(), "params"));
            // The values read as the panel shows them once the module has run with them.
            session->runSamples(int(kSettleFrames) - 1);
        }
        const std::string change = clicked ? stateChange(*session, start.get(), end.get()) : "";
        std::printf("  %s: %s\n", labels[k].c_str(),
                    !clicked         ? "(no longer offered)"
                    : change.empty() ? "nothing saved changes (already so, or not kept in the patch)"
                                     : change.c_str());
        session->harness().loadState(*session->module(), start.get());
        session->stepUI(1);
    }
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
    const std::unique_ptr<runner::ScratchCard> card = scratchCard("panel");
    if (!card) return 1;
    std::string error;
    if (!ui::writePanelPicture(model, out, options, &error)) {
        std::fprintf(stderr, "zazivi panel: %s\n", error.c_str());
        return 1;
    }
    // The picture is still written, but it does not show the panel as it is meant to look.
    for (const ui::FontStandIn& standIn : ui::fontStandIns())
        std::fprintf(stderr, "zazivi panel: %s.\n", ui::describe(standIn).c_str());
    return 0;
}

int menuCommand(const Args& args) {
    CommandLine line;
    ToolHost host;
    ui::PanelPictureOptions options;
    rack::plugin::Model* model = nullptr;
    if (int status = prepare("menu", kMenuHelp, args, nullptr, line, host, options, model); status >= 0)
        return status;
    const std::unique_ptr<runner::ScratchCard> card = scratchCard("menu");
    if (!card) return 1;
    std::string error;
    std::string tree = ui::panelMenuTree(model, options, &error);
    if (tree.empty() && !error.empty()) {
        std::fprintf(stderr, "zazivi menu: %s\n", error.c_str());
        return 1;
    }
    std::fputs(tree.c_str(), stdout);
    std::fflush(stdout);
    printItemEffects(model, options);
    return 0;
}

}  // namespace zazivi::tools
