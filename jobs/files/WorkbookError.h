#pragma once

#include <stdexcept>

namespace corvath::jobs {

// A workbook that cannot be read: one sentence that names the file and says
// what to do about it.
class WorkbookError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace corvath::jobs
