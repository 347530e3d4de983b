// The role-status scans decide which months are downloaded and, for GSTR-1,
// under which file name the PDF arrives. A wrong answer either skips a filed
// return or waits forever for a file the portal names differently.
#include "jobs/runs/RoleStatusScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvath::jobs {
namespace {

using Json = nlohmann::ordered_json;

// One answer of the portal with what both scans should make of it, so each row also shows that a
// scan is not misled by the other's return type.
struct ScanCase {
    std::string name;
    // Kept as JSON text and parsed in the test, so a row can hold answers of the wrong shape, such
    // as "null" or a string where a list belongs.
    std::string users; // what getRoleStatus answers
    Gstr1Status gstr1;
    Gstr3bStatus gstr3b;
};

// {found, fillStatus, isSubType} and {found, fillStatus}.
const std::vector<ScanCase> kCases = {
    {"an empty answer", "[]", {false, false, false}, {false, false}},
    {"an answer that is no list", "null", {false, false, false}, {false, false}},
    {"both filed in one record",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "FIL"},
                      {"return_ty": "GSTR3B", "status": "FIL"}]}])",
     {true, true, false},
     {true, true}},
    {"other return types only",
     R"([{"returns": [{"return_ty": "GSTR2A", "status": "FIL"},
                      {"return_ty": "GSTR2B", "status": "FIL"}]}])",
     {false, false, false},
     {false, false}},
    {"not filed",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "NF"},
                                   {"return_ty": "GSTR3B", "status": "NF"}]}])",
     {true, false, false},
     {true, false}},
    {"a status in another letter case is not filed",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "fil"},
                      {"return_ty": "GSTR3B", "status": "Fil"}]}])",
     {true, false, false},
     {true, false}},
    // Each scan looks for its own type: a user record holding only the other
    // return does not end the scan.
    {"each return in its own user record",
     R"([{"returns": [{"return_ty": "GSTR3B", "status": "FIL"}]},
         {"returns": [{"return_ty": "GSTR1", "status": "FIL", "rtn_subtype": "IFF"}]}])",
     {true, true, true},
     {true, true}},
    {"the first record holding the type is unfiled, a later one filed",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "NF"},
                      {"return_ty": "GSTR3B", "status": "NF"}]},
         {"returns": [{"return_ty": "GSTR1", "status": "FIL"},
                      {"return_ty": "GSTR3B", "status": "FIL"}]}])",
     {true, false, false},
     {true, false}},
    {"a user record without returns comes first",
     R"([{"user": "x"}, {"returns": "none"},
         {"returns": [{"return_ty": "GSTR1", "status": "FIL"},
                      {"return_ty": "GSTR3B", "status": "FIL"}]}])",
     {true, true, false},
     {true, true}},
    {"an unfiled IFF before the filed GSTR-1 names the file IFF",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "NF", "rtn_subtype": "IFF"},
                      {"return_ty": "GSTR1", "status": "FIL"}]}])",
     {true, true, true},
     {false, false}},
    {"an IFF record after the filed one is not walked",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "FIL"},
                      {"return_ty": "GSTR1", "status": "NF", "rtn_subtype": "IFF"}]}])",
     {true, true, false},
     {false, false}},
    {"an unfiled IFF alone",
     R"([{"returns": [{"return_ty": "GSTR1", "status": "NF", "rtn_subtype": "IFF"}]}])",
     {true, false, true},
     {false, false}},
    {"a filed GSTR-3B after an unfiled one in the same record",
     R"([{"returns": [{"return_ty": "GSTR3B", "status": "NF"},
                      {"return_ty": "GSTR3B", "status": "FIL"}]}])",
     {false, false, false},
     {true, true}},
    {"fields that are not text match nothing",
     R"([{"returns": [{"return_ty": 1, "status": "FIL"}, {"return_ty": "GSTR1", "status": null},
                      {"return_ty": "GSTR3B"}, "GSTR3B", null]}])",
     {true, false, false},
     {true, false}},
};

// The rows fix how far a scan walks. It settles on the first user record that holds its return
// type, even when a later record is filed, and inside that record it goes on until a filed entry.
// NF with subtype IFF followed by FIL gives found, filed and isSubType all true; with the two
// swapped the walk ends at the filed entry and isSubType stays false.
TEST(RoleStatusScan, TableOfUserRecords) {
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // A row with broken JSON throws here and fails the test, instead of passing as an empty
        // answer. Both scans then read the same parsed value.
        const Json users = Json::parse(row.users);

        // `found` asks only for the type, so an entry whose status is null or missing still counts
        // as found but not as filed. Only the exact text "FIL" sets fillStatus.
        const Gstr1Status gstr1 = scanGstr1RoleStatus(users);
        EXPECT_EQ(gstr1.found, row.gstr1.found);
        EXPECT_EQ(gstr1.fillStatus, row.gstr1.fillStatus);
        // Set by an IFF entry the scan passes on its way, whether or not that entry is the filed
        // one.
        EXPECT_EQ(gstr1.isSubType, row.gstr1.isSubType);

        // The same walk for the other return, without a subtype: NF followed by FIL in one record
        // is filed, but NF in one record and FIL in the next is not.
        const Gstr3bStatus gstr3b = scanGstr3bRoleStatus(users);
        EXPECT_EQ(gstr3b.found, row.gstr3b.found);
        EXPECT_EQ(gstr3b.fillStatus, row.gstr3b.fillStatus);
    }
}

} // namespace
} // namespace corvath::jobs
