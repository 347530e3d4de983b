#include "jobs/report/ReportCells.h"

#include "jobs/files/TextEncoding.h"

namespace corvath::jobs {

std::array<std::string, periodColumns.size()> periodTexts(const ReportRow& row) {
    // The reason may carry the portal's own text, whatever its bytes.
    return {withValidUtf8(row.client),
            withValidUtf8(row.gstin),
            withValidUtf8(row.job),
            withValidUtf8(row.year),
            withValidUtf8(row.period),
            statusWords(row.status),
            withValidUtf8(row.file),
            std::string(),
            std::string(),
            withValidUtf8(row.reason),
            withValidUtf8(row.arn),
            withValidUtf8(row.document)};
}

} // namespace corvath::jobs
