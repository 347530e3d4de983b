/*
 * Writes the overview grid as a worksheet from top to bottom: job titles and period headings, the
 * client lines, then the filter, column widths, legend and print settings. The widths are gathered
 * while the cells are written, one entry per column, so the headings must come before the lines
 * and the widths are set only after both. The last client's row places both the filter's end and
 * the legend. One set of formats serves the cells and the legend, which keeps their colours alike.
 */
#include "jobs/report/OverviewSheet.h"

#include "jobs/report/StatusLook.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace corvath::jobs {

namespace {

// Rows and columns count from zero, so the first client stands in the sheet's row 3 and the first
// period in column C.
constexpr lxw_row_t kJobRow = 0;
constexpr lxw_row_t kHeadingRow = 1;
constexpr lxw_row_t kFirstClientRow = 2;
constexpr std::size_t kClientColumn = 0;
constexpr std::size_t kYearColumn = 1;
constexpr std::size_t kFirstPeriodColumn = 2;

// Colours are 0xRRGGBB. A shade needs an entry in the table below before a cell can use it,
// because the formats are made from that table.
struct ShadeColours {
    StatusShade shade;
    std::uint32_t fill;
    std::uint32_t font;
};

// The spreadsheet's own "good", "neutral" and "bad" colours, and a grey.
constexpr std::array<ShadeColours, 4> kShadeColours = {{
    {StatusShade::Green, 0xC6EFCE, 0x006100},
    {StatusShade::Grey, 0xD9D9D9, 0x3F3F3F},
    {StatusShade::Amber, 0xFFEB9C, 0x9C5700},
    {StatusShade::Red, 0xFFC7CE, 0x9C0006},
}};
constexpr std::uint32_t kGridLines = 0xBFBFBF;
constexpr std::uint32_t kWaitingFont = 0x808080;
constexpr std::string_view kWaitingWord = "waiting";

// The legend's order: done, nothing to fetch, left undone, gone wrong.
constexpr std::array<std::pair<PeriodStatus, std::string_view>, 9> kLegend = {{
    {PeriodStatus::Downloaded, "downloaded: saved in this sitting"},
    {PeriodStatus::AlreadyThere, "already there: whole from an earlier sitting"},
    {PeriodStatus::NotFiled, "not filed: the return is not filed"},
    {PeriodStatus::NoReturn, "no return for the period: none to fetch (no return, no DRC-03 case)"},
    {PeriodStatus::NotBegun, "not begun: the month had not begun"},
    {PeriodStatus::NotRun, "not run: the client or the job stopped before it"},
    {PeriodStatus::RefusedByPortal, "refused by the portal: the portal would not give the file"},
    {PeriodStatus::NotArrived, "not arrived: the file did not come"},
    {PeriodStatus::Failed, "failed: the run stopped on an error (see the Periods sheet)"},
}};

std::string jobTitle(const std::string& job) {
    if (job == "gstr1")
        return "GSTR-1";
    if (job == "gstr3b")
        return "GSTR-3B";
    if (job == "drc3")
        return "DRC-03";
    // An unknown job still gets a title, its own key.
    return job;
}

// Characters, as a column's width counts them.
std::size_t shownLength(std::string_view text) {
    // Counts the bytes that start a UTF-8 character by skipping continuation bytes (10xxxxxx): "é"
    // takes two bytes and counts as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The sheet's cell formats, made once and shared by all cells of the same look rather than added
// again for each cell.
class OverviewFormats {
  public:
    explicit OverviewFormats(WorkbookWriter& writer) {
        jobTitle_ = writer.addFormat();
        format_set_bold(jobTitle_);
        format_set_align(jobTitle_, LXW_ALIGN_CENTER);
        bordered(jobTitle_);
        heading_ = writer.addFormat();
        format_set_bold(heading_);
        format_set_align(heading_, LXW_ALIGN_CENTER);
        bordered(heading_);
        name_ = writer.addFormat();
        bordered(name_);
        // Only a border, so that the grid lines run on through cells without text.
        blank_ = writer.addFormat();
        bordered(blank_);
        waiting_ = writer.addFormat();
        format_set_italic(waiting_);
        format_set_font_color(waiting_, kWaitingFont);
        format_set_align(waiting_, LXW_ALIGN_CENTER);
        bordered(waiting_);
        for (const ShadeColours& colours : kShadeColours) {
            lxw_format* format = writer.addFormat();
            // With a solid pattern the background colour is what fills the cell.
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, colours.fill);
            format_set_font_color(format, colours.font);
            format_set_align(format, LXW_ALIGN_CENTER);
            bordered(format);
            shades_[colours.shade] = format;
        }
    }

    lxw_format* jobTitle() const { return jobTitle_; }
    lxw_format* heading() const { return heading_; }
    lxw_format* name() const { return name_; }
    lxw_format* blank() const { return blank_; }
    lxw_format* waiting() const { return waiting_; }
    // Throws std::out_of_range for a shade that kShadeColours does not list.
    lxw_format* shade(StatusShade shade) const { return shades_.at(shade); }

  private:
    static void bordered(lxw_format* format) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, kGridLines);
    }

    lxw_format* jobTitle_ = nullptr;
    lxw_format* heading_ = nullptr;
    lxw_format* name_ = nullptr;
    lxw_format* blank_ = nullptr;
    lxw_format* waiting_ = nullptr;
    std::map<StatusShade, lxw_format*> shades_;
};

