#pragma once
#include <cstdarg>
#include <functional>
#include <string>

namespace rack::logger {

enum Level { DEBUG_LEVEL, INFO_LEVEL, WARN_LEVEL, FATAL_LEVEL };

void log(Level level, const char* filename, int line, const char* func, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

/** Where lines go: standard error by default. A test may capture them. */
using Sink = std::function<void(Level, const std::string& line)>;
void setSink(Sink sink);
void resetSink();

}  // namespace rack::logger

#define ZAZIVI_LOG(level, format, ...) \
    ::rack::logger::log(level, __FILE__, __LINE__, __func__, format, ##__VA_ARGS__)
#define DEBUG(format, ...) ZAZIVI_LOG(::rack::logger::DEBUG_LEVEL, format, ##__VA_ARGS__)
#define INFO(format, ...) ZAZIVI_LOG(::rack::logger::INFO_LEVEL, format, ##__VA_ARGS__)
#define WARN(format, ...) ZAZIVI_LOG(::rack::logger::WARN_LEVEL, format, ##__VA_ARGS__)
#define FATAL(format, ...) ZAZIVI_LOG(::rack::logger::FATAL_LEVEL, format, ##__VA_ARGS__)
