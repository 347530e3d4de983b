/*
 * Turns one case record of the DRC-03 search into the plain values the run works with.
 * readCaseRecord walks down the record with memberOf, which throws at the first missing step, then
 * parses the JSON text inside it and collects one CaseDocument per upload. Gaps within an upload
 * do not throw; they stay as empty values for the caller to judge.
 */
#include "jobs/runs/Drc3Case.h"

#include "portal/PortalError.h"
#include "portal/ReplyReading.h"

namespace corvath::jobs {

namespace {

using Json = portal::API::Json;

const Json& memberOf(const Json& value, const char* name, const std::string& where) {
    if (value.is_object()) {
        if (const auto found = value.find(name); found != value.end()) {
            return *found;
        }
    }
    throw Drc3ReplyError(where + " has no `" + name + "`");
}

portal::API::Param textOf(const Json& entry, const char* name) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto found = entry.find(name);
    return found == entry.end() ? std::nullopt : portal::API::asParam(*found);
}

} // namespace

std::string shownValue(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json Drc3Case::idList() const {
    Json ids = Json::array();
    for (const auto& document : documents) {
        ids.push_back(document.idValue);
    }
    return ids;
}

Drc3Case readCaseRecord(const Json& record) {
    Drc3Case found;
    found.arn = portal::API::asParam(memberOf(record, "arn", "a DRC-03 case record"));
    // The empty place name is never shown: the line above has already thrown if `arn` is missing.
    // The value goes in as JSON, so a null reads as null in later messages.
    const std::string where = "the DRC-03 case " + shownValue(memberOf(record, "arn", ""));
    const Json& itemText = memberOf(memberOf(record, "appItem", where), "itemJson", where);
    if (!itemText.is_string()) {
        throw Drc3ReplyError(where + " has an `itemJson` that is not text");
    }
    // JSON inside a text of the reply: the reply's own nesting limit never
    // saw it, so it is read under the same limits as a reply.
    Json item;
    try {
        item = portal::replies::parseReply(itemText.get_ref<const std::string&>());
    } catch (const portal::ReplyError&) {
        throw Drc3ReplyError(where + " has an `itemJson` that is not JSON it can read");
    }
    const Json& uploads =
        memberOf(memberOf(memberOf(item, "vp", where), "pysum", where), "dcupdtls", where);
    if (!uploads.is_array()) {
        throw Drc3ReplyError(where + " has a `dcupdtls` that is not a list");
    }
    for (const Json& entry : uploads) {
        CaseDocument document;
        // An entry that is no object, or has no `id`, still becomes a document with a null
        // idValue, so idList keeps one element per upload in the same order.
        if (entry.is_object()) {
            if (const auto id = entry.find("id"); id != entry.end()) {
                document.idValue = *id;
            }
        }
        document.id = textOf(entry, "id");
        document.docName = textOf(entry, "docName");
        found.documents.push_back(std::move(document));
    }
    return found;
}

} // namespace corvath::jobs
