/*
 * Checks and orders the months of one financial year, then writes them as an Excel workbook.
 * StatementWorkbook::write drives it: yearOrder yields pointers to the months from April on, and
 * the summary, section and supplier writers each take that list and put their cells through one
 * StatementSheets, which holds the shared number formats. Every sheet follows the same pattern:
 * headings in row 0, a row counter raised before each data row, and a filter over what was
 * written. The file goes to a temporary name and is put in place at the end.
 */
#include "jobs/statements/StatementWorkbook.h"

#include "jobs/files/FileReplacement.h"
#include "jobs/report/WorkbookWriter.h"
#include "jobs/statements/StatementColumns.h"
#include "jobs/statements/StatementDates.h"
#include "jobs/statements/StatementTotals.h"
#include "os/AsciiText.h"

#include <algorithm>
#include <array>
#include <set>

namespace corvath::jobs {

namespace {

constexpr std::array<std::string_view, 4> taxHeadings = {"Integrated Tax", "Central Tax",
                                                         "State/UT Tax", "Cess"};

// The workbook's sheets, written one after another, each row by row.
class StatementSheets {
  public:
    // Made once per workbook and reused by the cells, since in libxlsxwriter a format belongs to
    // the workbook it was added to.
    explicit StatementSheets(WorkbookWriter& writer) : writer_(writer) {
        amount_ = writer_.addFormat();
        format_set_num_format(amount_, "#,##0.00");
        date_ = writer_.addFormat();
        format_set_num_format(date_, "dd-mm-yyyy");
        month_ = writer_.addFormat();
        format_set_num_format(month_, "mmm yyyy");
    }

    // A sheet with its heading row in view and its widths set.
    lxw_worksheet* sheet(const char* name, const std::vector<std::string_view>& headings,
                         const std::vector<double>& widths) {
        lxw_worksheet* sheet = writer_.addSheet(name, 1);
        // Runs over the headings, so widths needs at least as many entries. The heading row goes
        // in first because streamed rows must be written from the top down.
        for (std::size_t column = 0; column < headings.size(); ++column) {
            writer_.text(sheet, 0, column, headings[column], writer_.header());
            writer_.width(sheet, column, widths[column]);
        }
        return sheet;
    }

    // Rows and columns count from 0: ten headings make column 9 the last. With no data rows
    // lastRow is 0 and the range is the heading row alone. columns must be at least 1, or the
    // subtraction wraps round.
    void filter(lxw_worksheet* sheet, lxw_row_t lastRow, std::size_t columns) {
        worksheet_autofilter(sheet, 0, 0, lastRow, WorkbookWriter::toColumn(columns - 1));
    }

    // An empty value writes nothing, so the cell stays blank rather than holding an empty text.
    void text(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, std::string_view value) {
        if (!value.empty())
            writer_.text(sheet, row, column, value);
    }

    void amount(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, Paise value) {
        writer_.number(sheet, row, column, value.rupees(), amount_);
    }

    // A date that is no date stays as the statement wrote it.
    void date(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, std::string_view value) {
        if (const auto day = calendarDay(value))
            writer_.date(sheet, row, column, day->year, day->month, day->day, date_);
        else
            text(sheet, row, column, value);
    }

    // A month as its first day, shown "Apr 2023", so a filter groups the
    // year by month and sorts it in time.
    void month(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, std::string_view period) {
        if (const auto day = firstDayOfPeriod(period))
            writer_.date(sheet, row, column, day->year, day->month, day->day, month_);
        else
            text(sheet, row, column, period);
    }

    void number(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, double value) {
        writer_.number(sheet, row, column, value);
    }

    // The alternative held by the column's source picks the kind of cell, and its pointer to
    // member picks the field of the row. The last branch takes whatever is left as the month
    // column, so a further alternative needs its own branch before it.
    void cell(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
              const StatementColumn& layout, const StatementRow& from) {
        if (const auto* textCell = std::get_if<TextCell>(&layout.source))
            text(sheet, row, column, from.*(textCell->field));
        else if (const auto* dateCell = std::get_if<DateCell>(&layout.source))
            date(sheet, row, column, from.*(dateCell->field));
        else if (const auto* amountCell = std::get_if<AmountCell>(&layout.source))
            amount(sheet, row, column, from.*(amountCell->field));
        else if (const auto* numberCell = std::get_if<NumberCell>(&layout.source)) {
            // Tests the optional, not its number: a rate of 0 is written as 0, a missing rate
            // leaves the cell blank.
            if (const auto& value = from.*(numberCell->field))
                number(sheet, row, column, *value);
        } else {
            month(sheet, row, column, from.month);
        }
    }

