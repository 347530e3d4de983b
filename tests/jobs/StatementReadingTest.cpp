/*
 * Runs the two statement readers over sample JSON and compares the rows and errors that come out.
 * Replies come from StatementSamples.h or are written inline; text bodies pass through
 * parseStatementReply first, then readGstr2bMonth or readGstr2aMonth turns the JSON into a
 * StatementMonth. The described helpers flatten its rows to text, so a whole month compares with
 * one list such as aprilRows, and checks of further fields index the rows in that same order.
 * Refusals are told apart by exception type, which refusalOf maps to an enum value.
 */
#include "jobs/statements/Gstr2aReader.h"
#include "jobs/statements/Gstr2bReader.h"
#include "jobs/statements/StatementReply.h"
#include "tests/jobs/StatementSamples.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace corvath::jobs {
namespace {

// A row's main fields on one line, "|" between them.
std::string described(const StatementRow& row) {
    // Amounts print through text() with two decimals, so "47.60" stays 47.60 and an absent amount
    // shows as 0.00. The rate is streamed as a plain number, so 18 stays 18.
    std::ostringstream line;
    line << sectionKey(row.section) << '|' << row.month << '|' << row.supplierGstin << '|'
         << row.documentNumber << '|' << row.documentType << '|' << row.documentDate << '|'
         << row.documentValue.text() << '|';
    // A row without a rate prints "-", which keeps it apart from a rate of 0. ISD and import rows
    // take this branch, and so does a document without rate lines.
    if (row.rate)
        line << *row.rate;
    else
        line << '-';
    line << '|' << row.taxableValue.text() << '|' << row.integratedTax.text() << '|'
         << row.centralTax.text() << '|' << row.stateTax.text() << '|' << row.cess.text() << '|'
         << row.itcAvailability;
    return line.str();
}

// Keeps the order of month.rows, so a comparison with a list checks the reader's ordering as well
// as the contents.
std::vector<std::string> described(const StatementMonth& month) {
    std::vector<std::string> rows;
    for (const StatementRow& row : month.rows)
        rows.push_back(described(row));
    return rows;
}

// One entry per rate line: invoice A-1 has rates 18 and 5, so it takes two entries that repeat its
// number, date and value 11850.48. Credit notes keep positive amounts, as CN-1 with 90.00; only
// reducesCredit() tells that they count the other way. The next test reads rows by their position
// in this list, so an entry added in the middle shifts its indexes.
const std::vector<std::string> aprilRows = {
    "b2b|042023|27AAACA1111A1Z1|A-1|R|03-04-2023|11850.48|18|10000.00|0.00|900.00|900.00|0.00|Y",
    "b2b|042023|27AAACA1111A1Z1|A-1|R|03-04-2023|11850.48|5|47.60|0.00|1.19|1.19|0.00|Y",
    "b2b|042023|29AAACC2222C1Z3|G/77|R|28-04-2023|5900.00|18|5000.00|900.00|0.00|0.00|0.00|N",
    "b2ba|042023|27AAACA1111A1Z1|A-0R|R|30-03-2023|118.00|18|100.00|0.00|9.00|9.00|0.00|Y",
    "cdnr|042023|27AAACA1111A1Z1|CN-1|C|20-04-2023|1180.00|18|1000.00|0.00|90.00|90.00|0.00|Y",
    "cdnr|042023|27AAACA1111A1Z1|DN-1|D|21-04-2023|236.00|18|200.00|0.00|18.00|18.00|0.00|Y",
    "cdnra|042023|29AAACC2222C1Z3|GC-1A|C|15-03-2023|590.00|18|500.00|90.00|0.00|0.00|0.00|Y",
    "isd|042023|27AAACD3333D1Z9|ISD-1|I|30-04-2023|0.00|-|0.00|500.00|0.00|0.00|0.00|Y",
    "isd|042023|27AAACD3333D1Z9|ISD-C1|C|30-04-2023|0.00|-|0.00|100.00|0.00|0.00|0.00|Y",
    "isda|042023|27AAACD3333D1Z9|ISD-9A|I|28-02-2023|0.00|-|0.00|50.00|0.00|0.00|0.00|Y",
    "impg|042023||1234567||04-04-2023|0.00|-|200000.00|36000.00|0.00|0.00|0.00|",
    "impgsez|042023|27AAACE4444E1Z7|7654321||11-04-2023|0.00|-|1000.00|180.00|0.00|0.00|0.00|",
};

TEST(Gstr2bReader, ReadsEveryRateLineOfEverySectionFromTheEnvelopeOrTheBareStatement) {
    const nlohmann::json envelope = testing::gstr2bApril();
    // A copy, so that adding the success status leaves the plain envelope without one and both
    // forms are tried.
    nlohmann::json succeeded = envelope;
    succeeded["status_cd"] = "1";
    // The bare form is what stands under "data". The text form starts with a space and a line
    // break and is indented, so parseStatementReply has to accept white space before the first
    // brace.
    const std::vector<std::pair<std::string, nlohmann::json>> forms = {
        {"envelope", envelope},
        {"bare statement", envelope["data"]},
        {"envelope with status 1", succeeded},
        {"envelope as text", parseStatementReply(" \r\n" + envelope.dump(2))},
    };
    for (const auto& [form, reply] : forms) {
        const StatementMonth month = readGstr2bMonth(reply);
        EXPECT_EQ(month.gstin, testing::sampleGstin) << form;
        EXPECT_EQ(month.period, "042023") << form;
        EXPECT_EQ(month.generated, "14-05-2023") << form;
        EXPECT_EQ(described(month), aprilRows) << form;
    }
}

TEST(Gstr2bReader, KeepsWhatEachSectionSaysBesideTheAmounts) {
    const StatementMonth month = readGstr2bMonth(testing::gstr2bApril());
    // ASSERT ends the test when the count differs, because the fixed indexes below would read past
    // the end of a shorter vector.
    ASSERT_EQ(month.rows.size(), aprilRows.size());
    const StatementRow& invoice = month.rows[0];
    EXPECT_EQ(invoice.supplierName, "Alpha Traders");
    EXPECT_EQ(invoice.supplierPeriod, "042023");
    EXPECT_EQ(invoice.supplierFilingDate, "11-05-2023");
    EXPECT_EQ(invoice.placeOfSupply, "27");
    EXPECT_EQ(invoice.reverseCharge, "N");
    EXPECT_EQ(invoice.applicablePercent, 1.0);
    EXPECT_EQ(invoice.source, "e-Invoice");
    EXPECT_EQ(invoice.irn, "f00d");
    EXPECT_EQ(invoice.irnDate, "03-04-2023");
    // Row 2 is G/77, the sample's one document marked N; its reason has to survive beside the
    // mark.
    EXPECT_EQ(month.rows[2].reason, "P");
    EXPECT_FALSE(month.rows[2].creditAvailable());

    const StatementRow& amendedInvoice = month.rows[3];
    EXPECT_EQ(amendedInvoice.originalNumber + " " + amendedInvoice.originalDate, "A-0 30-03-2023");
    EXPECT_EQ(month.rows[4].supplyType, "R");
    // CN-1 has type C and DN-1 type D. Both stand in the cdnr section, so the type and not the
    // section decides whether a row lowers the credit.
    EXPECT_TRUE(month.rows[4].reducesCredit());
    EXPECT_FALSE(month.rows[5].reducesCredit());
    const StatementRow& amendedNote = month.rows[6];
    EXPECT_EQ(amendedNote.originalType + " " + amendedNote.originalNumber + " " +
                  amendedNote.originalDate,
              "C GC-1 15-03-2023");

    const StatementRow& isdCredit = month.rows[8];
    EXPECT_EQ(isdCredit.supplierName, "Delta Head Office");
    EXPECT_EQ(isdCredit.linkedInvoiceNumber + " " + isdCredit.linkedInvoiceDate,
              "ISD-0 31-03-2023");
    // The ISD section uses the same letter C for its credit notes, and the same rule has to hold
    // there.
    EXPECT_TRUE(isdCredit.reducesCredit());
    const StatementRow& amendedIsd = month.rows[9];
    EXPECT_EQ(amendedIsd.originalType + " " + amendedIsd.originalNumber + " " +
                  amendedIsd.originalDate,
              "I ISD-9 28-02-2023");

    const StatementRow& bill = month.rows[10];
    EXPECT_EQ(bill.referenceDate + " " + bill.receivedDate + " " + bill.portCode + " " +
                  bill.amended,
              "05-04-2023 06-04-2023 INNSA1 N");
    // Import rows carry no availability mark, as the empty last field in aprilRows shows. An empty
    // mark counts as available; were it taken for N, the tax on imports would drop out of the
    // available credit.
    EXPECT_TRUE(bill.creditAvailable());
    EXPECT_EQ(month.rows[11].supplierName, "Epsilon SEZ Unit");
    EXPECT_EQ(month.rows[11].portCode, "INBOM4");
}

TEST(Gstr2bReader, AbsentSectionsAndFieldsAreEmpty) {
    // Three suppliers, of which only the first has a document. A-9 has no items, yet it still
    // gives one row, with zero amounts and no rate, so that the document isn't lost. An empty
    // "inv" and a missing one both give no row.
    const nlohmann::json onlyB2b = nlohmann::json::parse(R"({"data": {"rtnprd": "052023",
        "docdata": {"b2b": [
          {"ctin": "27AAACA1111A1Z1", "inv": [{"inum": "A-9"}]},
          {"ctin": "27AAACA1111A1Z1", "inv": []},
          {"ctin": "29AAACC2222C1Z3"}
        ]}}})");
    EXPECT_EQ(described(readGstr2bMonth(onlyB2b)),
              std::vector<std::string>{
                  "b2b|052023|27AAACA1111A1Z1|A-9|||0.00|-|0.00|0.00|0.00|0.00|0.00|"});
    // An empty docdata is a month without documents and is accepted, while a missing docdata is
    // refused in the test further down. The period must come through even without rows, since it
    // is all that places such a month in a year.
    const StatementMonth empty =
        readGstr2bMonth(nlohmann::json::parse(R"({"data": {"rtnprd": "052023", "docdata": {}}})"));
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.period, "052023");
}

