#include "rack/string.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace rack::string {

std::string fV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return "";
    std::string s(size_t(size), '\0');
    std::vsnprintf(s.data(), s.size() + 1, format, args);
    return s;
}

std::string f(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = fV(format, args);
    va_end(args);
    return s;
}

std::string lowercase(const std::string& s) {
    std::string r = s;
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

std::string uppercase(const std::string& s) {
    std::string r = s;
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return r;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(ws);
    if (first == std::string::npos) return "";
    size_t last = s.find_last_not_of(ws);
    return s.substr(first, last - first + 1);
}

std::string ellipsize(const std::string& s, size_t len) {
    if (s.size() <= len) return s;
    if (len < 3) return s.substr(0, len);
    return s.substr(0, len - 3) + "...";
}

std::string ellipsizePrefix(const std::string& s, size_t len) {
    if (s.size() <= len) return s;
    if (len < 3) return s.substr(s.size() - len);
    return "..." + s.substr(s.size() - (len - 3));
}

bool startsWith(const std::string& str, const std::string& prefix) {
    return str.size() >= prefix.size() && str.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& str, const std::string& suffix) {
    return str.size() >= suffix.size() && str.compare(str.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> split(const std::string& s, const std::string& separator, size_t maxTokens) {
    std::vector<std::string> tokens;
    if (separator.empty()) {
        tokens.push_back(s);
        return tokens;
    }
    size_t start = 0;
    while (true) {
        if (maxTokens && tokens.size() + 1 == maxTokens) break;
        size_t pos = s.find(separator, start);
        if (pos == std::string::npos) break;
        tokens.push_back(s.substr(start, pos - start));
        start = pos + separator.size();
    }
    tokens.push_back(s.substr(start));
    return tokens;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string r;
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) r += separator;
        r += parts[i];
    }
    return r;
}

namespace {
const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string toBase64(const uint8_t* data, size_t dataLen) {
    std::string s;
    s.reserve((dataLen + 2) / 3 * 4);
    for (size_t i = 0; i < dataLen; i += 3) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < dataLen) n |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < dataLen) n |= uint32_t(data[i + 2]);
        s += kBase64[(n >> 18) & 63];
        s += kBase64[(n >> 12) & 63];
        s += (i + 1 < dataLen) ? kBase64[(n >> 6) & 63] : '=';
        s += (i + 2 < dataLen) ? kBase64[n & 63] : '=';
    }
    return s;
}

std::string toBase64(const std::vector<uint8_t>& data) {
    return toBase64(data.data(), data.size());
}

std::vector<uint8_t> fromBase64(const std::string& str) {
    std::vector<uint8_t> out;
    out.reserve(str.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : str) {
        if (c == '=') break;
        int v = base64Value(c);
        if (v < 0) continue;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t((acc >> bits) & 0xff));
        }
    }
    return out;
}

bool CaseInsensitiveCompare::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

}  // namespace rack::string
