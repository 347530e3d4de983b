#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::jobs {

// A field's bytes in the text split: [begin, end).
struct CsvSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// One record of a CSV text: one spreadsheet row, even when a quoted field
// holds line breaks.
struct CsvRecord {
    // The row number a spreadsheet shows for it.
    int row = 0;
    // The fields as written, quotes taken off, blanks around them kept.
    std::vector<std::string> fields;
    // Where each field lies in the text split, quotes and outer blanks
    // included, so a copy can cut one out and keep every other byte.
    std::vector<CsvSpan> spans;
    // The text ended inside a quoted field of this record.
    bool unclosedQuote = false;
};

// Splits CSV text into records: fields parted by `separator`, records by
// CR LF, LF or CR; a field in double quotes may hold the separator, line
// breaks and doubled quotes, and blanks before its opening quote are
// allowed. Never throws on odd text: a stray quote inside an unquoted field
// is kept as written, and text after a closing quote joins the field, as
// spreadsheets read it. Numbers the records from `firstRow` on.
std::vector<CsvRecord> splitCsvRecords(std::string_view text, char separator, int firstRow);

// `field` in double quotes, its own quotes doubled: what a spreadsheet reads
// back as the same text whatever separator or line break it holds.
std::string quotedCsvField(std::string_view field);

} // namespace corvath::jobs
