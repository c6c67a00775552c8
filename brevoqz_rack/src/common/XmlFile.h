#pragma once
// The one way the engine reads XML (the configuration snapshot, the MIDI defaults, the user defaults
// and the effect presets). TinyXML's parser steps over a whole UTF-8 sequence at a time, so a text
// that ends inside one makes it read up to three bytes past the end; it is therefore only ever
// given a copy of the text followed by four zero bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Filesystem.h"

namespace Brevo::Storage {

/** Zero bytes after every text given to the parser: more than the three continuation bytes a UTF-8
    lead byte can announce. */
constexpr size_t xmlZeroPadding = 4;

/** Parses the text into the document (no declared encoding); true when it is well-formed. A text
    that is not leaves the document empty. */
bool parseXmlText(TiXmlDocument& document, std::string_view text);

/** Loads an XML file as TinyXML's own file loading does (every CR LF and lone CR read as LF), but
    through parseXmlText; false when the file can't be read or is not well-formed. */
bool loadXmlFile(TiXmlDocument& document, const ghc::filesystem::path& file);

/** The file's bytes, or nothing when it can't be opened or read. */
std::optional<std::string> readWholeFile(const ghc::filesystem::path& file);

}  // namespace Brevo::Storage
