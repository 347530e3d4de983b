/*
 * Serves the DRC-03 case search, document hashes, case folders and document download from the
 * scenario's "drc03" and "documents" members. One reply feeds the next request: the search gives
 * case ids and, inside itemJson, document ids; an ARN with document ids gives hashes; the download
 * wants the id, the ARN and the hash. Folders are a second way to the document ids, starting from
 * a case id. This code stores none of these values between requests but derives them again each
 * time, so the functions that hand them out and those that check them must stay in step.
 */
#include "localportal/LitigationApi.h"

#include "localportal/Envelope.h"
#include "localportal/PortalCalendar.h"
#include "localportal/ScenarioDefaults.h"
#include "localportal/ScriptedReply.h"
#include "localportal/SignedInTaxpayer.h"
#include "localportal/SyntheticPdf.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace localportal {
namespace {

using nlohmann::json;

// Both checks let a scenario without usable cases act as one with an empty list: value() throws on
// JSON that is not an object, and a "cases" that is not an array is dropped.
json cases(const TaxpayerScenario& scenario) {
    const auto drc03 = scenario.member("drc03");
    if (!drc03.is_object()) {
        return json::array();
    }
    auto list = drc03.value("cases", json::array());
    return list.is_array() ? list : json::array();
}

// Without a "case_id" string the id is "VP" and the ARN, so ARN "AD1" gives "VPAD1". Search,
// folders and folder items all call this, which is what lets an id from one reply match in the
// next.
std::string caseIdOf(const json& record) {
    if (auto id = record.find("case_id"); id != record.end() && id->is_string()) {
        return *id;
    }
    return "VP" + record.value("arn", std::string());
}

// The hash a case document needs when the scenario does not fix one: the
// same for the same ARN and id, different for any other. Base64 with "+",
// "/" and "=" in it, as the portal's hashes are, so a client that does not
// form-encode its query sends another hash and is refused.
std::string derivedHash(const std::string& arn, const std::string& id) {
    const std::string input = arn + ":" + id;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Only the first 20 of the 32 digest bytes are encoded below. The "+/" put in after the
    // twelfth character makes the result 30 characters long and ensures that both signs occur
    // whatever the digest holds.
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char encoded[64] = {};
    // 20 bytes give 28 characters ending in "=".
    const int size = EVP_EncodeBlock(encoded, digest, 20);
    const std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    return text.substr(0, 12) + "+/" + text.substr(12);
}

// The hash the download of a case document expects; none when the scenario
// sets "hash" to null, and then the document comes without one.
std::optional<std::string> caseDocumentHash(const std::string& arn, const json& document) {
    auto hash = document.find("hash");
    if (hash == document.end()) {
        return derivedHash(arn, document.value("id", std::string()));
    }
    if (hash->is_string()) {
        return hash->get<std::string>();
    }
    return std::nullopt;
}

// The item travels as JSON text inside a JSON string, so a client has to parse it a second time. A
// scenario's own "itemJson" string is passed on as it stands, without a check that it parses;
// otherwise the text is built from the record's ARN, date and documents.
std::string itemJsonOf(const json& record) {
    if (auto text = record.find("itemJson"); text != record.end() && text->is_string()) {
        return *text;
    }
    json uploads = json::array();
    for (const auto& document : record.value("documents", json::array())) {
        uploads.push_back({{"id", document.value("id", std::string())},
                           {"docName", document.value("docName", std::string())},
                           {"docType", "application/pdf"}});
    }
    json item = {{"vp",
                  {{"arn", record.value("arn", std::string())},
                   {"pysum",
                    {{"pytyp", "Voluntary"},
                     {"dt", record.value("date", std::string())},
                     {"dcupdtls", uploads}}}}}};
    return item.dump();
}

json caseRecord(const json& record, const std::string& gstin) {
    const auto arn = record.value("arn", std::string());
    const auto date = record.value("date", std::string());
    return {{"caseId", caseIdOf(record)},
            {"arn", arn},
            {"gstin", gstin},
            {"caseTypeCd", "ADJVP"},
            {"caseStsCd", "FIL"},
            {"crtDt", date},
            {"appItem",
             {{"itemId", "IT" + arn},
              {"itemTypeCd", "DRC03"},
              {"crtDt", date},
              {"itemJson", itemJsonOf(record)}}}};
}

// With exceptions turned off, parse returns a discarded value for malformed text, and that is no
// object either, so bad JSON and a bare array or number take the same path. On nullopt the 400
// reply is already written and the caller only has to return.
std::optional<json> jsonBody(const httplib::Request& req, httplib::Response& res) {
    auto body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        sendJson(res, failure("LIT4001", "The request could not be read."), 400);
        return std::nullopt;
    }
    return body;
}

