#pragma once

#include <nlohmann/json.hpp>

namespace corvath::jobs {

// What the role status says about a month's GSTR-1. Only the first user
// record that holds a GSTR-1 record counts.
struct Gstr1Status {
    bool found = false;      // a GSTR-1 record was met
    bool fillStatus = false; // one of them was filed ("FIL")
    // A GSTR-1 record walked up to the filed one had the sub-type "IFF": the
    // portal then names the PDF "IFF_..." instead of "GSTR1_...".
    bool isSubType = false;
};

// The same for GSTR-3B, which has no sub-type.
struct Gstr3bStatus {
    bool found = false;
    bool fillStatus = false;
};

// `users` is what getRoleStatus answers: the user records, each with its
// `returns` list. Anything not shaped like that (an empty answer, a record
// without `returns`, a field that is not text) simply matches nothing.
Gstr1Status scanGstr1RoleStatus(const nlohmann::ordered_json& users);
Gstr3bStatus scanGstr3bRoleStatus(const nlohmann::ordered_json& users);

} // namespace corvath::jobs