// The outcome of reading one body: None when a month was returned, otherwise one value for each
// exception type that refusalOf catches.
enum class Refusal { None, NotAStatement, PortalError, NotGenerated, NotANumber };

// One body and the outcome it must have; the name only labels the case when an expectation fails.
struct RefusalCase {
    std::string name;
    std::string body;
    Refusal expected;
};

// Which of the typed errors reading the body as a month throws; its message
// goes to `message`.
Refusal refusalOf(const std::string& body, std::string& message) {
    // StatementNotGenerated is caught ahead of PortalError, so it is reported as NotGenerated even
    // where it is itself a kind of PortalError. An exception of some other type isn't caught here
    // and fails the test that called.
    try {
        // The month is dropped, as only the throw matters. `message` is then left as the caller
        // passed it, which is empty.
        readGstr2bMonth(parseStatementReply(body));
        return Refusal::None;
    } catch (const StatementNotGenerated& error) {
        message = error.what();
        return Refusal::NotGenerated;
    } catch (const PortalError& error) {
        message = error.what();
        return Refusal::PortalError;
    } catch (const NotAStatement& error) {
        message = error.what();
        return Refusal::NotAStatement;
    } catch (const NotANumber& error) {
        message = error.what();
        return Refusal::NotANumber;
    }
}

