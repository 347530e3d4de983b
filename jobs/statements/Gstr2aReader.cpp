/*
 * Turns the separate replies that make up one month into flat statement rows. readGstr2aMonth
 * finds the list in each reply with sectionOf and hands it, with a base row that carries the
 * section and the month, to readInvoices or readNotes. Those add the supplier's fields to the
 * base, copy it for each document, and give the copy to addRateLines, which appends the finished
 * rows to the month. What is set at one level thus reaches the rows built below it.
 */
#include "jobs/statements/Gstr2aReader.h"

#include "jobs/statements/StatementFields.h"
#include "jobs/statements/StatementReply.h"

#include <utility>

namespace corvath::jobs {

namespace {

// The result refers into `reply` or to the static empty list, so it must not outlive the reply.
// The static is needed because an absent section is returned by reference too.
const nlohmann::json& sectionOf(const nlohmann::json& reply, const char* key) {
    static const nlohmann::json noSection = nlohmann::json::array();
    if (reply.is_null())
        return noSection;
    if (reply.is_array())
        return reply;
    if (reply.is_object() && memberOf(reply, "data").is_array())
        return memberOf(reply, "data");
    const nlohmann::json& section = memberOf(statementOf(reply), key);
    // A missing section counts as empty, but one of another type throws below, so a reply of
    // unexpected shape is not mistaken for a month without documents.
    if (section.is_null())
        return noSection;
    if (!section.is_array())
        throw NotAStatement(std::string("The GSTR-2A reply's \"") + key + "\" is not a list.");
    return section;
}

void readSupplier(const nlohmann::json& supplier, StatementRow& row) {
    row.supplierGstin = textOf(supplier, "ctin");
    row.supplierName = textOf(supplier, "trdnm");
    row.supplierFiled = textOf(supplier, "cfs");
    row.supplierPeriod = textOf(supplier, "flprdr1");
    row.supplierFilingDate = textOf(supplier, "fldtr1");
}

void readDocumentTerms(const nlohmann::json& document, StatementRow& row) {
    row.documentValue = amountOf(document, "val");
    row.placeOfSupply = textOf(document, "pos");
    row.reverseCharge = textOf(document, "rchrg");
    row.irn = textOf(document, "irn");
    row.irnDate = textOf(document, "irngendate");
}

// Each entry of `itms` becomes a copy of documentRow with its own rate and taxes. A document
// without lines still gives one row, so its number and value are not lost from the month.
void addRateLines(const nlohmann::json& document, const StatementRow& documentRow,
                  std::vector<StatementRow>& rows) {
    const nlohmann::json& items = listOf(document, "itms");
    if (items.empty()) {
        rows.push_back(documentRow);
        return;
    }
    for (const auto& item : items) {
        const nlohmann::json& details = memberOf(item, "itm_det");
        // The figures may stand in a nested `itm_det` object or directly in the entry; both shapes
        // are read by the same code below.
        const nlohmann::json& line = details.is_object() ? details : item;
        StatementRow row = documentRow;
        readingDocument(row, [&] {
            row.rate = numberOf(line, "rt");
            row.taxableValue = amountOf(line, "txval");
            row.integratedTax = amountOf(line, "iamt");
            row.centralTax = amountOf(line, "camt");
            row.stateTax = amountOf(line, "samt");
            row.cess = amountOf(line, "csamt");
        });
        rows.push_back(std::move(row));
    }
}

// `base` is this function's own copy, reused from one supplier to the next. That works because
// readSupplier assigns its fields unconditionally; one set only under a condition would keep the
// previous supplier's value.
void readInvoices(const nlohmann::json& suppliers, StatementRow base,
                  std::vector<StatementRow>& rows) {
    for (const auto& supplier : suppliers) {
        readSupplier(supplier, base);
        for (const auto& invoice : listOf(supplier, "inv")) {
            StatementRow row = base;
            row.documentNumber = textOf(invoice, "inum");
            row.documentType = textOf(invoice, "inv_typ");
            row.documentDate = textOf(invoice, "idt");
            row.originalNumber = textOf(invoice, "oinum");
            row.originalDate = textOf(invoice, "oidt");
            readingDocument(row, [&] { readDocumentTerms(invoice, row); });
            addRateLines(invoice, row, rows);
        }
    }
}

void readNotes(const nlohmann::json& suppliers, StatementRow base,
               std::vector<StatementRow>& rows) {
    for (const auto& supplier : suppliers) {
        readSupplier(supplier, base);
        for (const auto& note : listOf(supplier, "nt")) {
            StatementRow row = base;
            row.documentNumber = textOf(note, "nt_num");
            row.documentType = textOf(note, "ntty");
            row.supplyType = textOf(note, "inv_typ");
            row.documentDate = textOf(note, "nt_dt");
            // In a note, `inum` and `idt` name the invoice it refers to, while the note's own
            // number and date come from `nt_num` and `nt_dt`.
            row.linkedInvoiceNumber = textOf(note, "inum");
            row.linkedInvoiceDate = textOf(note, "idt");
            readingDocument(row, [&] { readDocumentTerms(note, row); });
            addRateLines(note, row, rows);
        }
    }
}

} // namespace

StatementMonth readGstr2aMonth(const std::string& gstin, const std::string& period,
                               const Gstr2aReplies& replies) {
    StatementMonth month;
    month.gstin = gstin;
    month.period = period;
    const auto base = [&](StatementSection section) {
        StatementRow row;
        row.section = section;
        row.month = period;
        return row;
    };
    readInvoices(sectionOf(replies.b2b, "b2b"), base(StatementSection::B2b), month.rows);
    readInvoices(sectionOf(replies.b2ba, "b2ba"), base(StatementSection::B2ba), month.rows);
    readNotes(sectionOf(replies.cdn, "cdn"), base(StatementSection::Cdnr), month.rows);
    return month;
}

} // namespace corvath::jobs
