/*
 * Builds the whole CSV text of the report in memory and returns it; nothing here touches a file.
 * Each row's texts come from periodTexts in the order of periodColumns, then pass through defused
 * and, inside appendLine, csvField. Size and time are the exceptions and get their own plain
 * forms.
 */
#include "jobs/report/ReportCsv.h"

#include "jobs/files/CsvRecords.h"
#include "jobs/report/LocalTime.h"
#include "jobs/report/ReportCells.h"

namespace corvath::jobs {

namespace {

// Reasons may carry the portal's text: one starting "=HYPERLINK(" must
// stay text when a spreadsheet opens the file.
std::string defused(std::string text) {
    // Only the first character decides: "-5" becomes "'-5", while "a=b" stays as it is.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

std::string csvField(const std::string& text) {
    // A semicolon also forces quotes, because spreadsheets in some locales split fields at it.
    if (text.find_first_of(",\"\r\n;") == std::string::npos)
        return text;
    return quotedCsvField(text);
}

void appendLine(std::string& out, const auto& fields) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += ',';
        first = false;
        out += csvField(std::string(field));
    }
    out += "\r\n";
}

} // namespace

std::string reportCsvText(const std::vector<ReportRow>& rows) {
    std::string out = "\xEF\xBB\xBF";
    appendLine(out, periodColumns);
    for (const ReportRow& row : rows) {
        auto fields = periodTexts(row);
        // The apostrophe has to go in before appendLine quotes the field, so that it lands inside
        // the quotes.
        for (std::size_t column = 0; column < fields.size(); ++column)
            if (column != sizeColumn && column != timeColumn)
                fields[column] = defused(std::move(fields[column]));
        // An unknown size leaves the field empty, which keeps it apart from a file of 0 bytes.
        fields[sizeColumn] = row.size ? std::to_string(*row.size) : std::string();
        fields[timeColumn] = localTimeText(row.time);
        appendLine(out, fields);
    }
    return out;
}

} // namespace corvath::jobs