TEST(Gstr2bReader, RefusesWhatIsNoStatementWithTheRightError) {
    // Half of this text is JSON that stops midway, and the whole of it is the control case that
    // must be accepted.
    const std::string whole = testing::gstr2bApril().dump();
    // A failure is recognised by status 0 as text or as a number, or by an error object without a
    // status. "Yet To Be Generated" comes without an error code, so its wording alone, capitals
    // included, must lead to NotGenerated. A JSON list or number parses well but is still no
    // statement.
    const std::vector<RefusalCase> cases = {
        {"web page", "<!DOCTYPE html><html><body>Your session has expired</body></html>",
         Refusal::NotAStatement},
        {"web page after blank lines", "\r\n\r\n<html><head></head></html>",
         Refusal::NotAStatement},
        {"empty body", "", Refusal::NotAStatement},
        {"body cut short", whole.substr(0, whole.size() / 2), Refusal::NotAStatement},
        {"a list", "[]", Refusal::NotAStatement},
        {"a number", "42", Refusal::NotAStatement},
        {"no docdata", R"({"data": {"gstin": "27AAACB1234C1Z5", "rtnprd": "042023"}})",
         Refusal::NotAStatement},
        {"only a count of parts", R"({"data": {"fc": 3}})", Refusal::NotAStatement},
        {"data still encrypted", R"({"status_cd": "1", "data": "eyJhbGciOiJIUzI1NiJ9"})",
         Refusal::NotAStatement},
        {"error envelope", R"({"status_cd": "0", "error": {"message": "Invalid Session",
          "error_cd": "AUTH4033"}})",
         Refusal::PortalError},
        {"failure status alone", R"({"status_cd": 0, "message": "Access denied"})",
         Refusal::PortalError},
        {"not generated", R"({"status_cd": "0", "error": {"message":
          "GSTR-2B is not generated for the selected return period", "error_cd": "RET2B1016"}})",
         Refusal::NotGenerated},
        {"yet to be generated",
         R"({"error": {"message": "GSTR-2B for the period is Yet To Be Generated."}})",
         Refusal::NotGenerated},
        {"amount in words", R"({"data": {"docdata": {"b2b": [{"ctin": "27AAACA1111A1Z1",
          "inv": [{"inum": "Z-9", "items": [{"rt": 18, "txval": "ten"}]}]}]}}})",
         Refusal::NotANumber},
        {"whole statement", whole, Refusal::None},
    };
    for (const RefusalCase& refusal : cases) {
        std::string message;
        EXPECT_EQ(refusalOf(refusal.body, message), refusal.expected) << refusal.name;
        // A message has to stay on one line even when the body it describes has line breaks, as
        // the second web page does.
        EXPECT_EQ(message.find('\n'), std::string::npos) << refusal.name << ": " << message;
    }
}

