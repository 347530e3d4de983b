/*
 * Tests how a GSTR-2B statement that comes in several parts is counted and joined. Small builders
 * make invoices and supplier entries, aprilInParts() spreads them over three parts, and the tests
 * hand those parts, intact or damaged, to mergeGstr2bParts. The joined result is compared with the
 * expected statement and also read back through readGstr2bMonth. The parts are built anew at each
 * call, so a test can damage its own set without touching another's.
 */
#include "jobs/statements/Gstr2bParts.h"
#include "jobs/statements/Gstr2bReader.h"
#include "jobs/statements/StatementReply.h"
#include "tests/jobs/StatementSamples.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvath::jobs {
namespace {

using nlohmann::json;

// Invoices differ only in their number, so a lost, doubled or misplaced one shows in a comparison.
// The amounts agree: 100 taxable at 18 percent gives 9 + 9 tax and a value of 118.
json invoice(const std::string& number) {
    return {{"inum", number},
            {"dt", "03-04-2023"},
            {"val", 118},
            {"items", json::array({{{"rt", 18}, {"txval", 100}, {"cgst", 9}, {"sgst", 9}}})}};
}

// A supplier's entry as the portal gives it in one part.
json supplier(const std::string& gstin, const std::string& filed, const char* list,
              const std::vector<json>& documents) {
    // The trade name takes five characters after the first two of the GSTIN, so Alpha becomes
    // "Trader AAACA". Two entries of one supplier under the same list key differ only in filing
    // date and documents.
    return {{"ctin", gstin},
            {"trdnm", "Trader " + gstin.substr(2, 5)},
            {"supfildt", filed},
            {"supprd", "042023"},
            {list, documents}};
}

const std::string alpha = "27AAACA1111A1Z1";
const std::string gamma = "29AAACC2222C1Z3";
const json billOfEntry = {
    {"boenum", "1234567"}, {"boedt", "04-04-2023"}, {"txval", 1000}, {"igst", 180}};

// Three parts of April: Alpha's invoices run over from the first part into
// the second, Gamma's from the second into the third, and Alpha filed a
// second time (an IFF, then its GSTR-1) with one more invoice.
std::vector<json> aprilInParts() {
    // Only the first part carries gendt, version and itcsumm, and the last has no gstin or rtnprd.
    // The last also gives fc as the string "3" where the others give a number, so the join has to
    // accept both forms.
    return {
        {{"chksum", "part-1"},
         {"data",
          {{"gstin", testing::sampleGstin},
           {"rtnprd", "042023"},
           {"gendt", "14-05-2023"},
           {"version", "1.0"},
           {"itcsumm", {{"itcavl", {{"nonrevsup", {{"igst", 180}}}}}}},
           {"fc", 3},
           {"docdata",
            {{"b2b", {supplier(alpha, "11-05-2023", "inv", {invoice("A-1"), invoice("A-2")})}}}}}}},
        {{"data",
          {{"gstin", testing::sampleGstin},
           {"rtnprd", "042023"},
           {"fc", 3},
           {"docdata",
            {{"b2b",
              {supplier(alpha, "11-05-2023", "inv", {invoice("A-3")}),
               supplier(gamma, "10-05-2023", "inv", {invoice("G-1")})}},
             {"cdnr",
              {supplier(alpha, "11-05-2023", "nt",
                        {{{"ntnum", "CN-1"}, {"typ", "C"}, {"val", 10}}})}}}}}}},
        {{"data",
          {{"fc", "3"},
           {"docdata",
            {{"b2b",
              {supplier(gamma, "10-05-2023", "inv", {invoice("G-2")}),
               supplier(alpha, "20-05-2023", "inv", {invoice("A-4")})}},
             {"impg", {billOfEntry}}}}}}},
    };
}

TEST(Gstr2bParts, JoinsThePartsIntoTheStatementThePortalWouldHaveSentWhole) {
    const json merged = mergeGstr2bParts(aprilInParts());
    // A-3 joins A-1 and A-2 because supplier and filing date match, while A-4, filed on
    // 20-05-2023, keeps an entry of its own. The chksum and fc of the parts are not carried over.
    const json expected = {
        {"data",
         {{"gstin", testing::sampleGstin},
          {"rtnprd", "042023"},
          {"gendt", "14-05-2023"},
          {"version", "1.0"},
          {"itcsumm", {{"itcavl", {{"nonrevsup", {{"igst", 180}}}}}}},
          {"docdata",
           {{"b2b",
             {supplier(alpha, "11-05-2023", "inv",
                       {invoice("A-1"), invoice("A-2"), invoice("A-3")}),
              supplier(gamma, "10-05-2023", "inv", {invoice("G-1"), invoice("G-2")}),
              supplier(alpha, "20-05-2023", "inv", {invoice("A-4")})}},
            {"cdnr",
             {supplier(alpha, "11-05-2023", "nt",
                       {{{"ntnum", "CN-1"}, {"typ", "C"}, {"val", 10}}})}},
            {"impg", {billOfEntry}}}}}}};
    // JSON equality ignores the order of object keys but not of array elements, so this also fixes
    // the order of suppliers and invoices.
    EXPECT_EQ(merged, expected) << merged.dump(2);

    std::vector<std::string> documents;
    for (const StatementRow& row : readGstr2bMonth(merged).rows)
        documents.push_back(row.documentNumber);
    // A-4 follows G-2 because Alpha's second filing remains a separate, later entry.
    EXPECT_EQ(documents, (std::vector<std::string>{"A-1", "A-2", "A-3", "G-1", "G-2", "A-4", "CN-1",
                                                   "1234567"}));
}

TEST(Gstr2bParts, BarePartsGiveABareStatement) {
    std::vector<json> parts;
    for (const json& part : aprilInParts())
        parts.push_back(part["data"]);
    const json merged = mergeGstr2bParts(parts);
    EXPECT_FALSE(merged.contains("data"));
    EXPECT_FALSE(merged.contains("fc"));
    // The wrapper must make no difference to the content: bare parts give exactly what wrapped
    // parts give under "data".
    EXPECT_EQ(merged, mergeGstr2bParts(aprilInParts())["data"]);
}

TEST(Gstr2bParts, CountsThePartsTheFirstReplyAnnounces) {
    EXPECT_EQ(gstr2bPartCount(json::parse(R"({"status_cd": "1", "data": {"fc": 3}})")), 3);
    EXPECT_EQ(gstr2bPartCount(json::parse(R"({"data": {"fc": "2"}})")), 2);
    EXPECT_EQ(gstr2bPartCount(testing::gstr2bApril()), 1);
    EXPECT_THROW(gstr2bPartCount(json::parse(R"({"data": {"fc": "many"}})")), NotAStatement);
    // Zero parses as a number but is still refused as a count of parts.
    EXPECT_THROW(gstr2bPartCount(json::parse(R"({"data": {"fc": 0}})")), NotAStatement);
    EXPECT_THROW(gstr2bPartCount(json::parse(R"({"status_cd": "0", "error": {"message":
                     "GSTR-2B is not generated"}})")),
                 StatementNotGenerated);
}

TEST(Gstr2bParts, RefusesAMissingPartAPartWithoutDocumentsAndAnErrorPart) {
    std::vector<json> missingPart = aprilInParts();
    // Two parts remain while their fc still announces three.
    missingPart.pop_back();
    EXPECT_THROW(mergeGstr2bParts(missingPart), NotAStatement);

    std::vector<json> withoutDocuments = aprilInParts();
    // The gap is in the middle part, and the number of parts still matches fc, so only the absent
    // docdata can cause the refusal.
    withoutDocuments[1]["data"].erase("docdata");
    EXPECT_THROW(mergeGstr2bParts(withoutDocuments), NotAStatement);

    std::vector<json> withError = aprilInParts();
    // An error reply in place of a part surfaces as PortalError, not as the NotAStatement given
    // for the other damaged sets.
    withError[2] = json::parse(R"({"status_cd": "0", "error": {"message": "Invalid Session"}})");
    EXPECT_THROW(mergeGstr2bParts(withError), PortalError);

    EXPECT_THROW(mergeGstr2bParts({}), NotAStatement);
}

} // namespace
} // namespace corvath::jobs
