/*
 * Reads the first sheet of an .xlsx package into rows of cell text. readFirstSheet refuses
 * unsuitable content by its first bytes, then follows the package: root relationships to the
 * workbook part, the workbook's relationships to the sheet, shared strings and styles. SheetReader
 * then walks the sheet's XML, using those strings and formats to turn each stored value into text.
 * The order matters, since each part's name comes from the one before it. Structural faults end in
 * a WorkbookError, while absent strings or styles merely leave the tables empty.
 */
#include "jobs/files/WorkbookSheet.h"

#include "jobs/files/CellFormats.h"
#include "jobs/files/CellText.h"
#include "jobs/files/WorkbookError.h"
#include "jobs/files/WorkbookParts.h"
#include "jobs/files/WorkbookXml.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace corvath::jobs {

namespace {

constexpr std::string_view zipStart = "PK\x03\x04";
// A zip without entries begins with its end record. Accepting it here lets such a file get the
// message about a missing sheet instead of the one about not being a workbook.
constexpr std::string_view emptyZipStart = "PK\x05\x06";
// The compound file of Office 97 to 2003, which Excel still uses to wrap a
// workbook that is protected with a password.
constexpr std::string_view compoundFileStart = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The sheet's bounds in Excel: a cell beyond them is no sheet Excel wrote.
constexpr std::size_t columnsInASheet = 16384;
// Both bounds also limit memory and work, as readCells sizes a row by its highest column.
constexpr int rowsInASheet = 1048576;

const std::string saveAgain =
    "open it in Excel and save it as \"Excel Workbook (.xlsx)\" or as \"CSV UTF-8\".";

bool startsWith(const std::string& bytes, std::string_view start) {
    // compare clamps the count to the string's length, so a file shorter than the mark is simply
    // unequal.
    return bytes.compare(0, start.size(), start) == 0;
}

// Changes ASCII letters only, independent of the locale; other bytes pass through untouched.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The stream names of the compound file's directory are UTF-16.
bool holdsEncryptionInfo(const std::string& bytes) {
    std::string wide;
    for (const char c : std::string_view("EncryptionInfo")) {
        // Low byte first, so the 14 letters become 28 bytes: 'E', 0, 'n', 0 and so on.
        wide += c;
        wide += '\0';
    }
    return bytes.find(wide) != std::string::npos ||
           bytes.find("EncryptionInfo") != std::string::npos;
}

[[noreturn]] void refuseCompoundFile(const std::string& bytes, const std::string& fileName) {
    if (holdsEncryptionInfo(bytes))
        throw WorkbookError(fileName +
                            " is protected with a password; remove the password in Excel (File > "
                            "Info > Protect Workbook) or save the list as CSV UTF-8.");
    throw WorkbookError(fileName + " is a workbook from an old Excel (.xls); " + saveAgain);
}

// A relationship's target as a part name: relative to the folder of the part
// that names it, or from the package's root when it starts with a slash.
std::string partOfTarget(const std::string& sourcePart, const std::string& target) {
    // From "xl/workbook.xml", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"
    // and "/xl/styles.xml" gives "xl/styles.xml". When the source has no slash, npos + 1 wraps to
    // 0 and the folder is empty.
    std::string path;
    if (!target.empty() && target.front() == '/')
        path = target.substr(1);
    else
        path = sourcePart.substr(0, sourcePart.find_last_of('/') + 1) + target;
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const auto end = path.find('/', start);
        // On the last name `end` is npos; the huge count is clamped and substr takes the rest.
        const std::string name = path.substr(start, end - start);
        if (name == "..") {
            // A ".." above the root is dropped, so the result never climbs out of the package.
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string part;
    for (const auto& name : names)
        part += (part.empty() ? "" : "/") + name;
    return part;
}

// The relationships a part has, from its .rels part beside it in _rels/.
class Relationships {
  public:
    // "xl/workbook.xml" is looked up in "xl/_rels/workbook.xml.rels", and the empty name in
    // "_rels/.rels", which holds the relationships of the package itself. Without that part both
    // maps stay empty and each lookup answers none.
    Relationships(const WorkbookParts& parts, const std::string& sourcePart) {
        const auto slash = sourcePart.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1);
        const std::string name =
            slash == std::string::npos ? sourcePart : sourcePart.substr(slash + 1);
        const std::string relsPart = folder + "_rels/" + name + ".rels";
        const auto bytes = parts.read(relsPart);
        if (!bytes)
            return;
        const auto document = parsedPart(*bytes, relsPart, parts.fileName());
        // External targets are left out because they do not name parts of this package.
        for (const auto& relationship : childNamed(*document, "Relationships").children()) {
            if (localName(relationship.name()) != "Relationship" ||
                lowered(attributeNamed(relationship, "TargetMode").value()) == "external")
                continue;
            const std::string target =
                partOfTarget(sourcePart, attributeNamed(relationship, "Target").value());
            // With a repeated Id the last target wins, whereas emplace below keeps the first
            // target of each type.
            byId_[attributeNamed(relationship, "Id").value()] = target;
            const std::string type = attributeNamed(relationship, "Type").value();
            byType_.emplace(type.substr(type.find_last_of('/') + 1), target);
        }
    }

    std::optional<std::string> withId(const std::string& id) const {
        const auto found = byId_.find(id);
        return found == byId_.end() ? std::nullopt : std::optional(found->second);
    }

    // The first of the kind, by the type's last word ("officeDocument").
    std::optional<std::string> ofType(const std::string& lastWord) const {
        const auto found = byType_.find(lastWord);
        return found == byType_.end() ? std::nullopt : std::optional(found->second);
    }

  private:
    std::map<std::string, std::string> byId_;
    std::map<std::string, std::string> byType_;
};

// Cells refer to these strings by position, so an empty item must still take its place in the
// list. No part gives an empty list.
std::vector<std::string> sharedStrings(const WorkbookParts& parts,
                                       const std::optional<std::string>& partName) {
    std::vector<std::string> strings;
    if (!partName)
        return strings;
    const auto bytes = parts.read(*partName);
    if (!bytes)
        return strings;
    const auto document = parsedPart(*bytes, *partName, parts.fileName());
    for (const auto& item : childNamed(*document, "sst").children())
        if (localName(item.name()) == "si")
            strings.push_back(stringItemText(item));
    return strings;
}

// A workbook without styles gets default-constructed formats.
CellFormats cellFormats(const WorkbookParts& parts, const std::optional<std::string>& partName) {
    if (!partName)
        return {};
    const auto bytes = parts.read(*partName);
    if (!bytes)
        return {};
    return CellFormats(*parsedPart(*bytes, *partName, parts.fileName()));
}

// A cell reference's column from 0 ("C4" gives 2); none when it has none.
std::optional<std::size_t> columnOfReference(std::string_view reference) {
    std::size_t column = 0;
    std::size_t letters = 0;
    for (const char c : reference) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            break;
        // Letters are digits from 1 to 26: "AB" is 1 * 26 + 2 = 28, so column 27 from 0. "XFD"
        // comes to 16384, so 16383, the last column allowed.
        column = column * 26 + static_cast<std::size_t>(upper - 'A' + 1);
        // Excel's columns need at most three letters; stopping here also keeps a long run of
        // letters from overflowing `column`.
        if (++letters > 3)
            return std::nullopt;
    }
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// Turns the sheet's XML into rows, with all lookup tables given at construction. It holds the
// WorkbookParts by reference for its messages, so that object must outlive the reader.
class SheetReader {
  public:
    SheetReader(const WorkbookParts& parts, std::vector<std::string> strings, CellFormats formats,
                bool epoch1904)
        : parts_(parts), strings_(std::move(strings)), formats_(std::move(formats)),
          epoch1904_(epoch1904) {}

