/*
 * Lays out the workbook's sheets as data: each column pairs a heading with the StatementRow member
 * that fills it and a width, and each section's sheet is an ordered array of such columns. Columns
 * that several sheets share are defined once and copied into the arrays, so a change to one
 * reaches every sheet that lists it; a column used by a single sheet may be written inside its
 * array. sectionColumns picks the array by statement kind and section, and sectionSheetName gives
 * the sheet's name by section alone. The whole table is constexpr and never changes at run time.
 */
#include "jobs/statements/StatementColumns.h"

#include <array>

namespace corvath::jobs {

namespace {

using R = StatementRow;

// Names no member, since MonthCell is an empty tag: the cell comes from the row's month. Each
// array below starts with this column, which keeps the month first on every sheet.
constexpr StatementColumn month{"Month", MonthCell{}, 10};
// TextCell and DateCell both point at std::string members, so the compiler accepts one in place of
// the other; the choice decides only whether the cell shows as text or as a real date. Amounts and
// numbers have member types of their own, and a mix-up there does not compile.
constexpr StatementColumn supplierGstin{"GSTIN of supplier", TextCell{&R::supplierGstin}, 17};
constexpr StatementColumn supplierName{"Trade/Legal name", TextCell{&R::supplierName}, 30};
constexpr StatementColumn placeOfSupply{"Place of supply", TextCell{&R::placeOfSupply}, 14};
constexpr StatementColumn reverseCharge{"Supply attract reverse charge",
                                        TextCell{&R::reverseCharge}, 14};
// The member is an optional double, so a rate the document lacks can be told apart from a rate of
// 0.
constexpr StatementColumn rate{"Rate (%)", NumberCell{&R::rate}, 9};
// A Paise has no empty state and starts at zero, so unlike a rate, an amount that is absent and an
// amount of 0 look the same here.
constexpr StatementColumn taxableValue{"Taxable value", AmountCell{&R::taxableValue}, 15};
constexpr StatementColumn integratedTax{"Integrated Tax", AmountCell{&R::integratedTax}, 14};
constexpr StatementColumn centralTax{"Central Tax", AmountCell{&R::centralTax}, 14};
constexpr StatementColumn stateTax{"State/UT Tax", AmountCell{&R::stateTax}, 14};
constexpr StatementColumn cess{"Cess", AmountCell{&R::cess}, 12};
// The period is shown as text, because DateCell expects a day in DD-MM-YYYY form and a period
// names no day.
constexpr StatementColumn supplierPeriod{"GSTR-1/IFF/GSTR-5 period", TextCell{&R::supplierPeriod},
                                         12};
constexpr StatementColumn supplierFilingDate{"GSTR-1/IFF/GSTR-5 filing date",
                                             DateCell{&R::supplierFilingDate}, 12};
constexpr StatementColumn itcAvailability{"ITC availability", TextCell{&R::itcAvailability}, 10};
constexpr StatementColumn reason{"Reason", TextCell{&R::reason}, 12};
constexpr StatementColumn applicablePercent{"Applicable % of Tax Rate",
                                            NumberCell{&R::applicablePercent}, 12};
constexpr StatementColumn source{"Source", TextCell{&R::source}, 10};
constexpr StatementColumn irn{"IRN", TextCell{&R::irn}, 30};
constexpr StatementColumn irnDate{"IRN date", DateCell{&R::irnDate}, 12};
// Invoices, notes, ISD documents and bills of entry all keep their number, date and, where they
// have them, type and value in the same document members of the row. Only the headings differ by
// section, so the columns from here to the ISD ones are several names for one set of members.
constexpr StatementColumn invoiceNumber{"Invoice number", TextCell{&R::documentNumber}, 18};
constexpr StatementColumn invoiceType{"Invoice type", TextCell{&R::documentType}, 10};
constexpr StatementColumn invoiceDate{"Invoice date", DateCell{&R::documentDate}, 12};
constexpr StatementColumn invoiceValue{"Invoice value", AmountCell{&R::documentValue}, 15};
// Reads the same member as invoiceNumber. A sheet lists one or the other, or it would show the
// same value twice.
constexpr StatementColumn noteNumber{"Note number", TextCell{&R::documentNumber}, 18};
constexpr StatementColumn noteType{"Note type", TextCell{&R::documentType}, 8};
// Notes alone have this column; the invoice arrays leave supplyType out.
constexpr StatementColumn noteSupplyType{"Note supply type", TextCell{&R::supplyType}, 10};
constexpr StatementColumn noteDate{"Note date", DateCell{&R::documentDate}, 12};
constexpr StatementColumn noteValue{"Note value", AmountCell{&R::documentValue}, 15};
constexpr StatementColumn isdDocumentType{"ISD document type", TextCell{&R::documentType}, 10};
constexpr StatementColumn isdDocumentNumber{"ISD document number", TextCell{&R::documentNumber},
                                            18};
constexpr StatementColumn isdDocumentDate{"ISD document date", DateCell{&R::documentDate}, 12};
// The invoice an ISD document refers to, held in the linkedInvoice members. It is not the earlier
// version of an amended document, which sits in the original members and whose headings end in
// "(original)".
constexpr StatementColumn isdInvoiceNumber{"Original invoice number",
                                           TextCell{&R::linkedInvoiceNumber}, 18};
constexpr StatementColumn isdInvoiceDate{"Original invoice date", DateCell{&R::linkedInvoiceDate},
                                         12};

// The array's order is the order of the columns on the sheet. Its length is deduced from the list,
// so a column can be added or moved without touching a count.
constexpr std::array b2b{month,
                         supplierGstin,
                         supplierName,
                         invoiceNumber,
                         invoiceType,
                         invoiceDate,
                         invoiceValue,
                         placeOfSupply,
                         reverseCharge,
                         rate,
                         taxableValue,
                         integratedTax,
                         centralTax,
                         stateTax,
                         cess,
                         supplierPeriod,
                         supplierFilingDate,
                         itcAvailability,
                         reason,
                         applicablePercent,
                         source,
                         irn,
                         irnDate};

// The amended invoices: the number and date of the invoice being amended come right after the
// month, then the same columns as b2b up to the source. The two IRN columns of b2b are not on this
// sheet.
constexpr std::array b2ba{
    month,
    StatementColumn{"Invoice number (original)", TextCell{&R::originalNumber}, 18},
    StatementColumn{"Invoice date (original)", DateCell{&R::originalDate}, 12},
    supplierGstin,
    supplierName,
    invoiceNumber,
    invoiceType,
    invoiceDate,
    invoiceValue,
    placeOfSupply,
    reverseCharge,
    rate,
    taxableValue,
    integratedTax,
    centralTax,
    stateTax,
    cess,
    supplierPeriod,
    supplierFilingDate,
    itcAvailability,
    reason,
    applicablePercent,
    source};

// Follows b2b with the note columns in place of the invoice ones, plus the supply type, which
// makes it one column longer.
constexpr std::array cdnr{month,
                          supplierGstin,
                          supplierName,
                          noteNumber,
                          noteType,
                          noteSupplyType,
                          noteDate,
                          noteValue,
                          placeOfSupply,
                          reverseCharge,
                          rate,
                          taxableValue,
                          integratedTax,
                          centralTax,
                          stateTax,
                          cess,
                          supplierPeriod,
                          supplierFilingDate,
                          itcAvailability,
                          reason,
                          applicablePercent,
                          source,
                          irn,
                          irnDate};

// Three columns identify the note being amended, against two in b2ba, because a note's original
// type is shown as well. As in b2ba, the IRN columns are left out.
constexpr std::array cdnra{
    month,
    StatementColumn{"Note type (original)", TextCell{&R::originalType}, 8},
    StatementColumn{"Note number (original)", TextCell{&R::originalNumber}, 18},
    StatementColumn{"Note date (original)", DateCell{&R::originalDate}, 12},
    supplierGstin,
    supplierName,
    noteNumber,
    noteType,
    noteSupplyType,
    noteDate,
    noteValue,
    placeOfSupply,
    reverseCharge,
    rate,
    taxableValue,
    integratedTax,
    centralTax,
    stateTax,
    cess,
    supplierPeriod,
    supplierFilingDate,
    itcAvailability,
    reason,
    applicablePercent,
    source};

// The ISD sheets reuse the supplier members under their own headings: the distributor's GSTIN is
// in supplierGstin, its GSTR-6 period and filing date are in supplierPeriod and
// supplierFilingDate, and the eligibility is in itcAvailability. Code that fills an ISD row must
// put the values there for them to show.
constexpr StatementColumn isdEligibility{"Eligibility of ITC", TextCell{&R::itcAvailability}, 10};
constexpr StatementColumn isdGstin{"GSTIN of ISD", TextCell{&R::supplierGstin}, 17};
constexpr StatementColumn isdPeriod{"ISD GSTR-6 period", TextCell{&R::supplierPeriod}, 12};
constexpr StatementColumn isdFilingDate{"ISD GSTR-6 filing date", DateCell{&R::supplierFilingDate},
                                        12};

// Credit passed on by a distributor is listed by tax only: there is no rate, taxable value,
// document value or place of supply. The eligibility stands near the front here, not near the end
// as in b2b.
constexpr std::array isd{month,
                         isdEligibility,
                         isdGstin,
                         supplierName,
                         isdDocumentType,
                         isdDocumentNumber,
                         isdDocumentDate,
                         isdInvoiceNumber,
                         isdInvoiceDate,
                         integratedTax,
                         centralTax,
                         stateTax,
                         cess,
                         isdPeriod,
                         isdFilingDate};

// The isd columns in the same order, with the original document's type, number and date put in
// after the month.
constexpr std::array isda{
    month,
    StatementColumn{"ISD document type (original)", TextCell{&R::originalType}, 10},
    StatementColumn{"ISD document number (original)", TextCell{&R::originalNumber}, 18},
    StatementColumn{"ISD document date (original)", DateCell{&R::originalDate}, 12},
    isdEligibility,
    isdGstin,
    supplierName,
    isdDocumentType,
    isdDocumentNumber,
    isdDocumentDate,
    isdInvoiceNumber,
    isdInvoiceDate,
    integratedTax,
    centralTax,
    stateTax,
    cess,
    isdPeriod,
    isdFilingDate};

constexpr StatementColumn icegateDate{"ICEGATE reference date", DateCell{&R::referenceDate}, 12};
constexpr StatementColumn portCode{"Port code", TextCell{&R::portCode}, 10};
// A bill of entry is the row's document, so its number and date share members with those of
// invoices and notes.
constexpr StatementColumn billNumber{"Bill of entry number", TextCell{&R::documentNumber}, 14};
constexpr StatementColumn billDate{"Bill of entry date", DateCell{&R::documentDate}, 12};
constexpr StatementColumn receivedDate{"Received date", DateCell{&R::receivedDate}, 12};
constexpr StatementColumn amended{"Amended (Yes)", TextCell{&R::amended}, 10};

// Imports show integrated tax and cess but no central or state tax, and this sheet names no
// supplier.
constexpr std::array impg{month,        icegateDate,   portCode, billNumber,   billDate,
                          taxableValue, integratedTax, cess,     receivedDate, amended};

// The impg columns in the same order, with the supplier's GSTIN and name added after the month.
constexpr std::array impgsez{month,         supplierGstin, supplierName, icegateDate,
                             portCode,      billNumber,    billDate,     taxableValue,
                             integratedTax, cess,          receivedDate, amended};

// GSTR-2A shows whether the supplier filed instead of what 2B decides about
// the credit.
constexpr StatementColumn supplierFiled{"GSTR-1/IFF/GSTR-5 filing status",
                                        TextCell{&R::supplierFiled}, 10};

// The filing status comes before the period and filing date, whereas the availability and reason
// in b2b come after them. The applicable percentage, source and IRN columns are not part of the
// GSTR-2A sheets.
constexpr std::array gstr2aB2b{
    month,        supplierGstin, supplierName,  invoiceNumber, invoiceType,    invoiceDate,
    invoiceValue, placeOfSupply, reverseCharge, rate,          taxableValue,   integratedTax,
    centralTax,   stateTax,      cess,          supplierFiled, supplierPeriod, supplierFilingDate};

// The gstr2aB2b columns in the same order, with the original invoice's number and date after the
// month.
constexpr std::array gstr2aB2ba{
    month,
    StatementColumn{"Invoice number (original)", TextCell{&R::originalNumber}, 18},
    StatementColumn{"Invoice date (original)", DateCell{&R::originalDate}, 12},
    supplierGstin,
    supplierName,
    invoiceNumber,
    invoiceType,
    invoiceDate,
    invoiceValue,
    placeOfSupply,
    reverseCharge,
    rate,
    taxableValue,
    integratedTax,
    centralTax,
    stateTax,
    cess,
    supplierFiled,
    supplierPeriod,
    supplierFilingDate};

// Two columns here are headed like the b2b ones but read other members: "Invoice number" and
// "Invoice date" are the invoice the note refers to, from linkedInvoiceNumber and
// linkedInvoiceDate. The note's own number and date are in the document members, so using the
// shared invoiceNumber here would repeat the note's number.
constexpr std::array gstr2aCdnr{
    month,
    supplierGstin,
    supplierName,
    noteNumber,
    noteType,
    noteSupplyType,
    noteDate,
    noteValue,
    StatementColumn{"Invoice number", TextCell{&R::linkedInvoiceNumber}, 18},
    StatementColumn{"Invoice date", DateCell{&R::linkedInvoiceDate}, 12},
    placeOfSupply,
    reverseCharge,
    rate,
    taxableValue,
    integratedTax,
    centralTax,
    stateTax,
    cess,
    supplierFiled,
    supplierPeriod,
    supplierFilingDate};

} // namespace

// The span points into the constant arrays above, which last as long as the program, so a caller
// may keep it and has nothing to free.
std::span<const StatementColumn> sectionColumns(StatementKind kind, StatementSection section) {
    using S = StatementSection;
    // GSTR-2A is settled first and returns in every case, so the second switch sees only the other
    // kind.
    if (kind == StatementKind::Gstr2a) {
        switch (section) {
        case S::B2b:
            return gstr2aB2b;
        case S::B2ba:
            return gstr2aB2ba;
        default:
            // Any GSTR-2A section other than B2b and B2ba gets the note columns. A further GSTR-2A
            // layout needs its own case above this one.
            return gstr2aCdnr;
        }
    }
    // Without a default, a compiler that warns about unhandled enumerators can point here when a
    // section is added.
    switch (section) {
    case S::B2b:
        return b2b;
    case S::B2ba:
        return b2ba;
    case S::Cdnr:
        return cdnr;
    case S::Cdnra:
        return cdnra;
    case S::Isd:
        return isd;
    case S::Isda:
        return isda;
    case S::Impg:
        return impg;
    case S::Impgsez:
        return impgsez;
    }
    // Reached only by a value that has no case above; it then gets the B2B columns.
    return b2b;
}

// Depends on the section alone, so a GSTR-2A sheet and a GSTR-2B sheet of the same section bear
// the same name. The text is a literal and is never null.
const char* sectionSheetName(StatementSection section) {
    switch (section) {
    case StatementSection::B2b:
        return "B2B";
    case StatementSection::B2ba:
        return "B2BA";
    case StatementSection::Cdnr:
        return "B2B-CDNR";
    case StatementSection::Cdnra:
        return "B2B-CDNRA";
    case StatementSection::Isd:
        return "ISD";
    case StatementSection::Isda:
        return "ISDA";
    case StatementSection::Impg:
        return "IMPG";
    case StatementSection::Impgsez:
        return "IMPGSEZ";
    }
    return "";
}

} // namespace corvath::jobs
