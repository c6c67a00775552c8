#pragma once
// Take files: mono float WAV with a "qulw" metadata chunk, a tolerant reader that also imports
// ordinary WAV files, the 16-bit patch copy of a take, and take file names.
#include "recorders/Take.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recorders {

enum TakeReadCode : int32_t {
    TAKE_READ_OK = 0,
    TAKE_CANT_OPEN = 1,
    TAKE_NOT_A_WAV = 2,
    TAKE_UNSUPPORTED = 3,
    TAKE_EMPTY = 4,
};

struct TakeReadResult {
    int32_t code = TAKE_READ_OK;
    bool truncated = false;
};

/** The whole file as writeTakeWav writes it. */
std::string takeWavBytes(const Take& take);
/** Writes the file whole or not at all (a failed write leaves an older file at the path intact). */
bool writeTakeWav(const std::string& path, const Take& take);
TakeReadResult readTakeWav(const std::string& path, Take& take);

std::string takeMetaJson(const Take& take);
bool parseTakeMeta(const std::string& text, Take& take);

/** "%.15g" with '.' as decimal point in any locale, ".0" added to a whole number. */
std::string fmtDouble(double value);
std::optional<size_t> findValue(const std::string& text, const std::string& key);
bool findNumber(const std::string& text, const std::string& key, double& out);

std::vector<uint8_t> packSamples16(const Take& take);
bool unpackSamples16(const uint8_t* bytes, size_t count, Take& take);

bool endsWithWav(const std::string& name);
std::vector<std::string> sortedWavNames(std::vector<std::string> names);
int stepName(const std::vector<std::string>& names, const std::string& current, int direction);
std::string nextTakeName(const std::vector<std::string>& names);

}  // namespace recorders
