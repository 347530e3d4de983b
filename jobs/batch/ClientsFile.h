#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs::batch {

// One client of the list, checked and ready to run.
struct ClientRow {
    // The row as a spreadsheet numbers it: the header is row 1, and a record
    // whose quoted field holds line breaks is still one row.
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

// Reads a clients file as a spreadsheet or a text editor saves it: UTF-8
// with or without a byte-order mark (or the Windows code page a plain "CSV"
// save uses), CR LF or LF, quoted fields holding commas, quotes and line
// breaks; columns found by their header names in any order, letter case and
// outer blanks ignored. Blank rows are skipped. Throws ClientsFileError.
ClientsList readClientsFile(const std::filesystem::path& file);

// The same from text already read, for the tests.
ClientsList parseClientsText(const std::string& bytes);

// The clients file's text again, UTF-8 with CR LF, with the password cell of
// each of the given rows emptied and everything else as it was.
std::string clientsTextWithoutPasswords(const std::string& bytes, const std::set<int>& rows);

} // namespace corvath::jobs::batch
