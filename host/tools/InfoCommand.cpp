#include "Commands.hpp"
#include "ToolHost.hpp"

#include <rack/context.hpp>
#include <rack/engine/Engine.hpp>
#include <rack/plugin/Model.hpp>
#include <rack/plugin/Plugin.hpp>

#include <cstdio>
#include <exception>
#include <memory>

namespace zazivi::tools {

namespace {

const char* kHelp =
    "usage: zazivi info Plugin/Model [options]\n"
    "Prints the model's parameters (id, name, range, default and how the default reads), inputs,\n"
    "outputs and lights.\n";

std::string orDash(const std::string& s) {
    return s.empty() ? "-" : s;
}

// A display text may span lines ("0.00\n62.50 ms @ 0v"); a table row shows its lines joined.
std::string oneLine(std::string text) {
    for (size_t at = text.find_first_of("\r\n"); at != std::string::npos;
         at = text.find_first_of("\r\n", at)) {
        size_t end = text.find_first_not_of("\r\n", at);
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, " / ");
        at += 3;
    }
    return text;
}

void printModule(rack::engine::Module& m) {
    std::printf("Parameters: %d\n", m.getNumParams());
    for (int i = 0; i < m.getNumParams(); ++i) {
        rack::engine::ParamQuantity* q = m.paramQuantities[i];
        if (!q) {
            std::printf("  %3d  (no description)\n", i);
            continue;
        }
        q->setValue(q->getDefaultValue());
        std::string shown = oneLine(q->getDisplayValueString());
        if (!q->getUnit().empty()) shown += q->getUnit();
        std::printf("  %3d  %-28s  range %g .. %g  default %g  reads \"%s\"\n", i,
                    orDash(oneLine(q->name)).c_str(), double(q->getMinValue()), double(q->getMaxValue()),
                    double(q->getDefaultValue()), shown.c_str());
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
}

}  // namespace

int infoCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(args, {"plugins", "root"}, {"help"}, error)) {
        std::fprintf(stderr, "zazivi info: %s\n%s%s", error.c_str(), kHelp, kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", kHelp, kHostOptionsHelp);
        return 0;
    }
    if (line.positional().size() != 1 || line.positional()[0].find('/') == std::string::npos) {
        std::fprintf(stderr, "zazivi info: name one model as Plugin/Model\n%s", kHelp);
        return 2;
    }
    ToolHost host;
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    std::vector<rack::plugin::Model*> models;
    if (!host.catalog().select(line.positional()[0], models, error)) {
        host.reportProblems();
        std::fprintf(stderr, "zazivi info: %s\n", error.c_str());
        return 1;
    }
    rack::plugin::Model* model = models.front();
    std::printf("%s/%s", model->plugin->slug.c_str(), model->slug.c_str());
    if (!model->name.empty() && model->name != model->slug) std::printf(" \"%s\"", model->name.c_str());
    std::printf("\n");
    if (!model->description.empty()) std::printf("%s\n", model->description.c_str());
    try {
        std::unique_ptr<rack::engine::Module> module(model->createModule());
        printModule(*module);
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
