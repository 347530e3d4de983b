#include "jobs/batch/ClientsFile.h"

#include "jobs/batch/FolderName.h"
#include "jobs/files/CsvRecords.h"
#include "jobs/files/TextEncoding.h"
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

constexpr std::array<std::string_view, 3> knownJobs = {"gstr1", "gstr3b", "drc3"};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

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
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    return "\"" + shown(text) + "\"";
}

// The columns the file must have, and the one it may have.
enum class Column { Client, Username, Password, Jobs, Year, Month };
constexpr std::array<std::pair<Column, std::string_view>, 6> columnNames = {{
    {Column::Client, "client"},
    {Column::Username, "username"},
    {Column::Password, "password"},
    {Column::Jobs, "jobs"},
    {Column::Year, "year"},
    {Column::Month, "month"},
}};

class HeaderColumns {
  public:
    explicit HeaderColumns(const CsvRecord& header) {
        for (std::size_t index = 0; index < header.fields.size(); ++index) {
            const std::string name = lowered(trimmed(header.fields[index]));
            for (const auto& [column, columnName] : columnNames) {
                if (name != columnName)
                    continue;
                if (!positions_.emplace(column, index).second)
                    throw ClientsFileError("The clients file names the column \"" +
                                           std::string(columnName) +
                                           "\" twice in its header line; please keep one.");
            }
        }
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

    // The cell of the column, trimmed; empty when the row is short or the
    // column is absent.
    std::string cell(const CsvRecord& record, Column column) const {
        const auto found = positions_.find(column);
        if (found == positions_.end() || found->second >= record.fields.size())
            return {};
        return trimmed(record.fields[found->second]);
    }

  private:
    std::map<Column, std::size_t> positions_;
};

bool isBlankRecord(const CsvRecord& record) {
    return !record.unclosedQuote &&
           std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return trimmed(field).empty(); });
}

void readJobs(const std::string& cell, ClientRow& client, std::vector<std::string>& problems) {
    std::string word;
    bool unknown = false;
    const auto take = [&] {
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
        if (std::strchr(" \t\r\n,;+", c) != nullptr)
            take();
        else
            word += c;
    }
    take();
    if (client.jobs.empty() && !unknown)
        problems.push_back("no jobs");
}

bool isFinancialYear(const std::string& year) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(year.begin() + static_cast<std::ptrdiff_t>(from),
                           year.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (year.size() != 7 || year[4] != '-' || !digits(0, 4) || !digits(5, 2))
        return false;
    const int first = std::stoi(year.substr(0, 4));
    const int second = std::stoi(year.substr(5, 2));
    return (first + 1) % 100 == second;
}

// The financial year's months, April first: a cell's months are run in
// this order, and its quarters are cut from it.
constexpr std::array<std::string_view, 12> financialYearOrder = {
    "april",   "may",      "june",     "july",    "august",   "september",
    "october", "november", "december", "january", "february", "march"};

void readMonths(const std::string& cell, ClientRow& client, std::vector<std::string>& problems) {
    std::array<bool, 12> named{};
    std::string token;
    const auto take = [&] {
        const std::string written = token;
        const std::string word = lowered(token);
        token.clear();
        if (word.empty())
            return;
        if (word.size() == 2 && word[0] == 'q' && word[1] >= '1' && word[1] <= '4') {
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
    for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i])
            client.months.emplace_back(financialYearOrder[i]);
    if (client.months.size() == 1)
        client.month = client.months.front();
}

class RowChecker {
  public:
    explicit RowChecker(const HeaderColumns& columns) : columns_(columns) {}

    void check(const CsvRecord& record, ClientsList& list) {
        ClientRow client;
        client.row = record.row;
        client.label = columns_.cell(record, Column::Client);
        if (record.unclosedQuote) {
            reject(list, client,
                   {"a quote opened in this row is not closed before the end of the file"});
            return;
        }
        std::vector<std::string> problems;
        checkLabel(client, problems);
        client.username = columns_.cell(record, Column::Username);
        if (client.username.empty())
            problems.push_back("no user name");
        client.password = columns_.cell(record, Column::Password);
        readJobs(columns_.cell(record, Column::Jobs), client, problems);
        client.financialYear = lowered(columns_.cell(record, Column::Year));
        if (client.financialYear.empty())
            problems.push_back("no year");
        else if (!isFinancialYear(client.financialYear))
            problems.push_back("the year " + inQuotes(client.financialYear) +
                               " is not like 2023-24");
        readMonths(columns_.cell(record, Column::Month), client, problems);
        if (!problems.empty()) {
            reject(list, client, problems);
            return;
        }
        list.clients.push_back(std::move(client));
    }