    std::vector<SheetRow> rows(const pugi::xml_document& sheet) const {
        std::vector<SheetRow> rows;
        int lastRow = 0;
        const auto sheetData = childNamed(childNamed(sheet, "worksheet"), "sheetData");
        for (const auto& rowNode : sheetData.children()) {
            if (localName(rowNode.name()) != "row")
                continue;
            SheetRow row;
            const auto number = attributeNamed(rowNode, "r");
            // A row without a number follows the one before it. A number that is not numeric reads
            // as 0 and is refused below.
            row.row = number ? number.as_int() : lastRow + 1;
            if (row.row < 1 || row.row > rowsInASheet)
                throw beyondTheSheet();
            // Set for blank rows too, or unnumbered rows after them would move up.
            lastRow = row.row;
            readCells(rowNode, row);
            // all_of is true for no cells at all, so an empty row element counts as blank.
            const bool blank =
                std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& cell) {
                    return cell.text.find_first_not_of(" \t\r\n") == std::string::npos;
                });
            if (!blank)
                rows.push_back(std::move(row));
        }
        // Rows may be stored out of order. Those with the same number are not merged and keep the
        // order of the file.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SheetRow& a, const SheetRow& b) { return a.row < b.row; });
        return rows;
    }

  private:
    WorkbookError beyondTheSheet() const {
        return WorkbookError(parts_.fileName() +
                             " has a cell outside the bounds of an Excel sheet, so no Excel "
                             "wrote it; " +
                             saveAgain);
    }

    void readCells(const pugi::xml_node& rowNode, SheetRow& row) const {
        std::size_t nextColumn = 0;
        for (const auto& cellNode : rowNode.children()) {
            if (localName(cellNode.name()) != "c")
                continue;
            const auto reference = attributeNamed(cellNode, "r");
            // A cell without a reference stands right after the previous one: after "C4" (column
            // 2) it takes column 3. Only the letters of a reference are used; the row comes from
            // the row element.
            std::size_t column = nextColumn;
            if (reference) {
                const auto found = columnOfReference(reference.value());
                if (!found)
                    throw beyondTheSheet();
                column = *found;
            }
            // This must come before the resize below, which would otherwise allocate whatever
            // column the file claims.
            if (column >= columnsInASheet)
                throw beyondTheSheet();
            nextColumn = column + 1;
            // Skipped columns become empty cells, so an index in `cells` is the sheet's column.
            // The row never shrinks when cells come out of order, and a repeated column keeps the
            // last cell.
            if (row.cells.size() <= column)
                row.cells.resize(column + 1);
            row.cells[column] = cell(cellNode);
        }
    }

    // Chooses by the cell's type: shared string, inline string, truth value, text taken as stored,
    // and otherwise a number, which its style may turn into a date.
    SheetCell cell(const pugi::xml_node& cellNode) const {
        const std::string type = attributeNamed(cellNode, "t").value();
        const std::string value = childNamed(cellNode, "v").text().get();
        if (type == "s") {
            // The default for a missing value is the list's size, which is out of range, so such a
            // cell becomes empty, as does one whose index is too large.
            const auto index = childNamed(cellNode, "v").text().as_ullong(strings_.size());
            return {index < strings_.size() ? strings_[index] : std::string()};
        }
        if (type == "inlineStr")
            return {stringItemText(childNamed(cellNode, "is"))};
        if (type == "b")
            return {value == "1" || value == "true" ? "TRUE" : "FALSE"};
        // These types already carry their text. An empty value stops here too, so a styled but
        // empty cell does not become a number or a date.
        if (type == "str" || type == "e" || type == "d" || value.empty())
            return {value};
        double number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be one number in range; something like "12abc" is kept as its text
        // rather than cut to 12.
        if (error != std::errc() || end != value.data() + value.size())
            return {value};
        // A cell without a style attribute reads as style 0.
        const auto* date = formats_.dateFormat(attributeNamed(cellNode, "s").as_uint());
        if (date == nullptr)
            return {shownNumber(number)};
        // The cell's own date code is tried first. When it is empty or shownDate cannot apply it,
        // the date goes out through isoDate, with the cell's second field set to true only in that
        // case.
        if (!date->code.empty())
            if (const auto shown = shownDate(number, epoch1904_, date->code))
                return {*shown};
        return {isoDate(number, epoch1904_), true};
    }

    const WorkbookParts& parts_;
    std::vector<std::string> strings_;
    CellFormats formats_;
    bool epoch1904_;
};

} // namespace

