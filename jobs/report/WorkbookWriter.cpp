/*
 * Wraps libxlsxwriter so that its error codes become FileNotWritten exceptions and its workbook is
 * closed on every path. The constructor starts the workbook and makes the two shared formats;
 * sheets and cells follow, and close ends the work. The sheets and formats handed out belong to
 * the workbook, so they must not be used after close. Text passes through cellText on its way into
 * a cell, which limits its length and keeps it valid UTF-8.
 */
#include "jobs/report/WorkbookWriter.h"

#include "jobs/files/FileNotWritten.h"
#include "jobs/files/TextEncoding.h"
#include "os/LocalTime.h"
#include "os/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace corvath::jobs {

namespace {

// A cell holds at most this many characters; a longer portal text is cut.
constexpr std::size_t longestCellText = 32767;

// substr counts bytes, so text with multi-byte characters is cut before it reaches that many
// characters.
std::string cellText(std::string_view value) {
    // A cut may land inside a character.
    return withValidUtf8(std::string(value.substr(0, longestCellText)));
}

// The Windows build's library reads file names as UTF-8.
std::string libraryPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return os::utf8Path(path);
#else
    // Elsewhere the native path is already a byte string and is passed on unchanged.
    return path.native();
#endif
}

} // namespace

WorkbookWriter::WorkbookWriter(const std::filesystem::path& file, std::filesystem::path shownName,
                               WorkbookRows rows)
    : shownName_(std::move(shownName)) {
    const std::string name = libraryPath(file);
    if (rows == WorkbookRows::Kept) {
        workbook_.reset(workbook_new(name.c_str()));
    } else {
        // The streamed rows wait in temporary files beside the workbook, not
        // in the system's temporary folder: on Windows the C runtime's
        // tmpfile() writes in the root of the drive, which a user may not.
        temporaryFolder_ = libraryPath(file.parent_path().empty() ? "." : file.parent_path());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = temporaryFolder_.data();
        workbook_.reset(workbook_new_opt(name.c_str(), &options));
    }
    // If this or a later step of the constructor throws, the members already built are destroyed,
    // which closes a workbook that was started.
    if (!workbook_)
        fail("the workbook cannot be started (out of memory)");
    header_ = addFormat();
    format_set_bold(header_);
    time_ = addFormat();
    format_set_num_format(time_, "yyyy-mm-dd hh:mm:ss");
}

lxw_worksheet* WorkbookWriter::addSheet(const char* name, lxw_row_t frozenRows,
                                        lxw_col_t frozenColumns) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name);
    if (sheet == nullptr)
        fail(std::string("the sheet \"") + name + "\" cannot be added");
    worksheet_freeze_panes(sheet, frozenRows, frozenColumns);
    return sheet;
}

// The caller sets the format up but does not free it; the workbook does that when it closes.
lxw_format* WorkbookWriter::addFormat() {
    lxw_format* format = workbook_add_format(workbook_.get());
    if (format == nullptr)
        fail("a cell format cannot be added (out of memory)");
    return format;
}

void WorkbookWriter::text(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
                          std::string_view value, lxw_format* format) {
    const std::string cell = cellText(value);
    // worksheet_write_string stores a plain string, so a value such as "=1+1" shows as typed and
    // is not calculated.
    check(worksheet_write_string(sheet, row, toColumn(column), cell.c_str(), format));
}

void WorkbookWriter::blank(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
                           lxw_format* format) {
    check(worksheet_write_blank(sheet, row, toColumn(column), format));
}

void WorkbookWriter::number(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, double value,
                            lxw_format* format) {
    check(worksheet_write_number(sheet, row, toColumn(column), value, format));
}

void WorkbookWriter::date(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, int year,
                          int month, int day, lxw_format* format) {
    // Hours, minutes and seconds are zero, so the cell holds a whole day number.
    lxw_datetime when{year, month, day, 0, 0, 0.0};
    check(worksheet_write_datetime(sheet, row, toColumn(column), &when, format));
}

void WorkbookWriter::time(lxw_worksheet* sheet, lxw_row_t row, std::size_t column,
                          std::chrono::system_clock::time_point value) {
    const std::tm local = os::localTime(value);
    // std::tm counts years from 1900 and months from 0, while the library wants calendar values:
    // 126 and 11 become 2026 and 12.
    lxw_datetime when{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     static_cast<double>(local.tm_sec)};
    check(worksheet_write_datetime(sheet, row, toColumn(column), &when, time_));
}

void WorkbookWriter::merged(lxw_worksheet* sheet, lxw_row_t row, std::size_t first,
                            std::size_t last, std::string_view value, lxw_format* format) {
    const std::string cell = cellText(value);
    // The library refuses to merge a single cell, so a range of one column is written as an
    // ordinary text cell.
    if (first == last)
        check(worksheet_write_string(sheet, row, toColumn(first), cell.c_str(), format));
    else
        check(worksheet_merge_range(sheet, row, toColumn(first), row, toColumn(last), cell.c_str(),
                                    format));
}

void WorkbookWriter::width(lxw_worksheet* sheet, std::size_t column, double characters) {
    check(worksheet_set_column(sheet, toColumn(column), toColumn(column), characters, nullptr));
}

void WorkbookWriter::close() {
    // Cleared first so that an older, unrelated error is not taken for the cause of this one.
    errno = 0;
    // workbook_close writes the file and frees the workbook even when it fails. release()
    // therefore gives up ownership first; otherwise the destructor would close it a second time.
    const lxw_error error = workbook_close(workbook_.release());
    if (error == LXW_NO_ERROR)
        return;
    // The system's own words when it gave any ("Read-only file system"):
    // the library's for a file it could not make only guess at the cause.
    fail(errno != 0 ? std::strerror(errno) : lxw_strerror(error));
}

void WorkbookWriter::check(lxw_error error) const {
    // Turns any library error into an exception, so the first cell that fails ends the writing.
    if (error != LXW_NO_ERROR)
        fail(lxw_strerror(error));
}

void WorkbookWriter::fail(const std::string& reason) const {
    // Names the report's final file, not the path the library is writing to.
    throw FileNotWritten(shownName_, reason);
}

} // namespace corvath::jobs
