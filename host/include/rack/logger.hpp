#pragma once
#include <cstdarg>
#include <functional>
#include <string>

namespace rack::logger {

enum Level { DEBUG_LEVEL, INFO_LEVEL, WARN_LEVEL, FATAL_LEVEL };

void log(Level level, const char* filename, int line, const char* func, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

/** Where lines go: standard error by default. A test may capture them (a sink takes every line). */
using Sink = std::function<void(Level, const std::string& line)>;
void setSink(Sink sink);
void resetSink();

/** Lines below this level stay off standard error (they still reach the log file). Default: none. */
void setTerminalLevel(Level level);
Level terminalLevel();
/** How a line shows on standard error: as the log file has it, "[warn File.cpp:12 function]
 * message" (`Tagged`, the default), or as `prefix` and the message alone (`Message`): a sentence
 * for the user, whose source stays in the log file. */
enum class TerminalForm { Tagged, Message };
void setTerminalForm(TerminalForm form, std::string prefix = {});
/** Every line also goes to this file, emptied first, as a desktop rack keeps its log. An empty path
 * closes it. False, with the reason in `error`, when it cannot be opened. */
bool openFile(const std::string& path, std::string* error = nullptr);

}  // namespace rack::logger

#define ZAZIVI_LOG(level, format, ...) \
    ::rack::logger::log(level, __FILE__, __LINE__, __func__, format, ##__VA_ARGS__)
#define DEBUG(format, ...) ZAZIVI_LOG(::rack::logger::DEBUG_LEVEL, format, ##__VA_ARGS__)
#define INFO(format, ...) ZAZIVI_LOG(::rack::logger::INFO_LEVEL, format, ##__VA_ARGS__)
#define WARN(format, ...) ZAZIVI_LOG(::rack::logger::WARN_LEVEL, format, ##__VA_ARGS__)
#define FATAL(format, ...) ZAZIVI_LOG(::rack::logger::FATAL_LEVEL, format, ##__VA_ARGS__)