// Content is tested first, so a workbook under another name is still recognised; the extension
// then catches files whose content is something else, which readFirstSheet refuses with a clear
// message.
bool isWorkbookFile(const std::string& bytes, const std::filesystem::path& file) {
    if (startsWith(bytes, zipStart) || startsWith(bytes, emptyZipStart) ||
        startsWith(bytes, compoundFileStart))
        return true;
    const std::string extension = lowered(file.extension().string());
    return extension == ".xlsx" || extension == ".xlsm" || extension == ".xls";
}

std::vector<SheetRow> readFirstSheet(std::string bytes, const std::string& fileName) {
    // Compound files are refused first, as the zip test below would reject them with a less
    // helpful message.
    if (startsWith(bytes, compoundFileStart))
        refuseCompoundFile(bytes, fileName);
    if (!startsWith(bytes, zipStart) && !startsWith(bytes, emptyZipStart))
        throw WorkbookError(fileName + " is not an Excel workbook, though its name says so; " +
                            saveAgain);
    // `bytes` is moved from here on; the archive's content is reached through `parts` alone.
    const WorkbookParts parts(std::move(bytes), fileName);
    const auto noSheet = [&] {
        return WorkbookError(fileName +
                             " holds no sheet that Excel wrote (it is a zip archive, but no "
                             "workbook); save the client list from Excel as \"Excel Workbook "
                             "(.xlsx)\" or as \"CSV UTF-8\" and give that file.");
    };
    // The empty name asks for the package's own relationships. If they name no workbook, the usual
    // location is tried.
    const std::string workbookPart =
        Relationships(parts, "").ofType("officeDocument").value_or("xl/workbook.xml");
    const auto workbookBytes = parts.read(workbookPart);
    if (!workbookBytes)
        throw noSheet();
    const auto workbook = parsedPart(*workbookBytes, workbookPart, fileName);
    const auto workbookNode = childNamed(*workbook, "workbook");
    // Workbooks count days from 1900 or from 1904; a missing element or attribute reads as false,
    // meaning 1900.
    const bool epoch1904 =
        attributeNamed(childNamed(workbookNode, "workbookPr"), "date1904").as_bool();
    const auto firstSheet = childNamed(childNamed(workbookNode, "sheets"), "sheet");
    const Relationships related(parts, workbookPart);
    // The sheet's "r:id" attribute is matched by its local name, which "sheetId" does not share.
    // Without a sheet the lookup gets an empty id, and the check below refuses the file.
    const auto sheetPart = related.withId(attributeNamed(firstSheet, "id").value());
    if (!firstSheet || !sheetPart)
        throw noSheet();
    const auto sheetBytes = parts.read(*sheetPart);
    if (!sheetBytes)
        throw noSheet();
    const auto sheet = parsedPart(*sheetBytes, *sheetPart, fileName);
    const SheetReader reader(parts, sharedStrings(parts, related.ofType("sharedStrings")),
                             cellFormats(parts, related.ofType("styles")), epoch1904);
    return reader.rows(*sheet);
}

} // namespace corvath::jobs
