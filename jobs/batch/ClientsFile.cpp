/*
 * Reads a list of clients, from a workbook's first sheet or from CSV text, into accepted clients
 * and rejected rows with reasons, and writes the list out again with chosen passwords emptied.
 * Both sources become SheetRow values, so clientsOfRows applies one set of rules: the first row
 * that isn't blank names the columns, and RowChecker judges the rows below it. A fault in the file
 * or its header throws ClientsFileError, while a fault in one row only rejects that row.
 * ClientsFile keeps what it read, and the copy without passwords is made from that: CSV text is
 * cut byte by byte, a sheet is written as new CSV.
 */
#include "jobs/batch/ClientsFile.h"

#include "jobs/Periods.h"
#include "jobs/batch/FolderName.h"
#include "jobs/files/CsvRecords.h"
#include "jobs/files/TextEncoding.h"
#include "jobs/files/WorkbookError.h"
#include "jobs/files/WorkbookSheet.h"
#include "os/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace corvath::jobs::batch {

namespace {

// Lower case, because readJobs lowers each word before looking it up here; an entry with a capital
// would never match.
constexpr std::array<std::string_view, 3> knownJobs = {"gstr1", "gstr3b", "drc3"};

// Strips ASCII blanks and line ends only. Text of nothing else comes back empty, which is how the
// callers recognise an empty cell.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Changes ASCII letters only and ignores the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Text from the file as it goes into a message: control characters shown as
// \xNN, so a stray line break cannot break the message's line.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xE2 would be negative, compare below
        // 0x20 and be escaped. As an unsigned byte it is 226 and is kept as text.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            // High half first, then low: a line feed, 0x0A, takes hex[0] and hex[10] and reads
            // \x0A.
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// A cell's text in a message or the report shows at most this many
// characters, so a huge cell cannot flood either.
constexpr std::size_t longestShownText = 100;
// No cell the list reads needs more; a longer one is refused, not read.
constexpr std::size_t longestCellText = 1000;

// The first `characters` characters of UTF-8 text.
std::string_view firstCharacters(std::string_view text, std::size_t characters) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so a byte of any other form begins a
        // character.
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        // Stops at the first byte of the character after the last one wanted, so no character is
        // split. For "éa" and 1, the é takes bytes 0 and 1, the a at byte 2 finds seen equal to 1,
        // and two bytes are returned.
        if (starts && seen++ == characters)
            break;
    }
    return text.substr(0, at);
}

// A label as the report and the messages carry it: a huge one cut short.
std::string shortened(std::string_view text) {
    const std::size_t length = utf8Length(text);
    if (length <= longestShownText)
        return std::string(text);
    return std::string(firstCharacters(text, longestShownText)) + "\xE2\x80\xA6 (" +
           std::to_string(length) + " characters)";
}

// Quotes cell text for a message. The limit is applied before control characters are escaped, so
// no \xNN is cut in half, though 100 control characters may still fill 400 places.
std::string inQuotes(std::string_view text) {
    const std::size_t length = utf8Length(text);
    if (length <= longestShownText)
        return "\"" + shown(text) + "\"";
    return "\"" + shown(firstCharacters(text, longestShownText)) + "\xE2\x80\xA6\" (" +
           std::to_string(length) + " characters)";
}

// The columns the file must have, and the one it may have.
enum class Column { Client, Username, Password, Jobs, Year, Month };
// Names must be lower case, since header cells are lowered before they are compared. The order
// here is also the order in which missing columns are listed.
constexpr std::array<std::pair<Column, std::string_view>, 6> columnNames = {{
    {Column::Client, "client"},
    {Column::Username, "username"},
    {Column::Password, "password"},
    {Column::Jobs, "jobs"},
    {Column::Year, "year"},
    {Column::Month, "month"},
}};