void searchCases(const TaxpayerScenario& scenario, const json& body, httplib::Response& res) {
    const auto startDate = body.value("startDate", std::string());
    const auto endDate = body.value("endDate", std::string());
    if (!isCalendarDate(startDate) || !isCalendarDate(endDate)) {
        sendJson(res, failure("LIT4002", "Enter the dates as DD/MM/YYYY."), 400);
        return;
    }
    // The search serves the quarters of the return calendar only.
    if (!isQuarterSpan(startDate, endDate)) {
        sendJson(res, failure("LIT4003", "Search one quarter: its first and its last day."), 400);
        return;
    }
    // Both dates passed isCalendarDate above, so these optionals hold a value and can be
    // dereferenced in the loop. As numbers they compare in date order: 01/04/2024 becomes 20240401
    // and 30/06/2024 becomes 20240630.
    const auto from = sortableDate(startDate);
    const auto to = sortableDate(endDate);
    json found = json::array();
    // Any other case type, or none, is not an error: the reply is an empty array with status 200.
    if (body.value("caseTypeCd", std::string()) == "ADJVP") {
        const auto gstin = gstinOf(scenario);
        for (const auto& record : cases(scenario)) {
            const auto date = sortableDate(record.value("date", std::string()));
            // Both ends of the quarter count as inside it. A record whose date is missing or does
            // not parse is left out without a message.
            if (date && *date >= *from && *date <= *to) {
                found.push_back(caseRecord(record, gstin));
            }
        }
    }
    sendJson(res, found);
}

// Replies with an object from document id to hash. Ids that are unknown, belong to another ARN or
// have no hash are simply absent from it, so a client must compare the keys with what it asked
// for; if nothing matches, the object is empty.
void encryptedDocumentIds(const TaxpayerScenario& scenario, const json& body,
                          httplib::Response& res) {
    const auto arn = body.value("arn", std::string());
    const auto wanted = body.value("docIdList", json::array());
    json hashes = json::object();
    for (const auto& record : cases(scenario)) {
        if (record.value("arn", std::string()) != arn) {
            continue;
        }
        for (const auto& document : record.value("documents", json::array())) {
            const auto id = document.value("id", std::string());
            const bool asked = std::find(wanted.begin(), wanted.end(), json(id)) != wanted.end();
            if (asked) {
                if (auto hash = caseDocumentHash(arn, document)) {
                    hashes[id] = *hash;
                }
            }
        }
    }
    sendJson(res, hashes);
}

// The document is held as a copy, since findDocument walks temporary lists that are gone when it
// returns. An empty hash means the download asks for none, and the title goes into the PDF made
// for a document with neither size nor text.
struct DocumentFound {
    json document;
    std::optional<std::string> hash;
    std::string title;
};

std::optional<DocumentFound> findDocument(const TaxpayerScenario& scenario, const std::string& id,
                                          const std::string& arn, bool& arnMismatch) {
    for (const auto& record : cases(scenario)) {
        for (const auto& document : record.value("documents", json::array())) {
            if (document.value("id", std::string()) != id) {
                continue;
            }
            const auto caseArn = record.value("arn", std::string());
            if (caseArn != arn) {
                // The search goes on, because a later case or the scenario's own "documents" may
                // still hold the id. The flag can therefore be true beside a document that was
                // found, and it tells something only when nothing is returned.
                arnMismatch = true;
                continue;
            }
            return DocumentFound{document, caseDocumentHash(caseArn, document),
                                 "DRC-03 " + caseArn + " " +
                                     document.value("docName", std::string())};
        }
    }
    // Documents outside any case are looked up by id alone, whatever ARN was sent. No hash is
    // derived for them: they need one only if the scenario gives it as a string.
    const auto documents = scenario.member("documents");
    if (documents.is_object()) {
        if (auto found = documents.find(id); found != documents.end() && found->is_object()) {
            std::optional<std::string> hash;
            if (auto h = found->find("hash"); h != found->end() && h->is_string()) {
                hash = h->get<std::string>();
            }
            return DocumentFound{*found, hash, "Document " + id};
        }
    }
    return std::nullopt;
}

