/*
 * Lays out the report's workbook through a WorkbookWriter: the overview, then a sheet of periods,
 * then a sheet of clients with their status counts. The rows arrive already sorted and are written
 * in that order. Row 0 of the two sheets made here is a frozen heading, so data starts at row 1.
 * Failures surface as exceptions from the writer, and the file is complete only after its close.
 */
#include "jobs/report/ReportWorkbook.h"

#include "jobs/files/TextEncoding.h"
#include "jobs/report/OverviewSheet.h"
#include "jobs/report/ReportCells.h"
#include "jobs/report/WorkbookWriter.h"

#include <string>

namespace corvath::jobs {

namespace {

void writePeriods(WorkbookWriter& writer, const std::vector<ReportRow>& rows) {
    lxw_worksheet* sheet = writer.addSheet("Periods", 1);
    // In the order of periodColumns, whose size sets the array's. A column added there without a
    // width here compiles and gets width 0, so both must change together.
    static constexpr std::array<double, periodColumns.size()> widths = {20, 17, 8,  9,  14, 24,
                                                                        36, 12, 20, 70, 18, 36};
    for (std::size_t column = 0; column < periodColumns.size(); ++column) {
        writer.text(sheet, 0, column, periodColumns[column], writer.header());
        writer.width(sheet, column, widths[column]);
    }
    lxw_row_t row = 1;
    for (const ReportRow& period : rows) {
        const auto texts = periodTexts(period);
        // Size and time are skipped because they go in below as a number and a date, which a
        // spreadsheet can sort and calculate with.
        for (std::size_t column = 0; column < texts.size(); ++column)
            if (column != sizeColumn && column != timeColumn)
                writer.text(sheet, row, column, texts[column]);
        // Without a size the cell stays empty. The conversion to double is exact up to 2^53 bytes.
        if (period.size)
            writer.number(sheet, row, sizeColumn, static_cast<double>(*period.size));
        writer.time(sheet, row, timeColumn, period.time);
        ++row;
    }
    // row is one past the last row written: two periods leave it at 3 and the filter covers rows 0
    // to 2. With no periods it covers the heading alone.
    worksheet_autofilter(sheet, 0, 0, row - 1, WorkbookWriter::toColumn(periodColumns.size() - 1));
}

void writeClients(WorkbookWriter& writer, const std::vector<ReportRow>& rows,
                  const std::vector<ClientSummary>& clients) {
    lxw_worksheet* sheet = writer.addSheet("Clients", 1);
    std::vector<std::string> header = {"client", "GSTIN", "outcome"};
    // One count column per status, in the order of allStatuses; the loop that writes the counts
    // relies on the same order.
    for (const PeriodStatus status : allStatuses)
        header.emplace_back(statusWords(status));
    header.emplace_back("reason");
    for (std::size_t column = 0; column < header.size(); ++column) {
        writer.text(sheet, 0, column, header[column], writer.header());
        // Columns 0 to 2 are fixed and the last is the reason, so whatever lies between is a
        // count.
        const bool isCount = column >= 3 && column + 1 < header.size();
        const double width = column == 0   ? 20
                             : column == 1 ? 17
                             : column == 2 ? 20
                             : isCount     ? 12
                                           : 70;
        writer.width(sheet, column, width);
    }
    lxw_row_t row = 1;
    for (const ClientSummary& client : clients) {
        writer.text(sheet, row, 0, withValidUtf8(client.client));
        writer.text(sheet, row, 1, withValidUtf8(client.gstin));
        writer.text(sheet, row, 2, withValidUtf8(client.outcome));
        for (std::size_t index = 0; index < allStatuses.size(); ++index) {
            std::size_t count = 0;
            // Rows belong to a client by exact name, so two summaries with the same name would
            // show the same counts. A status without rows is written as 0.
            for (const ReportRow& period : rows)
                if (period.client == client.client && period.status == allStatuses[index])
                    ++count;
            writer.number(sheet, row, 3 + index, static_cast<double>(count));
        }
        writer.text(sheet, row, header.size() - 1, withValidUtf8(client.reason));
        ++row;
    }
    worksheet_autofilter(sheet, 0, 0, row - 1, WorkbookWriter::toColumn(header.size() - 1));
}

} // namespace

void writeReportWorkbook(const std::filesystem::path& file, const std::filesystem::path& shownName,
                         const OverviewGrid& overview, const std::vector<ReportRow>& rows,
                         const std::vector<ClientSummary>& clients) {
    // The sheets' tabs appear in the order of these calls.
    WorkbookWriter writer(file, shownName);
    writeOverviewSheet(writer, overview);
    writePeriods(writer, rows);
    writeClients(writer, rows, clients);
    // Must be called explicitly: the writer's destructor also closes the workbook, but drops the
    // error, and a failed save would go unnoticed.
    writer.close();
}

} // namespace corvath::jobs
