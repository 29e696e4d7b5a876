#pragma once
// What the GDTF and MVR readers share: an XML text parsed with a nesting limit, and a whole
// file read into memory. Errors are results with a reason.
#include <string>

#include <pugixml.hpp>

namespace lmv {

// Parses xml into doc. False with "<name> does not parse: <reason> at byte N" or "<name>
// nests deeper than N elements".
bool loadXml(const std::string& xml, const std::string& name, int maxDepth, pugi::xml_document& doc,
             std::string& error);

// The whole file; false (out empty) when it cannot be opened or read.
bool readFileBytes(const std::string& path, std::string& out);

}  // namespace lmv