// Maps each known column to its index in the header row, so the file may order its columns freely.
// Once the constructor returns, every column but the month is known to be present. Header cells
// with other names are ignored.
class HeaderColumns {
  public:
    explicit HeaderColumns(const SheetRow& header) {
        for (std::size_t index = 0; index < header.cells.size(); ++index) {
            const std::string name = lowered(trimmed(header.cells[index].text));
            for (const auto& [column, columnName] : columnNames) {
                if (name != columnName)
                    continue;
                // emplace leaves the first position in place and reports false for a second one.
                // Refusing the file avoids a silent choice between two columns.
                if (!positions_.emplace(column, index).second)
                    throw ClientsFileError("The clients file names the column \"" +
                                           std::string(columnName) +
                                           "\" twice in its header line; please keep one.");
            }
        }
        // Collects all the missing names before throwing, so the user can mend the header in one
        // go.
        std::string missing;
        for (const auto& [column, columnName] : columnNames) {
            if (column == Column::Month || positions_.count(column) != 0)
                continue;
            missing += (missing.empty() ? "\"" : ", \"") + std::string(columnName) + "\"";
        }
        if (!missing.empty())
            throw ClientsFileError(
                "The clients file's header line (row " + std::to_string(header.row) +
                ") has no column " + missing +
                ". The first line must name the columns client, username, password, jobs, "
                "year and, if wanted, month.");
    }

    // The cell of the column; an empty one when the row is short or the
    // column is absent.
    SheetCell cell(const SheetRow& row, Column column) const {
        const auto found = positions_.find(column);
        // A row may end before the header does: with the month at index 5, a row of five cells has
        // no cell there and counts as having left it empty.
        if (found == positions_.end() || found->second >= row.cells.size())
            return {};
        return row.cells[found->second];
    }

  private:
    std::map<Column, std::size_t> positions_;
};

// A row without cells is blank too. A row cut short is not, even when its cells are empty, so that
// it gets reported instead of being skipped.
bool isBlankRow(const SheetRow& row) {
    return row.cutShort.empty() &&
           std::all_of(row.cells.begin(), row.cells.end(),
                       [](const SheetCell& cell) { return trimmed(cell.text).empty(); });
}

std::string_view nameOf(Column column) {
    for (const auto& [named, name] : columnNames)
        if (named == column)
            return name;
    return {};
}

// Splits the cell into words and keeps the known jobs in the order written, each once: "GSTR1,
// gstr3b gstr1" gives gstr1 and gstr3b. Unknown words are added to the problems, and reading goes
// on.
void readJobs(const std::string& cell, ClientRow& client, std::vector<std::string>& problems) {
    std::string word;
    bool unknown = false;
    const auto take = [&] {
        // Separators in a row, as in ", ", end a word that has no letters yet; that is no problem
        // to report.
        if (word.empty())
            return;
        const std::string job = lowered(word);
        word.clear();
        if (std::find(knownJobs.begin(), knownJobs.end(), job) == knownJobs.end()) {
            problems.push_back("unknown job " + inQuotes(job));
            unknown = true;
            return;
        }
        if (std::find(client.jobs.begin(), client.jobs.end(), job) == client.jobs.end())
            client.jobs.push_back(job);
    };
    for (const char c : cell) {
        // strchr also finds the string's closing zero, so a zero byte in the cell parts words as
        // well.
        if (std::strchr(" \t\r\n,;+", c) != nullptr)
            take();
        else
            word += c;
    }
    // The last word has no separator after it and would be lost without this call.
    take();
    // When an unknown job was already reported, "no jobs" would only be a second complaint about
    // the same cell.
    if (client.jobs.empty() && !unknown)
        problems.push_back("no jobs");
}

// The financial year's months, April first: a cell's months are run in
// this order, and its quarters are cut from it.
constexpr std::array<std::string_view, 12> financialYearOrder = {
    "april",   "may",      "june",     "july",    "august",   "september",
    "october", "november", "december", "january", "february", "march"};

// Marks the months named, singly or by quarter, and lists them afterwards. An empty cell adds
// neither months nor a problem.
void readMonths(const std::string& cell, ClientRow& client, std::vector<std::string>& problems) {
    std::array<bool, 12> named{};
    std::string token;
    const auto take = [&] {
        // Kept as typed for the message, while the lookup uses the lowered word.
        const std::string written = token;
        const std::string word = lowered(token);
        token.clear();
        if (word.empty())
            return;
        if (word.size() == 2 && word[0] == 'q' && word[1] >= '1' && word[1] <= '4') {
            // Q1 gives index 0, April to June; Q4 gives (4 - 1) * 3 = 9, January to March. The
            // test above limits the digit to 1 to 4, which keeps first + 2 within the twelve
            // months.
            const std::size_t first = static_cast<std::size_t>(word[1] - '1') * 3;
            named[first] = named[first + 1] = named[first + 2] = true;
            return;
        }
        const auto it = std::find(financialYearOrder.begin(), financialYearOrder.end(), word);
        if (it == financialYearOrder.end()) {
            problems.push_back("unknown month " + inQuotes(written) +
                               " (write the month's English name, like April, or a quarter "
                               "of the financial year, like Q1)");
            return;
        }
        named[static_cast<std::size_t>(it - financialYearOrder.begin())] = true;
    };
    for (const char c : cell) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '+')
            take();
        else
            token += c;
    }
    take();
    // Going through the flags instead of the words gives the year's order and drops repeats:
    // "June, Q1" becomes april, may, june.
    for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i])
            client.months.emplace_back(financialYearOrder[i]);
    // The single month field is filled only when exactly one month was named; with none or several
    // it keeps its initial value.
    if (client.months.size() == 1)
        client.month = client.months.front();
}

