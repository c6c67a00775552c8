#include "rack/logger.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "rack/string.hpp"
#include "rack/system.hpp"

namespace rack::logger {

namespace {
const char* levelName(Level level) {
    switch (level) {
        case DEBUG_LEVEL:
            return "debug";
        case INFO_LEVEL:
            return "info";
        case WARN_LEVEL:
            return "warn";
        default:
            return "fatal";
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where the lines go; every field is guarded by the one mutex, so lines never interleave.
struct Destinations {
    std::mutex mutex;
    Sink sink;
    Level terminalLevel = DEBUG_LEVEL;
    TerminalForm terminalForm = TerminalForm::Tagged;
    std::string terminalPrefix;
    std::unique_ptr<std::FILE, FileCloser> file;
};

Destinations& destinations() {
    static Destinations d;
    return d;
}
}  // namespace

void log(Level level, const char* filename, int line, const char* func, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = string::fV(format, args);
    va_end(args);
    std::string text =
        string::f("[%s %s:%d %s] %s", levelName(level), system::getFilename(filename ? filename : "").c_str(),
                  line, func ? func : "", message.c_str());
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.sink) {
        d.sink(level, text);
        return;
    }
    if (d.file) {
        std::fprintf(d.file.get(), "%s\n", text.c_str());
        std::fflush(d.file.get());
    }
    if (level < d.terminalLevel) return;
    if (d.terminalForm == TerminalForm::Message)
        std::fprintf(stderr, "%s%s\n", d.terminalPrefix.c_str(), message.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void setSink(Sink sink) {
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.sink = std::move(sink);
}

void resetSink() {
    setSink(nullptr);
}

void setTerminalLevel(Level level) {
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.terminalLevel = level;
}

void setTerminalForm(TerminalForm form, std::string prefix) {
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.terminalForm = form;
    d.terminalPrefix = std::move(prefix);
}

Level terminalLevel() {
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.terminalLevel;
}

bool openFile(const std::string& path, std::string* error) {
    std::unique_ptr<std::FILE, FileCloser> file;
    if (!path.empty()) {
        file.reset(std::fopen(path.c_str(), "w"));
        if (!file) {
            if (error) *error = "cannot write the log file \"" + path + "\": " + std::strerror(errno);
            return false;
        }
    }
    Destinations& d = destinations();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.file = std::move(file);
    return true;
}

}  // namespace rack::logger
