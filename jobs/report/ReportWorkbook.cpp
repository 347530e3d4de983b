#include "jobs/report/ReportWorkbook.h"

#include "jobs/files/TextEncoding.h"
#include "jobs/report/ReportCells.h"
#include "os/LocalTime.h"
#include "os/Utf8Path.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace corvath::jobs {

namespace {

// A cell holds at most this many characters; a longer portal text is cut.
constexpr std::size_t longestCellText = 32767;

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookCloser>;

class WorkbookWriter {
  public:
    WorkbookWriter(const std::filesystem::path& file, std::filesystem::path shownName)
        : shownName_(std::move(shownName)) {
        // The Windows build's library reads file names as UTF-8.
#ifdef _WIN32
        const std::string name = os::utf8Path(file);
#else
        const std::string name = file.native();
#endif
        workbook_.reset(workbook_new(name.c_str()));
        if (!workbook_)
            fail("the workbook cannot be started (out of memory)");
        header_ = workbook_add_format(workbook_.get());
        format_set_bold(header_);
        time_ = workbook_add_format(workbook_.get());
        format_set_num_format(time_, "yyyy-mm-dd hh:mm:ss");
    }

    lxw_worksheet* addSheet(const char* name) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name);
        if (sheet == nullptr)
            fail(std::string("the sheet \"") + name + "\" cannot be added");
        worksheet_freeze_panes(sheet, 1, 0);
        return sheet;
    }

    void text(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, std::string_view value,
              bool isHeader = false) {
        std::string cell(value.substr(0, longestCellText));
        // A cut may land inside a character.
        cell = withValidUtf8(cell);
        check(worksheet_write_string(sheet, row, toColumn(column), cell.c_str(),
                                     isHeader ? header_ : nullptr));
    }

    void number(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, double value) {
        check(worksheet_write_number(sheet, row, toColumn(column), value, nullptr));
    }

    void time(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
              std::chrono::system_clock::time_point value) {
        const std::tm local = os::localTime(value);
        lxw_datetime when{local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday,        local.tm_hour,
                          local.tm_min,         static_cast<double>(local.tm_sec)};
        check(worksheet_write_datetime(sheet, row, toColumn(column), &when, time_));
    }

    void close() {
        errno = 0;
        const lxw_error error = workbook_close(workbook_.release());
        if (error == LXW_NO_ERROR)
            return;
        std::string reason = lxw_strerror(error);
        if (errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        fail(reason);
    }

    static lxw_col_t toColumn(std::size_t column) {
        return static_cast<lxw_col_t>(column);
    }

  private:
    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            fail(lxw_strerror(error));
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw std::runtime_error("The report " + os::printablePath(shownName_) +
                                 " cannot be written: " + reason);
    }

    std::filesystem::path shownName_;
    WorkbookHandle workbook_;
    lxw_format* header_ = nullptr;
    lxw_format* time_ = nullptr;
};

void writePeriods(WorkbookWriter& writer, const std::vector<ReportRow>& rows) {
    lxw_worksheet* sheet = writer.addSheet("Periods");
    static constexpr std::array<double, periodColumns.size()> widths = {20, 17, 8,  9,  14,
                                                                        24, 36, 12, 20, 70};
    for (std::size_t column = 0; column < periodColumns.size(); ++column) {
        writer.text(sheet, 0, column, periodColumns[column], true);
        worksheet_set_column(sheet, WorkbookWriter::toColumn(column),
                             WorkbookWriter::toColumn(column), widths[column], nullptr);
    }
    lxw_row_t row = 1;
    for (const ReportRow& period : rows) {
        const auto texts = periodTexts(period);
        for (std::size_t column = 0; column < texts.size(); ++column)
            if (column != sizeColumn && column != timeColumn)
                writer.text(sheet, row, column, texts[column]);
        if (period.size)
            writer.number(sheet, row, sizeColumn, static_cast<double>(*period.size));
        writer.time(sheet, row, timeColumn, period.time);
        ++row;
    }
    worksheet_autofilter(sheet, 0, 0, row - 1, WorkbookWriter::toColumn(periodColumns.size() - 1));
}

void writeClients(WorkbookWriter& writer, const std::vector<ReportRow>& rows,
                  const std::vector<ClientSummary>& clients) {
    lxw_worksheet* sheet = writer.addSheet("Clients");
    std::vector<std::string> header = {"client", "GSTIN", "outcome"};
    for (const PeriodStatus status : allStatuses)
        header.emplace_back(statusWords(status));
    header.emplace_back("reason");
    for (std::size_t column = 0; column < header.size(); ++column) {
        writer.text(sheet, 0, column, header[column], true);
        const bool isCount = column >= 3 && column + 1 < header.size();
        const double width = column == 0   ? 20
                             : column == 1 ? 17
                             : column == 2 ? 20
                             : isCount     ? 12
                                           : 70;
        worksheet_set_column(sheet, WorkbookWriter::toColumn(column),
                             WorkbookWriter::toColumn(column), width, nullptr);
    }
    lxw_row_t row = 1;
    for (const ClientSummary& client : clients) {
        writer.text(sheet, row, 0, withValidUtf8(client.client));
        writer.text(sheet, row, 1, withValidUtf8(client.gstin));
        writer.text(sheet, row, 2, withValidUtf8(client.outcome));
        for (std::size_t index = 0; index < allStatuses.size(); ++index) {
            std::size_t count = 0;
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
                         const std::vector<ReportRow>& rows,
                         const std::vector<ClientSummary>& clients) {
    WorkbookWriter writer(file, shownName);
    writePeriods(writer, rows);
    writeClients(writer, rows, clients);
    writer.close();
}

} // namespace corvath::jobs