// Turns one row into a client or a rejection. One checker must serve the whole list, because it
// remembers the labels of earlier rows to find duplicates.
class RowChecker {
  public:
    explicit RowChecker(const HeaderColumns& columns) : columns_(columns) {}

    void check(const SheetRow& row, ClientsList& list) {
        ClientRow client;
        client.row = row.row;
        // Taken before any check, so that a rejected row can still be reported under its label.
        client.label = trimmed(columns_.cell(row, Column::Client).text);
        // The cells of such a row can't be relied on: an unclosed quote may have drawn later lines
        // into one of them. Its own reason is therefore the only one given, and its label is not
        // recorded as used.
        if (!row.cutShort.empty()) {
            reject(list, client, {row.cutShort});
            return;
        }
        std::vector<std::string> problems;
        // Yields nothing when textOf has already reported the cell, and the column's other checks
        // are then skipped, so a cell refused there isn't also called empty or unknown.
        const auto text = [&](Column column) { return textOf(row, column, problems); };
        // The label is already set; this call is for the length and date checks, which come before
        // the label is tested as a folder name.
        if (text(Column::Client))
            checkLabel(client, problems);
        if (const auto username = text(Column::Username)) {
            client.username = *username;
            if (client.username.empty())
                problems.push_back("no user name");
        }
        // An empty password is no problem here, unlike an empty user name: the run can ask for it
        // in the panel.
        if (const auto password = text(Column::Password))
            client.password = *password;
        if (const auto jobs = text(Column::Jobs))
            readJobs(*jobs, client, problems);
        if (const auto year = text(Column::Year)) {
            client.financialYear = lowered(*year);
            if (client.financialYear.empty())
                problems.push_back("no year");
            else if (!isFinancialYear(client.financialYear))
                problems.push_back("the year " + inQuotes(client.financialYear) +
                                   " is not like 2023-24");
        }
        if (const auto months = text(Column::Month))
            readMonths(*months, client, problems);
        // Problems from all columns are gathered first, so one rejection tells the user everything
        // to correct in the row.
        if (!problems.empty()) {
            reject(list, client, problems);
            return;
        }
        list.clients.push_back(std::move(client));
    }

  private:
    // The cell's text, trimmed; none, with the problem told, for a date
    // whose text depends on the computer that shows it.
    std::optional<std::string> textOf(const SheetRow& row, Column column,
                                      std::vector<std::string>& problems) const {
        const SheetCell cell = columns_.cell(row, column);
        // Measured in characters, not bytes, and before trimming, so surrounding blanks count
        // towards the limit.
        if (const std::size_t length = utf8Length(cell.text); length > longestCellText) {
            problems.push_back("the " + std::string(nameOf(column)) + " cell holds " +
                               std::to_string(length) + " characters, more than any " +
                               std::string(nameOf(column)) + " needs (" +
                               std::to_string(longestCellText) + " at most): " + inQuotes(cell.text));
            return std::nullopt;
        }
        if (!cell.dateWithoutFixedText)
            return trimmed(cell.text);
        problems.push_back("the " + std::string(nameOf(column)) + " cell holds the date " +
                           cell.text +
                           " where text belongs (Excel took what was typed for a date); format "
                           "the column as Text in Excel and type it again");
        return std::nullopt;
    }

    // Each label names a client's folder, so it must be usable as a folder name and differ from
    // the labels of earlier rows.
    void checkLabel(const ClientRow& client, std::vector<std::string>& problems) {
        if (client.label.empty()) {
            problems.push_back("no label in the client column");
            return;
        }
        if (const auto why = whyNotAFolderName(client.label)) {
            problems.push_back("the label " + inQuotes(client.label) +
                               " cannot be a folder name (" + *why + ")");
            return;
        }
        // Compares by folder name key, not by spelling. The label is recorded even if the row is
        // rejected for something else, and a later row with the same key is then refused too. The
        // entry keeps the first row's number, so a third use also points to that row.
        const auto [earlier, isNew] = labelRows_.emplace(folderNameKey(client.label), client.row);
        if (!isNew)
            problems.push_back("the label " + inQuotes(client.label) + " is used by row " +
                               std::to_string(earlier->second) + " too");
    }