  private:
    WorkbookWriter& writer_;
    lxw_format* amount_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* month_ = nullptr;
};

void writeSummary(StatementSheets& sheets, StatementKind kind,
                  const std::vector<const StatementMonth*>& months) {
    // GSTR-2A decides nothing about the credit: its taxes stand in one block.
    const bool splitsCredit = kind == StatementKind::Gstr2b;
    std::vector<std::string_view> headings = {"Month", "Section"};
    // Owns the joined texts that headings only views, so it must live until the sheet has its
    // headings. The views are taken after the last push_back, because a growing vector moves its
    // strings and could leave earlier views dangling.
    std::vector<std::string> splitHeadings;
    if (splitsCredit) {
        for (const std::string_view prefix : {"ITC available: ", "ITC not available: "})
            for (const std::string_view head : taxHeadings)
                splitHeadings.push_back(std::string(prefix) + std::string(head));
        headings.insert(headings.end(), splitHeadings.begin(), splitHeadings.end());
    } else {
        headings.insert(headings.end(), taxHeadings.begin(), taxHeadings.end());
    }
    // Sized from the headings, so both layouts, ten columns when split and six when not, get a
    // width for each column.
    std::vector<double> widths(headings.size(), 16);
    widths[0] = 10;
    widths[1] = 12;
    lxw_worksheet* sheet = sheets.sheet("Summary", headings, widths);

    // Raised before each line is written, so data starts at row 1 below the headings, and after
    // the loop it is the last row for the filter.
    lxw_row_t row = 0;
    for (const MonthCredit& credit : creditByMonth(months)) {
        ++row;
        sheets.month(sheet, row, 0, credit.month);
        sheets.text(sheet, row, 1,
                    credit.section ? sectionSheetName(*credit.section) : "No documents");
        std::size_t column = 2;
        // The order here must match the headings: the available amounts fall in columns 2 to 5,
        // the unavailable ones in 6 to 9. Comparing addresses tells the two blocks apart, as they
        // have the same type.
        for (const TaxHeads* heads : {&credit.available, &credit.notAvailable}) {
            if (!splitsCredit && heads == &credit.notAvailable)
                break;
            for (const Paise amount :
                 {heads->integrated, heads->central, heads->state, heads->cess})
                sheets.amount(sheet, row, column++, amount);
        }
    }
    sheets.filter(sheet, row, headings.size());
}

// Goes through the rows of every month and keeps those of one section, so the sheet follows the
// order of the months and, within a month, that of the statement.
void writeSection(StatementSheets& sheets, StatementKind kind, StatementSection section,
                  const std::vector<const StatementMonth*>& months) {
    const auto columns = sectionColumns(kind, section);
    std::vector<std::string_view> headings;
    std::vector<double> widths;
    for (const StatementColumn& column : columns) {
        headings.push_back(column.heading);
        widths.push_back(column.width);
    }
    lxw_worksheet* sheet = sheets.sheet(sectionSheetName(section), headings, widths);
    lxw_row_t row = 0;
    for (const StatementMonth* month : months)
        for (const StatementRow& line : month->rows) {
            if (line.section != section)
                continue;
            ++row;
            for (std::size_t column = 0; column < columns.size(); ++column)
                sheets.cell(sheet, row, column, columns[column], line);
        }
    sheets.filter(sheet, row, columns.size());
}

void writeSuppliers(StatementSheets& sheets, const std::vector<const StatementMonth*>& months) {
    std::vector<std::string_view> headings = {"GSTIN of supplier", "Trade/Legal name", "Documents",
                                              "Taxable value"};
    headings.insert(headings.end(), taxHeadings.begin(), taxHeadings.end());
    // Eight widths for eight headings, four named above and four from taxHeadings; another tax
    // heading needs another width here.
    lxw_worksheet* sheet = sheets.sheet("Suppliers", headings, {17, 30, 10, 16, 16, 16, 16, 16});
    lxw_row_t row = 0;
    // These totals take in rows whose credit is not available as well, so they need not equal the
    // available columns of the summary.
    for (const SupplierTotals& supplier : totalsBySupplier(months)) {
        ++row;
        sheets.text(sheet, row, 0, supplier.gstin);
        sheets.text(sheet, row, 1, supplier.name);
        sheets.number(sheet, row, 2, static_cast<double>(supplier.documents));
        std::size_t column = 3;
        for (const Paise amount :
             {supplier.taxableValue, supplier.taxes.integrated, supplier.taxes.central,
              supplier.taxes.state, supplier.taxes.cess})
            sheets.amount(sheet, row, column++, amount);
    }
    sheets.filter(sheet, row, headings.size());
}

bool holdsSection(const std::vector<const StatementMonth*>& months, StatementSection section) {
    return std::any_of(months.begin(), months.end(), [&](const StatementMonth* month) {
        return std::any_of(month->rows.begin(), month->rows.end(),
                           [&](const StatementRow& row) { return row.section == section; });
    });
}

} // namespace

// Members are initialised in the order they are declared, so file_ can be built from gstin_ and
// financialYear_. It has to use gstin_, because the parameter has been moved from by then.
StatementWorkbook::StatementWorkbook(const std::filesystem::path& folder, StatementKind kind,
                                     std::string gstin, const std::string& financialYear)
    : kind_(kind), gstin_(std::move(gstin)), financialYear_(shortFinancialYear(financialYear)),
      file_(folder / statementYearFileName(kind, gstin_, financialYear_)) {}

// Refuses the first month that does not fit, then sorts the rest: 012024, 122023, 042023 come back
// as 042023, 122023, 012024. The pointers lead into the caller's vector and hold only while it is
// alive and unchanged.
std::vector<const StatementMonth*>
StatementWorkbook::yearOrder(const std::vector<StatementMonth>& months) const {
    std::vector<const StatementMonth*> ordered;
    std::set<std::string> periods;
    for (const StatementMonth& month : months) {
        // Builds the exception and leaves the throw to the caller, so each check reads as a throw
        // and the message has one shape.
        const auto refuse = [&](const std::string& why) {
            return MonthOutsideWorkbook("The statement of " + month.period + " " + why +
                                        " and cannot go into " + file_.filename().string() + ".");
        };
        std::string year;
        // Turns the failure to read a period into the same exception type as the other refusals,
        // so callers have one to catch for a month that does not fit.
        try {
            year = financialYearOfPeriod(month.period);
        } catch (const std::exception&) {
            throw refuse("has no period such as 042023");
        }
        if (year != financialYear_)
            throw refuse("is of the year " + year);
        // A statement without a GSTIN is accepted; one that has it is compared without regard to
        // case.
        if (!month.gstin.empty() && os::asciiUpper(month.gstin) != os::asciiUpper(gstin_))
            throw refuse("is of " + month.gstin);
        if (!periods.insert(month.period).second)
            throw refuse("is given twice");
        ordered.push_back(&month);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StatementMonth* left, const StatementMonth* right) {
                         return placeInFinancialYear(left->period) <
                                placeInFinancialYear(right->period);
                     });
    return ordered;
}

// The months are checked before the replacement is created, so a refused month leaves the existing
// file alone. The writer is declared after the replacement and is therefore destroyed before it if
// a sheet throws.
void StatementWorkbook::write(const std::vector<StatementMonth>& months) const {
    const std::vector<const StatementMonth*> ordered = yearOrder(months);
    FileReplacement replacement(file_);
    WorkbookWriter writer(replacement.temporary(), file_, WorkbookRows::Streamed);
    StatementSheets sheets(writer);
    writeSummary(sheets, kind_, ordered);
    for (const StatementSection section : allStatementSections)
        if (holdsSection(ordered, section))
            writeSection(sheets, kind_, section, ordered);
    writeSuppliers(sheets, ordered);
    // libxlsxwriter assembles the file on closing, so this must come before the temporary file is
    // put in place.
    writer.close();
    replacement.putInPlace();
}

} // namespace corvath::jobs