// Takes twelve rows from `row` on: the title, nine statuses, "waiting" and the empty cell. The row
// moves on with the second cell of each pair, so a sample and its meaning share a line.
void writeLegend(WorkbookWriter& writer, lxw_worksheet* sheet, const OverviewFormats& formats,
                 lxw_row_t row) {
    writer.text(sheet, row++, kClientColumn, "Legend", writer.header());
    for (const auto& [status, meaning] : kLegend) {
        // Word and shade come from the same lookup as the client cells, so a changed look reaches
        // the legend too.
        const StatusLook& look = statusLook(status);
        writer.text(sheet, row, kClientColumn, look.word, formats.shade(look.shade));
        writer.text(sheet, row++, kYearColumn, meaning);
    }
    writer.text(sheet, row, kClientColumn, kWaitingWord, formats.waiting());
    writer.text(sheet, row++, kYearColumn, "the client's turn has not come or has not ended");
    writer.blank(sheet, row, kClientColumn, formats.blank());
    writer.text(sheet, row, kYearColumn, "empty: not asked for, or not begun yet");
}

} // namespace

void writeOverviewSheet(WorkbookWriter& writer, const OverviewGrid& grid) {
    lxw_worksheet* sheet =
        writer.addSheet("Overview", kFirstClientRow, WorkbookWriter::toColumn(kFirstPeriodColumn));
    const OverviewFormats formats(writer);

    // Starts from the fixed headings; "2023-24" stands for any year of that form, so the year
    // column is not measured again for each line.
    std::vector<std::size_t> widths = {shownLength("client"), shownLength("2023-24")};
    writer.text(sheet, kHeadingRow, kClientColumn, "client", formats.heading());
    writer.text(sheet, kHeadingRow, kYearColumn, "year", formats.heading());
    std::size_t column = kFirstPeriodColumn;
    for (const OverviewBlock& block : grid.blocks) {
        // The title spans its block's headings: twelve of them from column 2 cover columns 2 to
        // 13, and the next block starts at 14.
        writer.merged(sheet, kJobRow, column, column + block.headings.size() - 1,
                      jobTitle(block.job), formats.jobTitle());
        for (const std::string& heading : block.headings) {
            writer.text(sheet, kHeadingRow, column++, heading, formats.heading());
            widths.push_back(shownLength(heading));
        }
    }

    lxw_row_t row = kFirstClientRow;
    for (const OverviewLine& line : grid.lines) {
        writer.text(sheet, row, kClientColumn, line.client, formats.name());
        writer.text(sheet, row, kYearColumn, line.year, formats.name());
        widths[kClientColumn] = std::max(widths[kClientColumn], shownLength(line.client));
        for (std::size_t cell = 0; cell < line.cells.size(); ++cell) {
            const OverviewCell& shown = line.cells[cell];
            // Cells run on across blocks just as the headings did, so the cell's index gives its
            // column: cell 12 goes to column 14.
            const std::size_t at = kFirstPeriodColumn + cell;
            // Stays empty for a blank cell, which then leaves the column's width as it is.
            std::string_view word;
            if (shown.state == CellState::Decided) {
                const StatusLook& look = statusLook(shown.status);
                word = look.word;
                writer.text(sheet, row, at, word, formats.shade(look.shade));
            } else if (shown.state == CellState::Waiting) {
                word = kWaitingWord;
                writer.text(sheet, row, at, word, formats.waiting());
            } else {
                writer.blank(sheet, row, at, formats.blank());
            }
            widths[at] = std::max(widths[at], shownLength(word));
        }
        ++row;
    }
    // Without clients this is the heading row itself, so the filter covers the headings alone.
    const lxw_row_t lastRow = row - 1;
    // Starts at the period headings, not the merged job titles above, so sorting and filtering
    // take the client lines as data.
    worksheet_autofilter(sheet, kHeadingRow, WorkbookWriter::toColumn(kClientColumn), lastRow,
                         WorkbookWriter::toColumn(widths.size() - 1));
    // Room for the filter's button beside the heading.
    constexpr std::size_t kMargin = 3;
    // Caps a long client name: 60 characters give a width of 43, while "2023-24" gives 10.
    constexpr std::size_t kWidestName = 40;
    for (std::size_t at = 0; at < widths.size(); ++at)
        writer.width(sheet, at, static_cast<double>(std::min(widths[at], kWidestName) + kMargin));
    // One empty row keeps the legend apart from the filtered lines. Its sentences are not
    // measured, so they run over the empty cells to their right instead of widening the year
    // column.
    writeLegend(writer, sheet, formats, lastRow + 2);
    // On paper: the year's columns across one page, the headings on each.
    worksheet_set_landscape(sheet);
    // One page across; 0 lets the sheet take as many pages down as it needs.
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, kJobRow, kHeadingRow);
}

} // namespace corvath::jobs
