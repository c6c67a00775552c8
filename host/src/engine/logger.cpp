#include "rack/logger.hpp"

#include <cstdio>
#include <mutex>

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

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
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
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        currentSink()(level, text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

void resetSink() {
    setSink(nullptr);
}

}  // namespace rack::logger
