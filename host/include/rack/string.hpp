#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace rack::string {

/** printf into a std::string. */
std::string f(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fV(const char* format, va_list args);
std::string lowercase(const std::string& s);
std::string uppercase(const std::string& s);
std::string trim(const std::string& s);
std::string ellipsize(const std::string& s, size_t len);
std::string ellipsizePrefix(const std::string& s, size_t len);
bool startsWith(const std::string& str, const std::string& prefix);
bool endsWith(const std::string& str, const std::string& suffix);
std::vector<std::string> split(const std::string& s, const std::string& separator, size_t maxTokens = 0);
std::string join(const std::vector<std::string>& parts, const std::string& separator);
std::string toBase64(const uint8_t* data, size_t dataLen);
std::string toBase64(const std::vector<uint8_t>& data);
/** Decodes base64; characters outside the alphabet are skipped, a truncated tail is dropped. */
std::vector<uint8_t> fromBase64(const std::string& str);

struct CaseInsensitiveCompare {
    bool operator()(const std::string& a, const std::string& b) const;
};

}  // namespace rack::string
