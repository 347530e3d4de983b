// A clients list's workbook as anything may hand it over: any bytes, read the
// way the list mode reads a file that looks like a workbook. Only the
// WorkbookError the list mode turns into its message is an expected outcome;
// a row that comes out must carry a row number a sheet can have.

#include "jobs/files/WorkbookError.h"
#include "jobs/files/WorkbookSheet.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto rows = corvath::jobs::readFirstSheet(std::move(bytes), "fuzz.xlsx");
        for (const auto& row : rows)
            if (row.row < 1 || row.row > 1048576 || row.cells.size() > 16384)
                std::abort();
    } catch (const corvath::jobs::WorkbookError&) {
    }
    return 0;
}
