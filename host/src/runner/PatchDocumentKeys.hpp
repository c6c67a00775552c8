#pragma once
// The keys an object of a patch may hold. A key the reader does not know is most often a misspelt
// one that would otherwise be ignored without a word ("cabels" leaves the patch without cables), so
// each is named with the known key nearest to it.
#include <jansson.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zazivi::runner {

using KnownKeys = std::span<const std::string_view>;

// The known key a misspelling of which `key` most likely is, or empty when none is near enough.
std::string_view nearestKey(std::string_view key, KnownKeys known);

// For a key the object lacks: ", "KEY" is there, did you mean "WANTED"?" when one of the object's
// unknown keys is a misspelling of it, so that the message about the missing key names the one
// given in its place; empty otherwise.
std::string misspeltKeyNote(json_t* object, std::string_view wanted, KnownKeys known);

// Adds a warning to `warnings` for every key of `object` not in `known`; `place` names the object
// ("modules[1] (Core/Clock).data"), empty for the top level of the patch.
void warnUnknownKeys(json_t* object, KnownKeys known, const std::string& place,
                     std::vector<std::string>& warnings);

}  // namespace zazivi::runner
