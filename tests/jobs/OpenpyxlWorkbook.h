#pragma once

// Clients lists as workbooks that openpyxl writes, a writer other than
// Excel and other than the program's own reader.
#include "tests/jobs/PythonScript.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace corvath::testing {

// Whether this build can write them (the Windows one has no Python).
constexpr bool canWriteOpenpyxlWorkbooks() {
#ifdef CORVATH_CLIENTS_WORKBOOK_WRITER
    return true;
#else
    return false;
#endif
}

// A workbook of the given sheets; see write_clients_workbook.py for the form
// of a sheet.
inline void writeOpenpyxlWorkbook(const std::filesystem::path& file, const nlohmann::json& sheets) {
#ifdef CORVATH_CLIENTS_WORKBOOK_WRITER
    const std::filesystem::path description =
        file.parent_path() / (file.filename().string() + ".json");
    std::ofstream(description, std::ios::binary) << nlohmann::json{{"sheets", sheets}}.dump();
    pythonScriptOutput(CORVATH_CLIENTS_WORKBOOK_WRITER, {description.string(), file.string()});
    std::filesystem::remove(description);
#else
    (void)file;
    (void)sheets;
#endif
}

} // namespace corvath::testing
