#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <xlsxwriter.h>

namespace corvath::jobs {

// How a workbook holds its rows until it is closed: all of them, or only the
// row being written (libxlsxwriter's constant memory, for rows that come from
// a stream). Streamed, each sheet's rows must come strictly in order, and a
// cell of a row already left fails.
enum class WorkbookRows { Kept, Streamed };

// One workbook being written with libxlsxwriter. Every failure throws
// FileNotWritten naming the report's file (`shownName`) and the reason;
// the workbook is closed whatever happens.
class WorkbookWriter {
  public:
    WorkbookWriter(const std::filesystem::path& file, std::filesystem::path shownName,
                   WorkbookRows rows = WorkbookRows::Kept);

    // A sheet whose first `frozenRows` rows and `frozenColumns` columns stay
    // in view.
    lxw_worksheet* addSheet(const char* name, lxw_row_t frozenRows, lxw_col_t frozenColumns = 0);
    lxw_format* addFormat();
    // Bold, for the heading rows.
    lxw_format* header() const { return header_; }

    // Text always goes in as text, never as a formula; a text longer than a
    // cell holds is cut.
    void text(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, std::string_view value,
              lxw_format* format = nullptr);
    // An empty cell that still has its format (its borders, say).
    void blank(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, lxw_format* format);
    void number(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, double value,
                lxw_format* format = nullptr);
    // A day, with no time of day; `format` shows it.
    void date(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, int year, int month, int day,
              lxw_format* format);
    void time(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
              std::chrono::system_clock::time_point value);
    // One text over the columns `first` to `last` of a row.
    void merged(lxw_worksheet* sheet, lxw_row_t row, std::size_t first, std::size_t last,
                std::string_view value, lxw_format* format);
    void width(lxw_worksheet* sheet, std::size_t column, double characters);

    void close();

    static lxw_col_t toColumn(std::size_t column) { return static_cast<lxw_col_t>(column); }

  private:
    struct WorkbookCloser {
        void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
    };

    void check(lxw_error error) const;
    [[noreturn]] void fail(const std::string& reason) const;

    std::filesystem::path shownName_;
    // Streamed rows' temporary files go here; the library may keep the
    // pointer, so it outlives the workbook.
    std::string temporaryFolder_;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
    lxw_format* header_ = nullptr;
    lxw_format* time_ = nullptr;
};

} // namespace corvath::jobs
