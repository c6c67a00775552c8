#include "XmlFile.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

namespace Brevo::Storage {

bool parseXmlText(TiXmlDocument& document, std::string_view text) {
    std::vector<char> buffer(text.size() + xmlZeroPadding, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    document.Parse(buffer.data(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (!document.Error()) return true;
    // The parser keeps the elements it read before the fault; a refused document holds none, so a
    // reader never takes half a file for a whole one.
    document.Clear();
    return false;
}

bool loadXmlFile(TiXmlDocument& document, const ghc::filesystem::path& file) {
    auto bytes = readWholeFile(file);
    if (!bytes) return false;
    std::string text;
    text.reserve(bytes->size());
    for (size_t i = 0; i < bytes->size(); ++i) {
        const char c = (*bytes)[i];
        if (c != '\r') {
            text.push_back(c);
            continue;
        }
        text.push_back('\n');
        if (i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') ++i;
    }
    return parseXmlText(document, text);
}

std::optional<std::string> readWholeFile(const ghc::filesystem::path& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    if (!in) return std::nullopt;
    // A folder opens like a file, and the stream library throws from its first read.
    try {
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace Brevo::Storage
