#pragma once

#include "jobs/statements/Paise.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace corvath::jobs {

// The parts of a statement of purchases, in the portal's order. GSTR-2A's
// credit and debit notes ("cdn") are read into Cdnr.
enum class StatementSection { B2b, B2ba, Cdnr, Cdnra, Isd, Isda, Impg, Impgsez };

inline constexpr std::array allStatementSections = {
    StatementSection::B2b,   StatementSection::B2ba,   StatementSection::Cdnr,
    StatementSection::Cdnra, StatementSection::Isd,    StatementSection::Isda,
    StatementSection::Impg,  StatementSection::Impgsez};

// The portal's JSON name of the section: "b2b", "cdnra", ...
const char* sectionKey(StatementSection section);

// One line of a statement, flat: a rate line of an invoice or note, or a
// whole document where the section has no rate lines (ISD, imports).
// Texts are as the portal wrote them, dates still DD-MM-YYYY; what a section
// lacks stays empty.
struct StatementRow {
    StatementSection section = StatementSection::B2b;
    // The statement's month, MMYYYY.
    std::string month;

    std::string supplierGstin;
    std::string supplierName;
    // GSTR-2A's filing status of the supplier's return ("Y"/"N").
    std::string supplierFiled;

    std::string documentNumber;
    // Invoice type ("R", "SEWP", ...), note type ("C"/"D"), ISD document
    // type.
    std::string documentType;
    // A note's supply type ("R", "SEWP", ...).
    std::string supplyType;
    std::string documentDate;
    Paise documentValue;
    std::string placeOfSupply;
    std::string reverseCharge;

    // The document an amendment revised.
    std::string originalNumber;
    std::string originalDate;
    std::string originalType;
    // The invoice an ISD credit note refers to.
    std::string linkedInvoiceNumber;
    std::string linkedInvoiceDate;

    // Imports: the bill of entry's port, ICEGATE's reference and receipt
    // dates, and whether it was amended.
    std::string portCode;
    std::string referenceDate;
    std::string receivedDate;
    std::string amended;

    std::optional<double> rate;
    Paise taxableValue;
    Paise integratedTax;
    Paise centralTax;
    Paise stateTax;
    Paise cess;

    // The supplier's GSTR-1/IFF/GSTR-5 (or the distributor's GSTR-6).
    std::string supplierPeriod;
    std::string supplierFilingDate;

    std::string itcAvailability;
    std::string reason;
    std::optional<double> applicablePercent;
    std::string source;
    std::string irn;
    std::string irnDate;

    // ITC this row takes away rather than gives: a credit note.
    bool reducesCredit() const;
    // ITC not available: "N" in the statement. Imports carry no flag and
    // give credit.
    bool creditAvailable() const { return itcAvailability != "N"; }
};

// One month's statement as rows, in the statement's order.
struct StatementMonth {
    std::string gstin;
    // MMYYYY.
    std::string period;
    // The day the portal generated it (GSTR-2B), DD-MM-YYYY.
    std::string generated;
    std::vector<StatementRow> rows;
};

} // namespace corvath::jobs