TEST(Gstr2bReader, ARefusalSaysWhatThePortalOrTheFileSaid) {
    // FAIL() returns from the test at once, so reaching it means that nothing was thrown. The same
    // pattern serves the two blocks below.
    try {
        readGstr2bMonth(nlohmann::json::parse(
            R"({"status_cd": "0", "error": {"message": "GSTR-2B is not generated yet",
                "error_cd": "RET2B1016"}})"));
        FAIL() << "accepted";
    } catch (const StatementNotGenerated& error) {
        EXPECT_EQ(error.code(), "RET2B1016");
        EXPECT_EQ(error.portalMessage(), "GSTR-2B is not generated yet");
    }
    try {
        readGstr2bMonth(nlohmann::json::parse(R"({"data": {"docdata": {"cdnr": [
            {"ctin": "27AAACA1111A1Z1", "nt": [{"ntnum": "CN-7", "val": "1,180.00"}]}]}}})"));
        FAIL() << "accepted";
    } catch (const NotANumber& error) {
        // The field names the section, document, supplier and JSON key, enough to find the value
        // in a large statement. "1,180.00" is refused because of its comma, not read as 1 or 1180,
        // and is handed back unchanged.
        EXPECT_EQ(error.field(), "cdnr document CN-7 of 27AAACA1111A1Z1, val");
        EXPECT_EQ(error.value(), "1,180.00");
    }
    try {
        parseStatementReply("<html><body>Under maintenance</body></html>");
        FAIL() << "accepted";
    } catch (const NotAStatement& error) {
        // The error quotes text from the page, so the reader of the message learns why the portal
        // sent HTML.
        EXPECT_NE(std::string(error.what()).find("Under maintenance"), std::string::npos);
    }
}

