#pragma once

#include "jobs/files/SheetRow.h"

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs::batch {

// One client of the list, checked and ready to run.
struct ClientRow {
    // The row as a spreadsheet numbers it: in a CSV file the header is row
    // 1 and a record whose quoted field holds line breaks is still one row;
    // in a workbook it is the sheet's own row number.
    int row = 0;
    // The client's label, also the name of its folder under "clients".
    std::string label;
    std::string username;
    // Empty when the cell is empty.
    std::string password;
    // "gstr1", "gstr3b", "drc3", lower-cased, in the order the cell names
    // them, each once.
    std::vector<std::string> jobs;
    // "2023-24", lower-cased.
    std::string financialYear;
    // An English month name, lower-cased, as the login file holds it; none
    // for the whole year or for several months.
    std::optional<std::string> month;
    // Every month the cell names, lower-cased, in the financial year's order
    // ("april may june", or a quarter of the financial year, "Q1" being
    // April to June); empty for the whole year.
    std::vector<std::string> months;
};

// A row that cannot run, with the reason in words ("row 4: unknown job
// \"gstr9\""). The label is empty when the row had none.
struct RejectedRow {
    int row = 0;
    std::string label;
    std::string reason;
};

struct ClientsList {
    std::vector<ClientRow> clients;
    std::vector<RejectedRow> rejected;
};

// The file as a whole cannot be used: not there, not readable, no header,
// a column missing from the header. The text says which, in words.
class ClientsFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A clients file read from disk: CSV text as a spreadsheet or a text editor
// saves it, or the first sheet of an Excel workbook (.xlsx), told apart by
// the content, not the name.
//
// The CSV text may be UTF-8 with or without a byte-order mark (or the
// Windows code page a plain "CSV" save uses), with CR LF or LF, quoted
// fields holding commas, quotes and line breaks. A workbook's cells count
// as Excel shows them. Either way the columns are found by their header
// names in any order, letter case and outer blanks ignored, the header
// being the first row that is not blank; blank rows are skipped, and rows
// keep the numbers the spreadsheet shows.
class ClientsFile {
  public:
    // Throws ClientsFileError for a file that cannot be used: not there,
    // not readable, a bad workbook, no header, a column missing.
    explicit ClientsFile(const std::filesystem::path& file);

    const ClientsList& list() const { return list_; }
    bool isWorkbook() const { return sheet_.has_value(); }

    // Where a copy without the passwords goes, beside the file:
    // "<name>.without-passwords.csv" (for a CSV file its own extension).
    std::filesystem::path copyWithoutPasswords() const;

    // The copy's content, the password cell of the given rows emptied: for a
    // CSV file its own bytes with nothing else changed; for a workbook its
    // first sheet as Excel shows it, as CSV in UTF-8 with its byte-order
    // mark and CR LF.
    std::string textWithoutPasswords(const std::set<int>& rows) const;

  private:
    std::filesystem::path file_;
    std::string text_;
    std::optional<std::vector<SheetRow>> sheet_;
    ClientsList list_;
};

// The list of a clients file; see ClientsFile.
ClientsList readClientsFile(const std::filesystem::path& file);

// The list from CSV text already read, for the tests.
ClientsList parseClientsText(const std::string& bytes);

// The clients file's bytes with the password cell of each of the given rows
// emptied (a quoted one loses its quotes too) and every other byte as it was.
std::string clientsTextWithoutPasswords(const std::string& bytes, const std::set<int>& rows);

} // namespace corvath::jobs::batch
