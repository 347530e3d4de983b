// What the further operations put on the wire, read back from the local
// portal's journal and from a raw-capture server: the query and the POST
// bodies.
#include "OperationCases.h"

using namespace corvath::portal;
using namespace corvath::portal::testing;

// The fixture adds nothing of its own. The empty subclass gives these tests a suite name and,
// through the base classes, the shared portal and the table runners.
class FurtherOperationsWire : public OperationCaseTest {};

// The listed order is the operation's own, not that of the arguments: the full invoices row passes
// the period first, yet ctin leads the query. With the period alone the other four names vanish,
// leaving rtn_prd=042023.
TEST_F(FurtherOperationsWire, QueryKeepsTheListedOrderAndLeavesOutMissingValues) {
    // In the awkward row a space becomes + while a real plus becomes %2B, so the two stay
    // distinct, and the letter's two UTF-8 bytes are escaped one by one.
    const QueryCase cases[] = {
        {"file returns", [](API& a) { further(a).getFileReturns("042023"); }, "returns",
         "/returns/auth/api/rolestatus", true, "rtn_prd=042023"},
        {"invoices, period only", [](API& a) { further(a).getInvoices("042023"); }, "returns",
         "/returns/auth/api/gstr1/invoice", true, "rtn_prd=042023"},
        {"invoices, all", [](API& a) { further(a).getInvoices("042023", "C1", "B2B", "S", "I/1"); },
         "returns", "/returns/auth/api/gstr1/invoice", true,
         "ctin=C1&rtn_prd=042023&sec_name=B2B&inum=I%2F1&uploaded_by=S"},
        {"2B user details, nothing", [](API& a) { further(a).getGSTR2B_user_details(); }, "gstr2b",
         "/gstr2b/auth/api/gstr2b/getuserdtls", false, ""},
        {"2B user details", [](API& a) { further(a).getGSTR2B_user_details("042023", "2023-24"); },
         "gstr2b", "/gstr2b/auth/api/gstr2b/getuserdtls", true, "rtnprd=042023&fy=2023-24"},
        {"TDS summary", [](API& a) { further(a).getTCS_tdsSummary("032024"); }, "returns",
         "/returns2/auth/api/gstr2x/summary", true, "rtn_prd=032024&rtn_typ=GSTR2X"},
        {"GSTR-9 table", [](API& a) { further(a).getGSTR9TableDetails("032024", "G1", "4"); },
         "returns", "/returns2/auth/api/gstr9/getDetails", true,
         "gstin=G1&ret_period=032024&sec_name=4"},
        {"GSTR-4A invoice, no ctin",
         [](API& a) { further(a).getGSTR4A_Invoice(std::nullopt, "0324"); }, "returns",
         "/returns2/auth/api/gstr4a/invoice", true, "rtn_prd=0324"},
        {"awkward text", [](API& a) { further(a).getGSTR1UserDetails("a b&c=d/e+\xC3\xA9"); },
         "returns", "/returns/auth/api/gstr1/userdetails", true, "ctin=a+b%26c%3Dd%2Fe%2B%C3%A9"},
        {"states", [](API& a) { further(a).getAllStates(); }, "returns", "/master/allstates", false,
         ""},
    };
    expectQueries(cases);
}

// The raw-capture server makes its certificate with OpenSSL, which only the
// Linux build has.
#ifndef _WIN32
TEST_F(FurtherOperationsWire, PostBodiesHoldTheMembersInTheListedOrderAsUtf8) {
    // Bodies are compared byte for byte, so spacing and member order count. A missing gstid goes
    // out as null here, whereas a query would drop it.
    const PostCase cases[] = {
        {"folder", [](API& a) { further(a).getDRC3_folder("C\xC3\xA9", std::nullopt); },
         "/litserv/auth/api/case/folder",
         "{\"caseId\":\"C\xC3\xA9\",\"gstid\":null,\"caseTypeCd\":\"ADJVP\"}"},
        {"folder items", [](API& a) { further(a).getDRC3_folderItems("F1"); },
         "/litserv/auth/api/case/folder/items", R"({"caseFolderId":"F1"})"},
    };
    // Failures are not ignored in this run, so each call must also accept the server's [] reply.
    expectPostBodies(cases);
}
#endif