    // Joins the problems into one line: row 7 without user name and year gives "row 7: no user
    // name; no year".
    static void reject(ClientsList& list, const ClientRow& client,
                       const std::vector<std::string>& problems) {
        std::string reason = "row " + std::to_string(client.row) + ": ";
        for (std::size_t i = 0; i < problems.size(); ++i)
            reason += (i == 0 ? "" : "; ") + problems[i];
        list.rejected.push_back({client.row, shortened(client.label), std::move(reason)});
    }

    // Only a reference: the HeaderColumns must outlive the checker, as it does in clientsOfRows,
    // where it is declared first.
    const HeaderColumns& columns_;
    // Labels by folder name key, with the first row that took each.
    std::map<std::string, int> labelRows_;
};

// The first line, when it is the "sep=;" line a spreadsheet may write to
// name the separator: the separator, and where the header line starts.
struct SeparatorLine {
    // Zero means that the text has no such line; next is then 0 as well, and the header is looked
    // for from the start.
    char separator = 0;
    std::size_t next = 0;
};

SeparatorLine separatorLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string line = lowered(trimmed(text.substr(0, end)));
    // Exactly five characters after trimming, with a comma or semicolon last. Anything else is
    // left in place as ordinary content.
    if (line.size() != 5 || !line.starts_with("sep=") || (line[4] != ',' && line[4] != ';'))
        return {};
    // Steps over one line end, be it CR LF, CR or LF. For "sep=;" and CR LF, end is 5 and next
    // becomes 7. Without a line end, next is the text's size and the body is empty.
    std::size_t next = end == std::string_view::npos ? text.size() : end;
    if (next < text.size() && text[next] == '\r')
        ++next;
    if (next < text.size() && text[next] == '\n')
        ++next;
    return {line[4], next};
}

// Spreadsheets in locales with a decimal comma part fields with
// semicolons; the header line tells which the file uses.
char separatorOfHeader(std::string_view text) {
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    const bool semicolons = firstLine.find(';') != std::string_view::npos;
    const bool commas = firstLine.find(',') != std::string_view::npos;
    // A line with both signs, or with neither, is read with commas.
    return semicolons && !commas ? ';' : ',';
}

// The CSV text's records after any "sep=" line, numbered as a spreadsheet
// shows them, with where each field lies in `text`.
struct CsvLayout {
    char separator = ',';
    std::vector<CsvRecord> records;
};

// The separator, quotes and line ends are ASCII, which UTF-8 and Windows-1252
// write alike: the layout of the bytes as saved is the layout of their text.
CsvLayout csvLayout(std::string_view text) {
    const SeparatorLine sepLine = separatorLine(text);
    const std::string_view body = text.substr(sepLine.next);
    CsvLayout out;
    // A separator named by the file wins over the guess from the header line.
    out.separator = sepLine.separator != 0 ? sepLine.separator : separatorOfHeader(body);
    out.records = splitCsvRecords(body, out.separator, 1);
    for (auto& record : out.records)
        for (auto& span : record.spans) {
            // The spans were measured in the body; adding the skipped length makes them positions
            // in `text`. After a 7-byte "sep=" line, a field at 10 in the body lies at 17.
            span.begin += sepLine.next;
            span.end += sepLine.next;
        }
    return out;
}

// Excel's "Unicode Text" is UTF-16, with or without its mark: the reader
// takes UTF-8 and Windows-1252 only, and says how to save the list.
void refuseUtf16(std::string_view bytes) {
    const bool mark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    // ASCII letters in UTF-16 have a zero byte beside them: "cl" is 63 00 6C 00 in little-endian
    // order. Four bytes are enough to see it without a mark.
    const bool zeroBetweenLetters =
        bytes.size() >= 4 && (bytes.substr(0, 4).find('\0') != std::string_view::npos);
    if (mark || zeroBetweenLetters)
        throw ClientsFileError("The clients file is UTF-16 text (Excel's \"Unicode Text\"), "
                               "which the program does not read: save it from Excel as \"CSV "
                               "UTF-8\" or as a workbook (.xlsx).");
}

