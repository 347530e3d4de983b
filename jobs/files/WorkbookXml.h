#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace corvath::jobs {

// A part of a workbook parsed as XML. A DOCTYPE is skipped, never read, and
// no entity beyond XML's own five and character references is expanded, so
// a part cannot make the reader fetch a file or swell without end. Throws
// WorkbookError naming the file and the part when the XML is malformed.
std::unique_ptr<pugi::xml_document>
parsedPart(const std::string& bytes, const std::string& partName, const std::string& fileName);

// The element's or attribute's name without its namespace prefix: writers
// differ in the prefixes they give the same names.
std::string_view localName(const char* name);

// The first child element of that local name; an empty node when none.
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name);

// The attribute of that local name, whatever its prefix; empty when none.
pugi::xml_attribute attributeNamed(const pugi::xml_node& node, std::string_view name);

// Every piece of text the element holds in <t> elements, in order, the
// phonetic guides (<rPh>) left out: a shared or inline string, plain or in
// runs of rich text.
std::string stringItemText(const pugi::xml_node& item);

} // namespace corvath::jobs
