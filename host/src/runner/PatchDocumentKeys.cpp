#include "PatchDocumentKeys.hpp"

#include <algorithm>
#include <cctype>

namespace zazivi::runner {

namespace {

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits (insertions, deletions, replacements and swaps of two neighbours) from `a` to `b`, letter
// case aside: "bmp" is one edit from "bpm", "parms" one from "params".
size_t editDistance(std::string_view aText, std::string_view bText) {
    const std::string a = lowercase(aText), b = lowercase(bText);
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string_view nearestKey(std::string_view key, KnownKeys known) {
    // A third of the letters may be wrong (at least one): further away, the key is no misspelling.
    const size_t allowed = std::max<size_t>(1, key.size() / 3);
    std::string_view best;
    size_t bestDistance = allowed + 1;
    for (std::string_view candidate : known) {
        const size_t distance = editDistance(key, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string misspeltKeyNote(json_t* object, std::string_view wanted, KnownKeys known) {
    if (!json_is_object(object)) return "";
    const char* key;
    json_t* value;
    json_object_foreach(object, key, value) {
        if (std::find(known.begin(), known.end(), std::string_view(key)) != known.end()) continue;
        if (nearestKey(key, known) == wanted)
            return "; \"" + std::string(key) + "\" is there, did you mean \"" + std::string(wanted) + "\"?";
    }
    return "";
}

void warnUnknownKeys(json_t* object, KnownKeys known, const std::string& place,
                     std::vector<std::string>& warnings) {
    if (!json_is_object(object)) return;
    const char* key;
    json_t* value;
    json_object_foreach(object, key, value) {
        if (std::find(known.begin(), known.end(), std::string_view(key)) != known.end()) continue;
        std::string warning = (place.empty() ? "" : place + ": ") + "\"" + key + "\": unknown key";
        if (std::string_view near = nearestKey(key, known); !near.empty()) {
            warning += ", did you mean \"" + std::string(near) + "\"?";
        } else {
            warning += ", not used (the keys here are";
            for (size_t i = 0; i < known.size(); ++i)
                warning += (i == 0 ? " \"" : ", \"") + std::string(known[i]) + "\"";
            warning += ")";
        }
        warnings.push_back(std::move(warning));
    }
}

}  // namespace zazivi::runner