// How a sized document may be sent: at a steady rate, in pieces of a fixed
// size, as a slow line delivers it.
struct Pace {
    std::size_t piece = 0;
    double bytesPerSecond = 0;
};

// The provider runs after this function has returned, so it captures its state by value. The
// buffer and the start time sit behind shared pointers because the provider must change them from
// one call to the next, and every copy of it has to see the same ones.
void streamSynthetic(httplib::Response& res, std::uint64_t size, std::size_t dropAfter, Pace pace) {
    const SyntheticPdf pdf(size);
    auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
    const bool paced = pace.piece > 0 && pace.bytesPerSecond > 0;
    auto start = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    res.set_content_provider(
        static_cast<std::size_t>(size), "application/pdf",
        [pdf, buffer, dropAfter, paced, pace, start](std::size_t offset, std::size_t wanted,
                                                     httplib::DataSink& sink) {
            if (offset >= dropAfter) {
                return false; // httplib closes the connection
            }
            // The smallest limit wins. With dropAfter 300000 and enough wanted, the first piece is
            // the full buffer of 262144 bytes, the second the remaining 37856, and the third call
            // stops above, short of the size announced to the client.
            auto piece = std::min({wanted, buffer->size(), dropAfter - offset});
            if (paced) {
                // Each piece leaves when the steady rate reaches its offset.
                if (!*start) {
                    *start = std::chrono::steady_clock::now();
                }
                piece = std::min(piece, pace.piece);
                // The wait is measured from the first piece, not from the previous one, so time
                // lost in writing does not add up. At 500 bytes per second the piece at offset
                // 2000 leaves four seconds after the start, and the one at offset 0 at once.
                std::this_thread::sleep_until(
                    **start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(offset) /
                                                                pace.bytesPerSecond)));
            }
            pdf.fill(offset, buffer->data(), piece);
            return sink.write(buffer->data(), piece);
        });
}

// The value of `name` in the query as it came on the wire, before decoding.
std::optional<std::string> rawQueryValue(const httplib::Request& req, const std::string& name) {
    const auto question = req.target.find('?');
    if (question == std::string::npos) {
        return std::nullopt;
    }
    const std::string query = req.target.substr(question + 1);
    std::size_t begin = 0;
    // In "docId=D1&eh=a%2Bb" the first pair ends at 8, the next starts at 9 and gives "a%2Bb".
    // After the last pair begin is one past the size, which ends the loop. The first match wins,
    // and an empty value is returned as an empty string, not as nullopt.
    while (begin <= query.size()) {
        const auto end = std::min(query.find('&', begin), query.size());
        const std::string pair = query.substr(begin, end - begin);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) {
            return pair.substr(name.size() + 1);
        }
        begin = end + 1;
    }
    return std::nullopt;
}

void sendDocumentReplacement(const json& reply, httplib::Response& res) {
    try {
        sendScriptedReply(reply, res);
    } catch (const std::exception& error) {
        std::cerr << "localportal: bad scripted reply of a document: " << error.what() << std::endl;
        res.status = 500;
        // Headers set before the reply failed must not leak into the error answer. Clearing comes
        // before set_content, which adds the Content-Type.
        res.headers.clear();
        res.set_content(std::string("bad scripted reply: ") + error.what(), "text/plain");
    }
}

