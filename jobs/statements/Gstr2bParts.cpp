/*
 * Joins the replies of a GSTR-2B that came in parts into one statement. gstr2bPartCount tells how
 * many parts to expect; mergeGstr2bParts then goes through the replies in the order given, checks
 * them, feeds their documents to a single DocdataMerge and copies the remaining members.
 * DocdataMerge keeps the joined sections beside an index of supplier positions, and gives up its
 * result once, after the last part is added.
 */
#include "jobs/statements/Gstr2bParts.h"

#include "jobs/statements/StatementFields.h"
#include "jobs/statements/StatementReply.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace corvath::jobs {

namespace {

// A section's entry with its own lists (a supplier with its invoices); the
// same supplier in a later part continues it. Suppliers are told apart by
// everything but their lists: a supplier who filed twice for the month
// (an IFF and a GSTR-1) stays two entries, as the portal gives it.
std::string supplierKey(const nlohmann::json& entry) {
    // A json object keeps its members sorted by name, so the order in which a part lists them does
    // not change the key. An entry {"ctin": "A", "inv": [...]} has the key {"ctin":"A"}. The
    // replace handler keeps dump from throwing on bytes that are not UTF-8.
    nlohmann::json own = nlohmann::json::object();
    for (const auto& member : entry.items())
        if (!member.value().is_array())
            own[member.key()] = member.value();
    return own.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool holdsLists(const nlohmann::json& entry) {
    if (!entry.is_object())
        return false;
    for (const auto& member : entry.items())
        if (member.value().is_array())
            return true;
    return false;
}

class DocdataMerge {
  public:
    void add(const nlohmann::json& docdata) {
        for (const auto& section : docdata.items()) {
            if (!section.value().is_array()) {
                // A section that is no list cannot be joined, so the first part's value stands.
                if (!merged_.contains(section.key()))
                    merged_[section.key()] = section.value();
                continue;
            }
            // A new section starts as null and is made a list even when it has no entries, so an
            // empty section stays in the merged statement.
            nlohmann::json& entries = merged_[section.key()];
            if (!entries.is_array())
                entries = nlohmann::json::array();
            for (const auto& entry : section.value())
                addEntry(section.key(), entries, entry);
        }
    }

    nlohmann::json take() { return std::move(merged_); }

  private:
    void addEntry(const std::string& section, nlohmann::json& entries,
                  const nlohmann::json& entry) {
        // An entry without lists has nothing that could continue in another part. It is appended
        // as it is, even when an equal one is already there.
        if (!holdsLists(entry)) {
            entries.push_back(entry);
            return;
        }
        auto& known = entryAt_[section];
        // The index is taken before the push below: with three entries in the section, a new
        // supplier gets 3 and lands there. An index stays right while the list grows, where a
        // pointer could dangle. It relies on entries being neither removed nor reordered.
        const auto [at, isNew] = known.try_emplace(supplierKey(entry), entries.size());
        if (isNew) {
            entries.push_back(entry);
            return;
        }
        nlohmann::json& earlier = entries[at->second];
        for (const auto& member : entry.items()) {
            if (!member.value().is_array())
                continue;
            // A list that the earlier entry lacks is created here; otherwise the new documents
            // follow the old, so 40 invoices and 10 more become 50 in part order.
            nlohmann::json& list = earlier[member.key()];
            if (!list.is_array())
                list = nlohmann::json::array();
            list.insert(list.end(), member.value().begin(), member.value().end());
        }
    }

    nlohmann::json merged_ = nlohmann::json::object();
    // Per section, where each supplier's entry stands.
    std::map<std::string, std::map<std::string, std::size_t>> entryAt_;
};

// The `fc` of a statement; none when it has none.
std::optional<int> announcedParts(const nlohmann::json& statement) {
    const nlohmann::json& count = memberOf(statement, "fc");
    if (count.is_null())
        return std::nullopt;
    const std::string text = textOf(statement, "fc");
    int parts = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), parts);
    // The whole text must be the number: "3" passes, while "3.0", "3 " and "0" throw, as does a
    // number too large for int.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || parts < 1)
        throw NotAStatement("The GSTR-2B reply announces \"" + text +
                            "\" parts, which is no count of parts.");
    return parts;
}

} // namespace

int gstr2bPartCount(const nlohmann::json& firstReply) {
    return announcedParts(statementOf(firstReply)).value_or(1);
}

nlohmann::json mergeGstr2bParts(const std::vector<nlohmann::json>& parts) {
    if (parts.empty())
        throw NotAStatement("A GSTR-2B in parts needs at least one part.");
    nlohmann::json statement = nlohmann::json::object();
    DocdataMerge docdata;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const nlohmann::json& part = statementOf(parts[index]);
        const std::string which =
            "Part " + std::to_string(index + 1) + " of " + std::to_string(parts.size());
        // A part may leave out its count, but one that gives it must match the number of replies:
        // three replies of which one announces 4 throw, rather than yielding a month with
        // documents missing.
        const auto announced = announcedParts(part);
        if (announced && static_cast<std::size_t>(*announced) != parts.size())
            throw NotAStatement(which + " of the GSTR-2B says the month has " +
                                std::to_string(*announced) + " parts.");
        const nlohmann::json& documents = memberOf(part, "docdata");
        if (!documents.is_object())
            throw NotAStatement(which + " of the GSTR-2B holds no documents (no \"docdata\").");
        docdata.add(documents);
        // The month's own members (its GSTIN, period, summaries) come with
        // the first part that has them.
        for (const auto& member : part.items())
            if (member.key() != "docdata" && member.key() != "fc" &&
                !statement.contains(member.key()))
                statement[member.key()] = member.value();
    }
    statement["docdata"] = docdata.take();
    // This looks at the raw first reply, since statementOf has already unwrapped the parts in the
    // loop. Only `data` is rebuilt; other members of the envelope are dropped.
    if (parts.front().is_object() && parts.front().contains("data"))
        return nlohmann::json{{"data", std::move(statement)}};
    return statement;
}

} // namespace corvath::jobs