// UTF-16 is refused on the raw bytes, before they are converted. An unclosed quote becomes the
// row's cutShort text, for which RowChecker rejects the row.
std::vector<SheetRow> csvRows(const std::string& bytes) {
    refuseUtf16(bytes);
    std::vector<SheetRow> rows;
    for (auto& record : csvLayout(textFileAsUtf8(bytes)).records) {
        SheetRow row;
        row.row = record.row;
        for (auto& field : record.fields)
            row.cells.push_back({std::move(field)});
        if (record.unclosedQuote)
            row.cutShort = "a quote opened in this row is not closed before the end of the file";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Blank rows above the header are allowed. Reading the clients and finding the password column
// both start here, so they agree on which row is the header.
std::vector<SheetRow>::const_iterator headerRow(const std::vector<SheetRow>& rows) {
    return std::find_if(rows.begin(), rows.end(),
                        [](const SheetRow& row) { return !isBlankRow(row); });
}

ClientsList clientsOfRows(const std::vector<SheetRow>& rows) {
    const auto header = headerRow(rows);
    if (header == rows.end())
        throw ClientsFileError("The clients file is empty: its first line must name the columns "
                               "client, username, password, jobs and year.");
    const HeaderColumns columns(*header);
    ClientsList list;
    RowChecker checker(columns);
    for (auto row = std::next(header); row != rows.end(); ++row)
        if (!isBlankRow(*row))
            checker.check(*row, list);
    // A list whose rows were all rejected is still returned, so that the reasons reach the user;
    // only a list with no rows at all is an error.
    if (list.clients.empty() && list.rejected.empty())
        throw ClientsFileError("The list has no clients: below its header line the clients file "
                               "has no rows.");
    return list;
}

// Finds the column by name in the same trimmed, lowered form that HeaderColumns uses. Without a
// header or such a column there is no index, and the copies then empty nothing.
std::optional<std::size_t> passwordColumn(const std::vector<SheetRow>& rows) {
    std::optional<std::size_t> column;
    if (const auto header = headerRow(rows); header != rows.end())
        for (std::size_t i = 0; i < header->cells.size(); ++i)
            if (lowered(trimmed(header->cells[i].text)) == "password")
                column = i;
    return column;
}

// Quotes a field that holds a quote, a line end or the separator in use, or that begins or ends
// with a space. With a comma as separator, "a,b" is quoted and "a;b" is not.
std::string csvField(const std::string& field, char separator) {
    const bool quote =
        field.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    return quote ? quotedCsvField(field) : field;
}

// The rows as CSV lines ending in CR LF, each at least `width` cells wide,
// the password cell of the given rows emptied. A row the table skips is an
// empty line, so every row keeps its number.
std::string csvWithoutPasswords(const std::vector<SheetRow>& rows, char separator,
                                const std::set<int>& emptied, std::size_t width) {
    const auto passwordAt = passwordColumn(rows);
    std::string out;
    // Starts just before the first row, so only gaps between rows are filled here: rows 5 and 8 in
    // succession give two empty lines, for 6 and 7. Lines above the first row are the caller's to
    // write.
    int lastRow = rows.empty() ? 0 : rows.front().row - 1;
    for (const auto& row : rows) {
        for (int skipped = lastRow + 1; skipped < row.row; ++skipped)
            out += "\r\n";
        lastRow = row.row;
        const std::size_t cells = std::max(width, row.cells.size());
        for (std::size_t i = 0; i < cells; ++i) {
            if (i > 0)
                out += separator;
            // The separator is already written, so an emptied or absent cell still holds its place
            // and the columns after it don't shift.
            if (i >= row.cells.size() || (passwordAt && i == *passwordAt && emptied.count(row.row)))
                continue;
            out += csvField(row.cells[i].text, separator);
        }
        out += "\r\n";
    }
    return out;
}

// A workbook's CSV copy is UTF-8 with its mark, and CR LF: what a
// spreadsheet opens as the workbook showed it.
constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

std::string readWholeFile(const std::filesystem::path& file) {
    std::error_code error;
    // The overload with an error code doesn't throw, so a missing file is reported below as a
    // ClientsFileError with its path.
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        throw ClientsFileError("The clients file " + os::printablePath(file) + " does not exist.");
    // Tested before opening, because some systems let a stream open on a folder and fail only when
    // reading.
    if (std::filesystem::is_directory(status))
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " is a folder, not a file.");
    // Binary mode keeps CR LF as it is; a workbook's bytes and the positions used for the copy
    // depend on unchanged content.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " cannot be opened for reading: " + std::strerror(errno) + ".");
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " cannot be read to its end.");
    return bytes;
}

} // namespace