// Tenths have no exact binary form, so a running sum of doubles can drift over this many lines.
// Paise has to bring each amount to a whole number of hundredths before adding.
TEST(Gstr2bReader, SumsFiftyThousandLinesOfTenthsExactly) {
    const StatementMonth month = readGstr2bMonth(testing::gstr2bOfSmallLines("012024", 50000));
    ASSERT_EQ(month.rows.size(), 50000u);
    Paise central;
    Paise taxable;
    for (const StatementRow& row : month.rows) {
        central += row.centralTax;
        taxable += row.taxableValue;
    }
    // 25,000 lines of 0.10 and 25,000 of 0.20 make 2500 + 5000 = 7500. Taxable values are ten
    // times the tax, hence 75000.
    EXPECT_EQ(central.text(), "7500.00");
    EXPECT_EQ(taxable.text(), "75000.00");
}

TEST(Gstr2aReader, ReadsTheThreeSectionsIntoTheSameRows) {
    // GSTIN and period are passed in, as the sample replies don't hold them at the top as a
    // GSTR-2B does.
    const StatementMonth month =
        readGstr2aMonth(testing::sampleGstin, "042023", testing::gstr2aApril());
    EXPECT_EQ(month.period, "042023");
    // The rows match their GSTR-2B form except for the empty last field, as these replies give no
    // credit availability. The 5% line of A-1 has no "iamt" and still shows 0.00.
    EXPECT_EQ(
        described(month),
        (std::vector<std::string>{
            "b2b|042023|27AAACA1111A1Z1|A-1|R|03-04-2023|11850.48|18|10000.00|0.00|900.00|900.00|"
            "0.00|",
            "b2b|042023|27AAACA1111A1Z1|A-1|R|03-04-2023|11850.48|5|47.60|0.00|1.19|1.19|0.00|",
            "b2ba|042023|27AAACA1111A1Z1|A-0R|R|30-03-2023|118.00|18|100.00|0.00|9.00|9.00|0.00|",
            "cdnr|042023|29AAACC2222C1Z3|GC-2|C|25-04-2023|590.00|18|500.00|90.00|0.00|0.00|0."
            "00|"}));
    EXPECT_EQ(month.rows[0].supplierFiled, "Y");
    EXPECT_EQ(month.rows[0].supplierFilingDate, "11-05-2023");
    EXPECT_EQ(month.rows[0].reverseCharge, "N");
    EXPECT_EQ(month.rows[2].originalNumber + " " + month.rows[2].originalDate, "A-0 30-03-2023");
    EXPECT_EQ(month.rows[3].supplierFiled, "N");
    // A note's own "inum" is the invoice it refers to, so it must land here and not in
    // documentNumber, which is GC-2.
    EXPECT_EQ(month.rows[3].linkedInvoiceNumber, "G/70");
    EXPECT_TRUE(month.rows[3].reducesCredit());
}

TEST(Gstr2aReader, ASectionNotAskedIsEmptyAndAnErrorReplyIsRefused) {
    Gstr2aReplies onlyNotes = testing::gstr2aApril();
    // A null reply stands for a section that wasn't asked for and gives no rows. Only the notes
    // remain, with one note of one rate line.
    onlyNotes.b2b = nullptr;
    onlyNotes.b2ba = nullptr;
    EXPECT_EQ(readGstr2aMonth(testing::sampleGstin, "042023", onlyNotes).rows.size(), 1u);

    Gstr2aReplies refused = testing::gstr2aApril();
    // One failed reply refuses the month although the other two are good; otherwise a month
    // lacking its notes would pass as complete.
    refused.cdn = nlohmann::json::parse(
        R"({"status_cd": "0", "error": {"message": "Invalid Session", "error_cd": "AUTH4033"}})");
    EXPECT_THROW(readGstr2aMonth(testing::sampleGstin, "042023", refused), PortalError);

    Gstr2aReplies notAList = testing::gstr2aApril();
    // Valid JSON with text where the list of suppliers belongs is refused, not read as an empty
    // section.
    notAList.b2b = nlohmann::json::parse(R"({"data": {"b2b": "none"}})");
    EXPECT_THROW(readGstr2aMonth(testing::sampleGstin, "042023", notAList), NotAStatement);
}

} // namespace
} // namespace corvath::jobs
