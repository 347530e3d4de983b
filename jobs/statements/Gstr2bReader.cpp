/*
 * Flattens one GSTR-2B statement into rows, section by section. readGstr2bMonth unwraps the reply,
 * takes its `docdata`, and passes each section's list with a base row to the reader that fits its
 * shape: invoices, notes, ISD documents, or bills of entry with or without a supplier level. The
 * readers copy the row on the way down, from supplier to document to rate line where those levels
 * exist, and append to the same vector, so the order of the calls is the order of the rows.
 */
#include "jobs/statements/Gstr2bReader.h"

#include "jobs/statements/StatementFields.h"
#include "jobs/statements/StatementReply.h"

#include <utility>

namespace corvath::jobs {

namespace {

// A supplier's documents: under the section's own member, or, should the
// portal have renamed it, under the first list of objects the supplier holds.
const nlohmann::json& documentsOf(const nlohmann::json& supplier, const char* key) {
    const nlohmann::json& named = listOf(supplier, key);
    // The fallback applies only when the member is absent; one that is present but empty means no
    // documents.
    if (!supplier.is_object() || supplier.contains(key))
        return named;
    // Members come in name order, not in the reply's order: with lists of objects under both "zz"
    // and "docs", "docs" is taken. Empty lists and lists of plain values are passed over.
    for (const auto& member : supplier.items())
        if (member.value().is_array() && !member.value().empty() &&
            member.value().front().is_object())
            return member.value();
    return named;
}

// Assigns its fields unconditionally, so a base row reused for the next supplier keeps nothing of
// the last one.
void readSupplier(const nlohmann::json& supplier, StatementRow& row) {
    row.supplierGstin = textOf(supplier, "ctin");
    row.supplierName = textOf(supplier, "trdnm");
    row.supplierPeriod = textOf(supplier, "supprd");
    row.supplierFilingDate = textOf(supplier, "supfildt");
}

// What invoices and notes share beyond their number, type and date.
void readDocumentTerms(const nlohmann::json& document, StatementRow& row) {
    row.documentValue = amountOf(document, "val");
    row.placeOfSupply = textOf(document, "pos");
    row.reverseCharge = textOf(document, "rev");
    row.itcAvailability = textOf(document, "itcavl");
    row.reason = textOf(document, "rsn");
    // A percentage, so it is read with numberOf like the rate, not with amountOf like the money
    // fields.
    row.applicablePercent = numberOf(document, "diffprcnt");
    row.source = textOf(document, "srctyp");
    row.irn = textOf(document, "irn");
    row.irnDate = textOf(document, "irngendate");
}

// Shared by rate lines and ISD documents, which carry their taxes under the same names.
void readTaxes(const nlohmann::json& from, StatementRow& row) {
    row.integratedTax = amountOf(from, "igst");
    row.centralTax = amountOf(from, "cgst");
    row.stateTax = amountOf(from, "sgst");
    row.cess = amountOf(from, "cess");
}

// A row per rate line; a document without lines still shows as one row.
void addRateLines(const nlohmann::json& document, const StatementRow& documentRow,
                  std::vector<StatementRow>& rows) {
    const nlohmann::json& items = listOf(document, "items");
    if (items.empty()) {
        rows.push_back(documentRow);
        return;
    }
    for (const auto& item : items) {
        // Each line starts from the document's row, so the document's fields repeat. An invoice of
        // 1180 with two lines gives two rows that both say documentValue 1180; a total over rows
        // has to use the line's own figures, or count each document once.
        StatementRow row = documentRow;
        readingDocument(row, [&] {
            row.rate = numberOf(item, "rt");
            row.taxableValue = amountOf(item, "txval");
            readTaxes(item, row);
        });
        rows.push_back(std::move(row));
    }
}

// Serves both B2b and B2ba, so the original invoice's number and date are looked up for plain and
// amended invoices alike.
void readInvoices(const nlohmann::json& suppliers, StatementRow base,
                  std::vector<StatementRow>& rows) {
    for (const auto& supplier : suppliers) {
        readSupplier(supplier, base);
        for (const auto& invoice : documentsOf(supplier, "inv")) {
            StatementRow row = base;
            row.documentNumber = textOf(invoice, "inum");
            row.documentType = textOf(invoice, "typ");
            row.documentDate = textOf(invoice, "dt");
            row.originalNumber = textOf(invoice, "oinum");
            row.originalDate = textOf(invoice, "oidt");
            readingDocument(row, [&] { readDocumentTerms(invoice, row); });
            addRateLines(invoice, row, rows);
        }
    }
}

// Serves both Cdnr and Cdnra. Unlike an invoice, a note also has a supply type, and its original
// is described by a type as well as a number and date.
void readNotes(const nlohmann::json& suppliers, StatementRow base,
               std::vector<StatementRow>& rows) {
    for (const auto& supplier : suppliers) {
        readSupplier(supplier, base);
        for (const auto& note : documentsOf(supplier, "nt")) {
            StatementRow row = base;
            row.documentNumber = textOf(note, "ntnum");
            row.documentType = textOf(note, "typ");
            row.supplyType = textOf(note, "suptyp");
            row.documentDate = textOf(note, "dt");
            row.originalNumber = textOf(note, "ontnum");
            row.originalDate = textOf(note, "ontdt");
            row.originalType = textOf(note, "onttyp");
            readingDocument(row, [&] { readDocumentTerms(note, row); });
            addRateLines(note, row, rows);
        }
    }
}

// An ISD document has no rate lines here: it becomes exactly one row, with the taxes read from the
// document itself. The rate, taxable value and document value are left as the base row has them.
void readIsdDocuments(const nlohmann::json& distributors, StatementRow base,
                      std::vector<StatementRow>& rows) {
    for (const auto& distributor : distributors) {
        readSupplier(distributor, base);
        for (const auto& document : documentsOf(distributor, "doclist")) {
            StatementRow row = base;
            row.documentType = textOf(document, "doctyp");
            row.documentNumber = textOf(document, "docnum");
            row.documentDate = textOf(document, "docdt");
            // Two different references: `oinvnum` is the invoice the document is linked to,
            // `odocnum` the original of the document itself.
            row.linkedInvoiceNumber = textOf(document, "oinvnum");
            row.linkedInvoiceDate = textOf(document, "oinvdt");
            row.originalType = textOf(document, "odoctyp");
            row.originalNumber = textOf(document, "odocnum");
            row.originalDate = textOf(document, "odocdt");
            // Eligibility shares the row field that invoices and notes fill from `itcavl`.
            row.itcAvailability = textOf(document, "itcelg");
            readingDocument(row, [&] { readTaxes(document, row); });
            rows.push_back(std::move(row));
        }
    }
}

// `row` is taken by value, so each bill fills its own copy and the caller's base stays as it was
// for the next bill. Only integrated tax and cess are read; the central and state tax keep the
// base row's values.
void readBillOfEntry(const nlohmann::json& bill, StatementRow row,
                     std::vector<StatementRow>& rows) {
    row.referenceDate = textOf(bill, "refdt");
    row.receivedDate = textOf(bill, "recdt");
    row.portCode = textOf(bill, "portcode");
    row.documentNumber = textOf(bill, "boenum");
    row.documentDate = textOf(bill, "boedt");
    row.amended = textOf(bill, "isamd");
    readingDocument(row, [&] {
        row.taxableValue = amountOf(bill, "txval");
        row.integratedTax = amountOf(bill, "igst");
        row.cess = amountOf(bill, "cess");
    });
    rows.push_back(std::move(row));
}

// These bills stand directly in the section with no supplier above them, so the supplier fields
// stay as the base row has them.
void readImports(const nlohmann::json& bills, const StatementRow& base,
                 std::vector<StatementRow>& rows) {
    for (const auto& bill : bills)
        readBillOfEntry(bill, base, rows);
}

void readSezImports(const nlohmann::json& suppliers, StatementRow base,
                    std::vector<StatementRow>& rows) {
    for (const auto& supplier : suppliers) {
        // Only the GSTIN and name are read at this level, not the period and filing date that
        // readSupplier would also set.
        base.supplierGstin = textOf(supplier, "ctin");
        base.supplierName = textOf(supplier, "trdnm");
        for (const auto& bill : documentsOf(supplier, "boe"))
            readBillOfEntry(bill, base, rows);
    }
}

const nlohmann::json& docdataOf(const nlohmann::json& statement) {
    const nlohmann::json& docdata = memberOf(statement, "docdata");
    // Documents are looked for before the count of parts, so a single part that holds `docdata` is
    // accepted and gives only its own rows. Parts must therefore be merged before they come here.
    // The count only decides which message a reply without documents gets.
    if (docdata.is_object())
        return docdata;
    const nlohmann::json& parts = memberOf(statement, "fc");
    if (!parts.is_null())
        throw NotAStatement("The GSTR-2B reply only announces a statement in " +
                            textOf(statement, "fc") +
                            " parts; each part must be asked for (file_num) and the parts "
                            "merged.");
    throw NotAStatement("The portal's reply holds no GSTR-2B documents (no \"docdata\").");
}

} // namespace

StatementMonth readGstr2bMonth(const nlohmann::json& reply) {
    const nlohmann::json& statement = statementOf(reply);
    const nlohmann::json& docdata = docdataOf(statement);
    StatementMonth month;
    month.gstin = textOf(statement, "gstin");
    month.period = textOf(statement, "rtnprd");
    month.generated = textOf(statement, "gendt");

    // Reads month.period when called, so the period must be filled in before the first base row is
    // made.
    const auto base = [&](StatementSection section) {
        StatementRow row;
        row.section = section;
        row.month = month.period;
        return row;
    };
    // The return type is spelled out because a lambda would otherwise return the list by value and
    // copy the whole section.
    const auto section = [&](StatementSection which) -> const nlohmann::json& {
        return listOf(docdata, sectionKey(which));
    };
    using S = StatementSection;
    readInvoices(section(S::B2b), base(S::B2b), month.rows);
    readInvoices(section(S::B2ba), base(S::B2ba), month.rows);
    readNotes(section(S::Cdnr), base(S::Cdnr), month.rows);
    readNotes(section(S::Cdnra), base(S::Cdnra), month.rows);
    readIsdDocuments(section(S::Isd), base(S::Isd), month.rows);
    readIsdDocuments(section(S::Isda), base(S::Isda), month.rows);
    readImports(section(S::Impg), base(S::Impg), month.rows);
    readSezImports(section(S::Impgsez), base(S::Impgsez), month.rows);
    return month;
}

} // namespace corvath::jobs