  private:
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
        const auto [earlier, isNew] = labelRows_.emplace(folderNameKey(client.label), client.row);
        if (!isNew)
            problems.push_back("the label " + inQuotes(client.label) + " is used by row " +
                               std::to_string(earlier->second) + " too");
    }

    static void reject(ClientsList& list, const ClientRow& client,
                       const std::vector<std::string>& problems) {
        std::string reason = "row " + std::to_string(client.row) + ": ";
        for (std::size_t i = 0; i < problems.size(); ++i)
            reason += (i == 0 ? "" : "; ") + problems[i];
        list.rejected.push_back({client.row, client.label, std::move(reason)});
    }

    const HeaderColumns& columns_;
    // Labels by folder name key, with the first row that took each.
    std::map<std::string, int> labelRows_;
};

// The first line, when it is the "sep=;" line a spreadsheet may write to
// name the separator: the separator, and where the header line starts.
struct SeparatorLine {
    char separator = 0;
    std::size_t next = 0;
};

SeparatorLine separatorLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string line = lowered(trimmed(text.substr(0, end)));
    if (line.size() != 5 || !line.starts_with("sep=") || (line[4] != ',' && line[4] != ';'))
        return {};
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
    return semicolons && !commas ? ';' : ',';
}

} // namespace

ClientsList parseClientsText(const std::string& bytes) {
    const std::string text = textFileAsUtf8(bytes);
    std::string_view body = text;
    const SeparatorLine sepLine = separatorLine(body);
    body.remove_prefix(sepLine.next);
    const char separator = sepLine.separator != 0 ? sepLine.separator : separatorOfHeader(body);

    const std::vector<CsvRecord> records = splitCsvRecords(body, separator, 1);
    const auto header = std::find_if(records.begin(), records.end(), [](const CsvRecord& record) {
        return !isBlankRecord(record);
    });
    if (header == records.end())
        throw ClientsFileError("The clients file is empty: its first line must name the columns "
                               "client, username, password, jobs and year.");
    const HeaderColumns columns(*header);
    ClientsList list;
    RowChecker checker(columns);
    for (auto record = std::next(header); record != records.end(); ++record)
        if (!isBlankRecord(*record))
            checker.check(*record, list);
    return list;
}

namespace {

std::string csvField(const std::string& field, char separator) {
    const bool quote =
        field.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    return quote ? quotedCsvField(field) : field;
}

} // namespace

std::string clientsTextWithoutPasswords(const std::string& bytes, const std::set<int>& rows) {
    const std::string text = textFileAsUtf8(bytes);
    std::string_view body = text;
    const SeparatorLine sepLine = separatorLine(body);
    const std::string sepText(body.substr(0, sepLine.next));
    body.remove_prefix(sepLine.next);
    const char separator = sepLine.separator != 0 ? sepLine.separator : separatorOfHeader(body);
    const std::vector<CsvRecord> records = splitCsvRecords(body, separator, 1);
    const auto header = std::find_if(records.begin(), records.end(), [](const CsvRecord& record) {
        return !isBlankRecord(record);
    });
    std::optional<std::size_t> passwordColumn;
    if (header != records.end())
        for (std::size_t i = 0; i < header->fields.size(); ++i)
            if (lowered(trimmed(header->fields[i])) == "password")
                passwordColumn = i;

    // UTF-8 with its mark and CR LF: what a spreadsheet opens as it was.
    std::string out = "\xEF\xBB\xBF";
    if (!sepText.empty())
        out += trimmed(sepText) + "\r\n";
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            if (i > 0)
                out += separator;
            const bool emptied = passwordColumn && i == *passwordColumn && rows.count(record.row);
            out += emptied ? std::string() : csvField(record.fields[i], separator);
        }
        out += "\r\n";
    }
    return out;
}

ClientsList readClientsFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        throw ClientsFileError("The clients file " + os::printablePath(file) + " does not exist.");
    if (std::filesystem::is_directory(status))
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " is a folder, not a file.");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " cannot be opened for reading: " + std::strerror(errno) + ".");
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        throw ClientsFileError("The clients file " + os::printablePath(file) +
                               " cannot be read to its end.");
    try {
        return parseClientsText(bytes);
    } catch (const ClientsFileError& problem) {
        throw ClientsFileError(problem.what() + std::string(" (") + os::printablePath(file) + ")");
    }
}

} // namespace corvath::jobs::batch
