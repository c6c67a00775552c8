// `zazivi`: the headless host. Loads the built plug-ins, runs patches, describes and checks models.
#include "Commands.hpp"

#include <rack/logger.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* kUsage =
    "usage: zazivi VERB [words and options]\n"
    "  list     every Plugin/Model the host knows\n"
    "  run      run a patch file\n"
    "  info     the parameters, inputs, outputs and lights of a model\n"
    "  check    the module checks, a line per model\n"
#ifdef ZAZIVI_WITH_PANELS
    "  panel    a PNG picture of a model's panel\n"
    "  menu     the tree of a panel's context menu\n"
#endif
    "Every verb takes --help. Information lines go to log.txt in the host root; --verbose shows\n"
    "them on the terminal too.\n";

struct Verb {
    const char* name;
    int (*run)(const zazivi::tools::Args&);
};

const Verb kVerbs[] = {
    {"list", zazivi::tools::listCommand},   {"run", zazivi::tools::runCommand},
    {"info", zazivi::tools::infoCommand},   {"check", zazivi::tools::checkCommand},
#ifdef ZAZIVI_WITH_PANELS
    {"panel", zazivi::tools::panelCommand}, {"menu", zazivi::tools::menuCommand},
#endif
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::string verb = argv[1];
    if (verb == "--help" || verb == "-h" || verb == "help") {
        std::printf("%s", kUsage);
        return 0;
    }
    zazivi::tools::Args args(argv + 2, argv + argc);
    // Any verb may be verbose; the verbs themselves never see the option.
    const auto verbose = std::remove(args.begin(), args.end(), std::string("--verbose"));
    // Verbose shows the log's lines as they are; otherwise the terminal shows the warnings as the
    // verb's own messages, and their source stays in the log.
    if (verbose != args.end()) {
        rack::logger::setTerminalLevel(rack::logger::DEBUG_LEVEL);
    } else {
        rack::logger::setTerminalLevel(rack::logger::WARN_LEVEL);
        rack::logger::setTerminalForm(rack::logger::TerminalForm::Message, "zazivi " + verb + ": ");
    }
    args.erase(verbose, args.end());
    for (const auto& v : kVerbs) {
        if (verb != v.name) continue;
        // Whatever escapes a verb (a module throwing while it runs, a full disk) ends the command
        // with a message, not an abort.
        try {
            return v.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zazivi %s: %s\n", v.name, e.what());
        } catch (...) {
            std::fprintf(stderr, "zazivi %s: stopped by an unknown error\n", v.name);
        }
        return 1;
    }
    std::fprintf(stderr, "zazivi: unknown verb \"%s\"\n%s", verb.c_str(), kUsage);
    return 2;
}
