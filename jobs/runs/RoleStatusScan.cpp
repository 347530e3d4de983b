/*
 * Reduces the portal's user records to a few flags for one return type. Both scans hand walkUsers
 * a callback that sets the flags and says when to stop, while walkUsers reads the same found flag
 * by reference to decide whether to go on to the next user.
 */
#include "jobs/runs/RoleStatusScan.h"

#include <string>

namespace corvath::jobs {

namespace {

using Json = nlohmann::ordered_json;

bool fieldIs(const Json& record, const char* key, const std::string& expected) {
    if (!record.is_object()) {
        return false;
    }
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

const Json& returnsOf(const Json& user) {
    // Static because the function returns a reference, which must outlive the call.
    static const Json none = Json::array();
    if (!user.is_object()) {
        return none;
    }
    const auto it = user.find("returns");
    return it != user.end() && it->is_array() ? *it : none;
}

// Walks the records of one user in order; `visit` answers true to stop the
// walk of that user (its filed record was met).
template <typename Visit> void walkUsers(const Json& users, bool& found, Visit visit) {
    if (!users.is_array()) {
        return;
    }
    for (const auto& user : users) {
        for (const auto& record : returnsOf(user)) {
            if (visit(record)) {
                break;
            }
        }
        // Tested only after the inner loop, so an unfiled record does not hide a filed one later
        // in the same user's list.
        if (found) {
            return;
        }
    }
}

} // namespace

Gstr1Status scanGstr1RoleStatus(const Json& users) {
    Gstr1Status status;
    walkUsers(users, status.found, [&](const Json& record) {
        if (!fieldIs(record, "return_ty", "GSTR1")) {
            return false;
        }
        status.found = true;
        // Order matters: an unfiled IFF record before a filed one without the sub-type leaves this
        // true, while the reverse order stops at the filed record and leaves it false.
        if (fieldIs(record, "rtn_subtype", "IFF")) {
            status.isSubType = true;
        }
        if (fieldIs(record, "status", "FIL")) {
            status.fillStatus = true;
            return true;
        }
        return false;
    });
    return status;
}

Gstr3bStatus scanGstr3bRoleStatus(const Json& users) {
    Gstr3bStatus status;
    walkUsers(users, status.found, [&](const Json& record) {
        if (!fieldIs(record, "return_ty", "GSTR3B")) {
            return false;
        }
        status.found = true;
        if (fieldIs(record, "status", "FIL")) {
            status.fillStatus = true;
            return true;
        }
        return false;
    });
    return status;
}

} // namespace corvath::jobs