void downloadDocument(const TaxpayerScenario& scenario, const httplib::Request& req,
                      httplib::Response& res) {
    const auto id = req.get_param_value("docId");
    const auto arn = req.get_param_value("arn");
    bool arnMismatch = false;
    const auto found = findDocument(scenario, id, arn, arnMismatch);
    if (!found) {
        sendJson(res,
                 arnMismatch ? failure("DWN4041", "The document does not belong to this ARN.")
                             : failure("DWN4040", "The requested document was not found."),
                 404);
        return;
    }
    // A hash sent as it stands ("+" read as a blank, "/" and "=" bare) is
    // not the hash the portal handed out: only its form-encoded text is.
    const auto rawHash = rawQueryValue(req, "eh");
    const bool encoded = rawHash && rawHash->find_first_of("+/=") == std::string::npos;
    // The raw text shows whether the hash was form-encoded, and the decoded parameter shows
    // whether it is the right one. For the hash "ab+/=" only a form such as "ab%2B%2F%3D" passes
    // both tests. A document without a hash skips them, whatever "eh" says.
    if (found->hash &&
        (!encoded || !req.has_param("eh") || req.get_param_value("eh") != *found->hash)) {
        sendJson(res, failure("DWN4030", "The document link is not valid."), 403);
        return;
    }
    const auto& document = found->document;
    // A document may answer something else than itself with status 200 (an
    // empty body, a lapsed session's page, an error envelope), as the portal
    // does at times, where a program must not take it for the document.
    if (auto reply = document.find("reply"); reply != document.end()) {
        sendDocumentReplacement(*reply, res);
        return;
    }
    res.set_header("Content-Disposition", "attachment; filename=\"" + id + ".pdf\"");
    // A document may break off after so many bytes, as a download whose
    // connection drops does.
    const auto dropAfter = document.value("drop_after", std::numeric_limits<std::size_t>::max());
    // An unsigned "size" wins over "text", and pacing applies to it alone. A size that is negative
    // or not an integer is passed over, and the document falls back to its text or to a small PDF
    // bearing its title. dropAfter applies in all three cases.
    if (auto size = document.find("size"); size != document.end() && size->is_number_unsigned()) {
        const Pace pace{document.value("pace_piece", std::size_t{0}),
                        document.value("pace_bytes_per_s", 0.0)};
        streamSynthetic(res, size->get<std::uint64_t>(), dropAfter, pace);
    } else if (auto text = document.find("text"); text != document.end() && text->is_string()) {
        sendUntouched(res, text->get<std::string>(), "application/pdf", dropAfter);
    } else {
        sendUntouched(res, smallPdf({found->title}), "application/pdf", dropAfter);
    }
}

void caseFolders(const TaxpayerScenario& scenario, const json& body, httplib::Response& res) {
    const auto caseId = body.value("caseId", std::string());
    json folders = json::array();
    for (const auto& record : cases(scenario)) {
        if (caseIdOf(record) == caseId) {
            // The folder id is the case id with "-F01", one folder for each matching case.
            // folderItems builds the same id to find the case again, so a change to the suffix has
            // to be made in both places.
            folders.push_back({{"caseFolderId", caseId + "-F01"},
                               {"caseId", caseId},
                               {"folderName", "Intimation of voluntary payment"},
                               {"crtDt", record.value("date", std::string())}});
        }
    }
    sendJson(res, folders);
}

void folderItems(const TaxpayerScenario& scenario, const json& body, httplib::Response& res) {
    const auto folderId = body.value("caseFolderId", std::string());
    json items = json::array();
    for (const auto& record : cases(scenario)) {
        if (caseIdOf(record) + "-F01" != folderId) {
            continue;
        }
        for (const auto& document : record.value("documents", json::array())) {
            items.push_back({{"itemId", "IT" + record.value("arn", std::string())},
                             {"docId", document.value("id", std::string())},
                             {"docName", document.value("docName", std::string())},
                             {"itemTypeCd", "DRC03"}});
        }
    }
    sendJson(res, items);
}

using JsonHandler = void (*)(const TaxpayerScenario&, const json& body, httplib::Response&);

// A POST of a JSON body: the early answer first, then a body that is not a
// JSON object is refused, then the handler, for the session's taxpayer.
void postJson(httplib::Server& server, const char* path, const SignedInRegistrar& signedIn,
              const EarlyAnswer& early, JsonHandler handler) {
    const auto answer = signedIn([handler](const TaxpayerScenario& scenario,
                                           const httplib::Request& req, httplib::Response& res) {
        if (const auto body = jsonBody(req, res)) {
            handler(scenario, *body, res);
        }
    });
    // The route outlives this call, so the early answer and the wrapped handler are captured as
    // copies, not by reference.
    server.Post(path, [early, answer](const httplib::Request& req, httplib::Response& res) {
        if (!early(req, res)) {
            answer(req, res);
        }
    });
}

} // namespace

void registerLitigationApi(httplib::Server& server, const ScenarioStore& scenario,
                           const SessionStore& sessions, const EarlyAnswer& early) {
    const SignedInRegistrar signedIn(scenario, sessions);
    postJson(server, "/litserv/auth/api/case/search", signedIn, early, searchCases);
    postJson(server, "/litserv/auth/api/usr/getEncrypDocIds", signedIn, early,
             encryptedDocumentIds);
    postJson(server, "/litserv/auth/api/case/folder", signedIn, early, caseFolders);
    postJson(server, "/litserv/auth/api/case/folder/items", signedIn, early, folderItems);
    // The download reads its input from the query and has no JSON body, so it is registered
    // without postJson and its early answer.
    server.Get("/downloadhb/download/new", signedIn(downloadDocument));
}

} // namespace localportal
