#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvath::jobs {

// Which cell styles of a workbook show their number as a date, from its
// styles part.
class CellFormats {
  public:
    struct DateFormat {
        // The format's code ("dd-mm-yyyy"); empty for the built-in formats
        // whose text follows the computer's settings (the short date, times).
        std::string code;
    };

    // A workbook without a styles part: every cell shows its plain number.
    CellFormats() = default;
    explicit CellFormats(const pugi::xml_document& styles);

    // The date format of the cell style (a cell's s="3"); none when the
    // style shows no date.
    const DateFormat* dateFormat(std::size_t styleIndex) const;

  private:
    std::vector<std::optional<DateFormat>> styles_;
};

} // namespace corvath::jobs
