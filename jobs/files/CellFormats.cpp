#include "jobs/files/CellFormats.h"

#include "jobs/files/CellText.h"
#include "jobs/files/WorkbookXml.h"

#include <map>

namespace corvath::jobs {

namespace {

// The built-in number formats that show dates or times. Of these only three
// read the same on every computer; the short date (14), the date with time
// (22) and the times follow the system's settings, and the rest are East
// Asian forms.
std::optional<CellFormats::DateFormat> builtInDateFormat(unsigned id) {
    switch (id) {
    case 15:
        return CellFormats::DateFormat{"d-mmm-yy"};
    case 16:
        return CellFormats::DateFormat{"d-mmm"};
    case 17:
        return CellFormats::DateFormat{"mmm-yy"};
    default:
        break;
    }
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return CellFormats::DateFormat{};
    return std::nullopt;
}

} // namespace

CellFormats::CellFormats(const pugi::xml_document& styles) {
    const auto styleSheet = childNamed(styles, "styleSheet");
    std::map<unsigned, std::string> customCodes;
    for (const auto& format : childNamed(styleSheet, "numFmts").children())
        if (localName(format.name()) == "numFmt")
            customCodes[attributeNamed(format, "numFmtId").as_uint()] =
                attributeNamed(format, "formatCode").value();
    for (const auto& style : childNamed(styleSheet, "cellXfs").children()) {
        if (localName(style.name()) != "xf")
            continue;
        const unsigned id = attributeNamed(style, "numFmtId").as_uint();
        const auto custom = customCodes.find(id);
        if (custom == customCodes.end())
            styles_.push_back(builtInDateFormat(id));
        else if (isDateFormat(custom->second))
            styles_.push_back(DateFormat{custom->second});
        else
            styles_.push_back(std::nullopt);
    }
}

const CellFormats::DateFormat* CellFormats::dateFormat(std::size_t styleIndex) const {
    if (styleIndex >= styles_.size() || !styles_[styleIndex])
        return nullptr;
    return &*styles_[styleIndex];
}

} // namespace corvath::jobs