ClientsList parseClientsText(const std::string& bytes) {
    return clientsOfRows(csvRows(bytes));
}

// Copies everything between the password fields of the given rows and leaves those fields out.
// Short rows without that field, and rows not asked for, are copied unchanged.
std::string clientsTextWithoutPasswords(const std::string& bytes, const std::set<int>& rows) {
    // The user compares the copy with the file and keeps it in its place, so
    // it keeps the file's bytes: its encoding, mark, line ends and quoting.
    const std::size_t markLength =
        std::string_view(bytes).starts_with(utf8Mark) ? utf8Mark.size() : 0;
    // Laid out from the saved bytes, not the converted text, since a character may take a
    // different number of bytes after conversion and the spans would then miss their place.
    const CsvLayout layout = csvLayout(std::string_view(bytes).substr(markLength));
    const auto column = passwordColumn(csvRows(bytes));
    std::string out;
    std::size_t copied = 0;
    for (const auto& record : layout.records) {
        if (!column || *column >= record.spans.size() || rows.count(record.row) == 0)
            continue;
        const CsvSpan& password = record.spans[*column];
        // Spans count from after the mark, so its length is added to each. With a 3-byte mark and
        // a password at 40 to 46, bytes 0 to 42 are copied and copying resumes at 49.
        out.append(bytes, copied, markLength + password.begin - copied);
        copied = markLength + password.end;
    }
    // The rest after the last emptied password; when nothing was emptied, this is the whole file.
    return out.append(bytes, copied);
}

// After construction either sheet_ or text_ holds the content, and the other methods tell a
// workbook by whether sheet_ is set. Construction throws if the file can't be read as a list, so
// an existing object has one.
ClientsFile::ClientsFile(const std::filesystem::path& file) : file_(file) {
    std::string bytes = readWholeFile(file);
    if (isWorkbookFile(bytes, file)) {
        try {
            sheet_ = readFirstSheet(std::move(bytes), os::printablePath(file.filename()));
        } catch (const WorkbookError& problem) {
            // Callers then need to catch only one type for a list that can't be read.
            throw ClientsFileError(problem.what());
        }
    } else {
        text_ = std::move(bytes);
    }
    try {
        list_ = sheet_ ? clientsOfRows(*sheet_) : parseClientsText(text_);
    } catch (const ClientsFileError& problem) {
        // Errors from parsing don't know the file, so the path is added here. Those from
        // readWholeFile name it already and are thrown outside this block.
        throw ClientsFileError(problem.what() + std::string(" (") + os::printablePath(file) + ")");
    }
}

// Only forms the path, in the list's own folder: clients.xlsx gives clients.without-passwords.csv,
// and list.txt gives list.without-passwords.txt. += joins text to the name, where / would start a
// new path part.
std::filesystem::path ClientsFile::copyWithoutPasswords() const {
    std::filesystem::path name = file_.stem();
    name += ".without-passwords";
    name += sheet_ ? std::filesystem::path(".csv") : file_.extension();
    return file_.parent_path() / name;
}

// Works on the content read at construction, so later changes to the file on disk don't show in
// the copy.
std::string ClientsFile::textWithoutPasswords(const std::set<int>& rows) const {
    if (!sheet_)
        return clientsTextWithoutPasswords(text_, rows);
    // The widest row sets the number of cells for every line, so shorter rows are filled up with
    // empty cells.
    std::size_t width = 0;
    for (const auto& row : *sheet_)
        width = std::max(width, row.cells.size());
    // A sheet's blank rows at the top stay, so the rows keep Excel's numbers.
    std::string out(utf8Mark);
    // A first row numbered 3 gets two empty lines above it. The test for an empty sheet must come
    // first, as front() needs a row.
    for (int blank = 1; !sheet_->empty() && blank < sheet_->front().row; ++blank)
        out += "\r\n";
    return out + csvWithoutPasswords(*sheet_, ',', rows, width);
}

// For callers that need only the rows; the file's content is released with the temporary object.
ClientsList readClientsFile(const std::filesystem::path& file) {
    return ClientsFile(file).list();
}

} // namespace corvath::jobs::batch
