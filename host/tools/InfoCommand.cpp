#include "Commands.hpp"
#include "ParamReading.hpp"
#include "ToolHost.hpp"

#include "core/CoreModule.hpp"

#include <rack/context.hpp>
#include <rack/engine/Engine.hpp>
#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <rack/string.hpp>

#include <zazivi/RackHarness.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zazivi::tools {

namespace {

const char* kHelp =
    "usage: zazivi info Plugin/Model [options]\n"
    "Prints the model's parameters (id, name, range, default and how the default reads; for a\n"
    "stepped parameter or a switch, how each of its values reads), inputs, outputs and lights; for\n"
    "the host's Core modules also the keys their \"data\" takes. Every reading is taken once the\n"
    "module has run a moment with the values read, on a scratch copy of the host root: it sees\n"
    "your files (presets, settings), and none of them changes.\n"
    "  --value ID=V     print only how value V of parameter ID reads on the panel once the module\n"
    "                   has run with it a moment (repeatable: the values are set together, then\n"
    "                   each is read)\n";

// Lists of step readings wrap here.
constexpr size_t kLineWidth = 100;

std::string orDash(const std::string& s) {
    return s.empty() ? "-" : s;
}

// A switch or a stepped parameter takes whole values only; each reads as the panel shows it.
// Longer lists than this are number ranges (a MIDI note, a count), not choices worth a line each.
constexpr int kMostSteps = 256;

bool listsSteps(rack::engine::ParamQuantity* q) {
    if (!q || !q->snapEnabled) return false;
    const float lo = std::ceil(q->getMinValue()), hi = std::floor(q->getMaxValue());
    return hi >= lo && hi - lo < float(kMostSteps);
}

// How each whole value of a stepped parameter reads, each once the module has run with it, the
// others at their defaults, with the value the module then holds (a filter's subtype the model
// lacks goes back to the first); the parameter is left at its default.
struct StepReading {
    float value;
    float held;
    std::string text;
};

std::vector<StepReading> stepReadings(RackHarness& harness, rack::engine::ParamQuantity& q) {
    std::vector<StepReading> readings;
    for (float v = std::ceil(q.getMinValue()); v <= std::floor(q.getMaxValue()); v += 1.f) {
        q.setValue(v);
        harness.step(kSettleFrames);
        readings.push_back({v, q.getValue(), reading(q)});
    }
    q.setValue(q.getDefaultValue());
    return readings;
}

// The texts each whole value gives at once, without a run: enough to tell whether they follow
// another parameter, which a run per pair of values would take longer than a user waits to tell.
std::vector<std::string> quickStepTexts(rack::engine::ParamQuantity& q) {
    std::vector<std::string> texts;
    const float held = q.getValue();
    for (float v = std::ceil(q.getMinValue()); v <= std::floor(q.getMaxValue()); v += 1.f) {
        q.setValue(v);
        texts.push_back(reading(q));
    }
    q.setValue(held);
    return texts;
}

// The stepped parameters whose other values change how `q`'s steps read (a filter's subtypes
// follow its model): the list shows them at the defaults only.
std::vector<rack::engine::ParamQuantity*> readingsDependOn(rack::engine::Module& m,
                                                           rack::engine::ParamQuantity& q) {
    const std::vector<std::string> atDefaults = quickStepTexts(q);
    std::vector<rack::engine::ParamQuantity*> found;
    for (rack::engine::ParamQuantity* other : m.paramQuantities) {
        if (other == &q || !listsSteps(other)) continue;
        bool changes = false;
        for (float v = std::ceil(other->getMinValue()); v <= std::floor(other->getMaxValue()) && !changes;
             v += 1.f) {
            if (v == other->getDefaultValue()) continue;
            other->setValue(v);
            changes = quickStepTexts(q) != atDefaults;
        }
        other->setValue(other->getDefaultValue());
        if (changes) found.push_back(other);
    }
    return found;
}

void printSteps(RackHarness& harness, rack::engine::Module& m, rack::engine::ParamQuantity& q) {
    if (!listsSteps(&q)) return;
    std::string line = "       ";
    for (const StepReading& r : stepReadings(harness, q)) {
        std::string item = rack::string::f("%g \"%s\"", double(r.value), r.text.c_str());
        if (r.held != r.value) item += rack::string::f(" (held as %g)", double(r.held));
        if (line.size() > 7 && line.size() + item.size() + 2 > kLineWidth) {
            std::printf("%s\n", line.c_str());
            line = "       ";
        }
        line += (line.size() > 7 ? ", " : "") + item;
    }
    std::printf("%s\n", line.c_str());
    for (rack::engine::ParamQuantity* other : readingsDependOn(m, q))
        std::printf(
            "       (read with %d \"%s\" at its default; --value %d=V --value %d=N reads them for another)\n",
            other->paramId, orDash(oneLine(other->name)).c_str(), other->paramId, q.paramId);
}

// Every parameter at its default, read once the module has run with the defaults; then each value
// of a stepped one with the others at theirs.
void printModule(RackHarness& harness, rack::engine::Module& m) {
    std::vector<std::string> defaults(size_t(m.getNumParams()));
    for (rack::engine::ParamQuantity* q : m.paramQuantities)
        if (q) q->setValue(q->getDefaultValue());
    harness.step(kSettleFrames);
    for (int i = 0; i < m.getNumParams(); ++i)
        if (rack::engine::ParamQuantity* q = m.paramQuantities[size_t(i)]) defaults[size_t(i)] = reading(*q);
    std::printf("Parameters: %d\n", m.getNumParams());
    for (int i = 0; i < m.getNumParams(); ++i) {
        rack::engine::ParamQuantity* q = m.paramQuantities[size_t(i)];
        if (!q) {
            std::printf("  %3d  (no description)\n", i);
            continue;
        }
        std::printf("  %3d  %-28s  range %g .. %g  default %g  reads \"%s\"\n", i,
                    orDash(oneLine(q->name)).c_str(), double(q->getMinValue()), double(q->getMaxValue()),
                    double(q->getDefaultValue()), defaults[size_t(i)].c_str());
        printSteps(harness, m, *q);
    }
    std::printf("Inputs: %d\n", m.getNumInputs());
    for (int i = 0; i < m.getNumInputs(); ++i)
        std::printf("  %3d  %s\n", i, m.inputInfos[i] ? orDash(m.inputInfos[i]->name).c_str() : "-");
    std::printf("Outputs: %d\n", m.getNumOutputs());
    for (int i = 0; i < m.getNumOutputs(); ++i)
        std::printf("  %3d  %s\n", i, m.outputInfos[i] ? orDash(m.outputInfos[i]->name).c_str() : "-");
    std::printf("Lights: %d\n", m.getNumLights());
    for (int i = 0; i < m.getNumLights(); ++i)
        std::printf("  %3d  %s\n", i, m.lightInfos[i] ? orDash(m.lightInfos[i]->name).c_str() : "-");
    // The host's own modules take their settings from the patch's "data".
    if (auto* core = dynamic_cast<runner::CoreModule*>(&m)) {
        std::printf("Data keys:\n");
        for (const auto& k : core->dataKeys()) {
            const std::string key =
                k.within.empty() ? std::string(k.key) : std::string(k.within) + "[i]." + std::string(k.key);
            std::printf("  %-22s %.*s\n", ("\"" + key + "\"").c_str(), int(k.takes.size()), k.takes.data());
        }
    }
}

// The values "--value ID=V" asks about, set together (one parameter's reading may depend on
// another's value), then each read. False, with a message, for a malformed request or a parameter the model
// lacks.
bool printValues(RackHarness& harness, rack::engine::Module& m, const std::vector<std::string>& requests,
                 std::string& error) {
    std::vector<std::pair<rack::engine::ParamQuantity*, float>> asked;
    for (const auto& request : requests) {
        const size_t eq = request.find('=');
        char* end = nullptr;
        const long id = eq == std::string::npos ? -1 : std::strtol(request.c_str(), &end, 10);
        if (eq == std::string::npos || end != request.c_str() + eq || eq == 0) {
            error = "--value needs ID=V, not \"" + request + "\"";
            return false;
        }
        const std::string text = request.substr(eq + 1);
        const float v = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !std::isfinite(v)) {
            error = "--value " + request + ": \"" + text + "\" is not a number";
            return false;
        }
        if (id < 0 || id >= m.getNumParams() || !m.paramQuantities[size_t(id)]) {
            error = "--value " + request + ": the model has no parameter " + std::to_string(id) +
                    " (it has " + std::to_string(m.getNumParams()) + ")";
            return false;
        }
        asked.push_back({m.paramQuantities[size_t(id)], v});
    }
    for (auto [q, v] : asked) q->setValue(v);
    for (auto [q, v] : asked) {
        q->setValue(v);  // a parameter asked about twice reads each value
        harness.step(kSettleFrames);
        std::printf("%d %s: %g reads \"%s\"", q->paramId, orDash(oneLine(q->name)).c_str(), double(v),
                    reading(*q).c_str());
        // The panel holds only the values of the range, and whole steps of a stepped parameter.
        if (q->getValue() != v)
            std::printf(" (held as %g, range %g .. %g)", double(q->getValue()), double(q->getMinValue()),
                        double(q->getMaxValue()));
        std::printf("\n");
    }
    return true;
}

}  // namespace

int infoCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(args, {"plugins", "root", "value"}, {"help"}, error, {"value"})) {
        std::fprintf(stderr, "zazivi info: %s\n%s%s", error.c_str(), kHelp, kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", kHelp, kHostOptionsHelp);
        return 0;
    }
    if (line.positional().size() != 1) {
        std::fprintf(stderr, "zazivi info: name one model as Plugin/Model\n%s", kHelp);
        return 2;
    }
    ToolHost host;
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    rack::plugin::Model* model = nullptr;
    if (int status = host.selectOneModel("info", line.positional()[0], kHelp, model); status >= 0)
        return status;
    const std::unique_ptr<runner::ScratchCard> card = scratchCard("info");
    if (!card) return 1;
    const bool asksValues = line.has("value");
    if (!asksValues) {
        std::printf("%s/%s", model->plugin->slug.c_str(), model->slug.c_str());
        if (!model->name.empty() && model->name != model->slug) std::printf(" \"%s\"", model->name.c_str());
        std::printf("\n");
        if (!model->description.empty()) std::printf("%s\n", model->description.c_str());
    }
    try {
        RackHarness harness;
        rack::engine::Module& module = harness.add(harness.create(*model));
        if (!asksValues) {
            printModule(harness, module);
        } else if (!harness.inContext(
                       [&] { return printValues(harness, module, line.values("value"), error); })) {
            std::fprintf(stderr, "zazivi info: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zazivi info: %s/%s could not be created: %s\n", model->plugin->slug.c_str(),
                     model->slug.c_str(), e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "zazivi info: %s/%s could not be created\n", model->plugin->slug.c_str(),
                     model->slug.c_str());
        return 1;
    }
    return 0;
}

}  // namespace zazivi::tools
