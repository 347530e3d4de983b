/*
 * Gives statement sections their text keys and decides, from a row's section and document type
 * together, whether its amounts count against the credit.
 */
#include "jobs/statements/StatementRow.h"

namespace corvath::jobs {

const char* sectionKey(StatementSection section) {
    switch (section) {
    case StatementSection::B2b:
        return "b2b";
    case StatementSection::B2ba:
        return "b2ba";
    case StatementSection::Cdnr:
        return "cdnr";
    case StatementSection::Cdnra:
        return "cdnra";
    case StatementSection::Isd:
        return "isd";
    case StatementSection::Isda:
        return "isda";
    case StatementSection::Impg:
        return "impg";
    case StatementSection::Impgsez:
        return "impgsez";
    }
    return "";
}

// The section is looked at first because the letters are shared: "C" in a Cdnr row reduces credit,
// while a B2b row adds whatever its type says.
bool StatementRow::reducesCredit() const {
    switch (section) {
    case StatementSection::Cdnr:
    case StatementSection::Cdnra:
        return documentType == "C";
    case StatementSection::Isd:
    case StatementSection::Isda:
        // A distributor's credit note, by either of the names it goes by.
        return documentType == "C" || documentType == "ISDCN";
    default:
        return false;
    }
}

} // namespace corvath::jobs
