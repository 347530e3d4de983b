/*
 * Wraps pugixml for reading workbook parts regardless of namespace prefixes. parsedPart builds the
 * document, childNamed and attributeNamed search it by the name localName leaves, and
 * stringItemText gathers the text of a string item. Missing nodes come back empty instead of
 * failing, so lookups can be chained and checked once at the end.
 */
#include "jobs/files/WorkbookXml.h"

#include "jobs/files/WorkbookError.h"

#include <cstring>

namespace corvath::jobs {

std::unique_ptr<pugi::xml_document>
parsedPart(const std::string& bytes, const std::string& partName, const std::string& fileName) {
    // load_buffer parses a copy of its own, so the document does not depend on `bytes` afterwards.
    auto document = std::make_unique<pugi::xml_document>();
    // A cell of blanks alone stays a cell of blanks.
    const auto result = document->load_buffer(bytes.data(), bytes.size(),
                                              pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        throw WorkbookError(fileName + " is damaged: its part " + partName +
                            " is not readable XML (" + result.description() +
                            "); open it in Excel and save it again, or save the list as "
                            "\"CSV UTF-8\".");
    return document;
}

std::string_view localName(const char* name) {
    // "x:row" gives "row". The view points into `name`, so it lasts only as long as that text
    // does.
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name) {
    for (const auto& child : parent.children())
        if (child.type() == pugi::node_element && localName(child.name()) == name)
            return child;
    return {};
}

pugi::xml_attribute attributeNamed(const pugi::xml_node& node, std::string_view name) {
    for (const auto& attribute : node.attributes())
        if (localName(attribute.name()) == name)
            return attribute;
    return {};
}

std::string stringItemText(const pugi::xml_node& item) {
    std::string text;
    for (const auto& child : item.children()) {
        // Skips text that stands between the elements, such as indentation.
        if (child.type() != pugi::node_element)
            continue;
        // Plain text sits directly in <t>, rich text in one <t> per <r> run; other elements add
        // nothing.
        const auto name = localName(child.name());
        if (name == "t")
            text += child.text().get();
        else if (name == "r")
            text += childNamed(child, "t").text().get();
    }
    return text;
}

} // namespace corvath::jobs
