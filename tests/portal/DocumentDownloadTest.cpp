// The DRC-03 document download: where the file goes, what a hostile id or a
// broken connection leaves behind, and that the body is streamed in small
// pieces.
#include "PortalTest.h"

#include "portal/CurlSession.h"
#include "portal/DocumentErrors.h"
#include "portal/DocumentFile.h"
#include "portal/FilesInFlight.h"
#include "portal/PortalError.h"

#include <algorithm>

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

constexpr const char* documentPath = "/downloadhb/download/new";

// Builds exactly size bytes that start like a PDF. The numbered lines differ from one another, so
// a piece lost, doubled or swapped on the way changes the text.
std::string pdfLikeText(std::size_t size) {
    std::string text = "%PDF-1.4\n";
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += "line " + std::to_string(i) + " of a test document\n";
    }
    // The loop stops at or beyond size, usually within a line; this cuts the surplus, so 3000
    // gives 3000 bytes and not the end of the next whole line.
    text.resize(size);
    return text;
}

} // namespace

class DocumentDownload : public PortalTest {};

// Neither the data folder nor its parent exists yet, so the download has to create the whole
// chain. The last argument, "Intimation.pdf", has no effect on the saved name, which comes from
// the document id.
TEST_F(DocumentDownload, CreatesTheMissingFolderAndWritesTheBodyWithoutHashParameter) {
    useScenario({{"documents", {{"D1", {{"text", "%PDF-1.4 first"}}}}}});
    const auto dataFolder = data.path() / "profile" / "Torvane";
    API api(sessionCookies(), hosts(), dataFolder / "DRC03_PDF", printSink(), cancel);
    api.getDRC_document("AD2904230000011", "D1", std::nullopt, "Intimation.pdf");

    EXPECT_EQ(fileText(dataFolder / "DRC03_PDF" / "D1.pdf"), "%PDF-1.4 first");
    // The exact list also shows that no temporary name is left beside the finished file.
    EXPECT_EQ(namesIn(dataFolder / "DRC03_PDF"), std::vector<std::string>{"D1.pdf"});
    const json entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("host"), "services");
    EXPECT_EQ(entries[0].at("path"), documentPath);
    // Without a hash the query ends after arn; there is no empty eh parameter.
    EXPECT_EQ(entries[0].at("query"), "docId=D1&arn=AD2904230000011");
}

// The id has a blank and the hash has characters with a meaning of their own in a query. In the
// query the blank becomes "+" and a real plus "%2B", so the two stay distinct, while the file name
// keeps the blank as it is.
TEST_F(DocumentDownload, SendsTheHashAndReplacesAnEarlierFile) {
    useScenario({{"documents", {{"D 2", {{"text", "new copy"}, {"hash", "h/+="}}}}}});
    // The old text is longer than the new, so writing over it without truncating would leave its
    // tail behind.
    writeFile(data.path() / "DRC03_PDF" / "D 2.pdf", "old copy that is longer");
    auto api = signedInApi();
    api->getDRC_document("AD1", "D 2", "h/+=", "n");
    EXPECT_EQ(fileText(data.path() / "DRC03_PDF" / "D 2.pdf"), "new copy");
    EXPECT_EQ(journal().at(0).at("query"), "docId=D+2&arn=AD1&eh=h%2F%2B%3D");
    EXPECT_EQ(namesIn(data.path() / "DRC03_PDF"), std::vector<std::string>{"D 2.pdf"});
}

TEST_F(DocumentDownload, AnErrorReplyIsRefusedAndNeverTakenForTheDocument) {
    // An error page saved as "<id>.pdf" would pass for the document and
    // replace a good copy; a refusal must leave the folder as it was.
    struct Reply {
        int status;
        json reply;
    };
    // The rows vary the body as well as the status: JSON, nothing, a compressed page and plain
    // text. The 302 row shows that a redirect is reported as a refusal too, with its own status.
    const Reply replies[] = {
        {403, {{"status", 403}, {"body", {{"status", 0}, {"error", {{"errorCode", "DWN4030"}}}}}}},
        {404, {{"status", 404}, {"raw", ""}}},
        {500, {{"status", 500}, {"raw", "<html>Service unavailable</html>"}, {"encoding", "gzip"}}},
        {302, {{"status", 302}, {"raw", "moved"}}},
    };
    const auto folder = data.path() / "DRC03_PDF";
    writeFile(folder / "D1.pdf", "the earlier good copy");
    auto api = signedInApi();
    for (const auto& [status, reply] : replies) {
        SCOPED_TRACE(status);
        // One API object serves all rows, so each refusal must also leave the session fit for the
        // next request.
        scriptReplies(documentPath, json::array({reply}));
        try {
            api->getDRC_document("AD1", "D1", "h", "n");
            ADD_FAILURE() << "no refusal";
        } catch (const DocumentRefused& refusal) {
            EXPECT_EQ(refusal.kind(), DocumentRefused::Kind::ErrorStatus);
            EXPECT_EQ(refusal.status(), status);
            EXPECT_EQ(refusal.reason(), "the portal answered HTTP " + std::to_string(status));
        }
        EXPECT_EQ(fileText(folder / "D1.pdf"), "the earlier good copy");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"D1.pdf"});
    }
    // The refusal keeps a short excerpt of what the portal said, for the log.
    scriptReplies(documentPath, json::array({replies[0].reply}));
    try {
        api->getDRC_document("AD1", "D1", "h", "n");
    } catch (const DocumentRefused& refusal) {
        EXPECT_NE(refusal.bodyExcerpt().find("DWN4030"), std::string::npos);
    }
}

TEST_F(DocumentDownload, ABodyThatIsNoDocumentIsRefusedByItsFirstBytesUnderStatus200) {
    // Empty bodies, pages and envelopes come with status 200 too; saved as
    // "<id>.pdf" they would pass for the document. Blanks before the first
    // byte that tells fill a whole piece (1 KiB) in some rows, so the
    // decision spans pieces; the documents keep those blanks.
    using Kind = DocumentRefused::Kind;
    const std::string page = "<!DOCTYPE html>\n<html><head><title>Session expired</title></head>"
                             "<body>Your session has expired.</body></html>";
    // With pieces of 1024 bytes, 1500 blanks fill the first piece and 476 bytes of the second, so
    // the first piece alone cannot tell what the body is.
    const std::string blanks(1500, ' ');
    const std::string pdf = pdfLikeText(3000);
    // A zip signature: it starts neither like markup nor like JSON, which shows that a body need
    // not begin with "%PDF" to be saved.
    const std::string zip = std::string("PK\x03\x04", 4) + "a document that is no PDF";
    // The portal's own words follow this text after a colon: the message if there is one,
    // otherwise the error code, otherwise nothing. A line break within the message becomes a
    // blank, which keeps the reason on one line.
    const std::string envelopeReason = "the portal sent an error reply instead of the document";
    struct Row {
        const char* name;
        json reply;
        std::optional<Kind> refusedAs; // none: the body is the document
        std::string reason;
        std::string saved;
    };
    const Row rows[] = {
        {"empty", {{"raw", ""}}, Kind::EmptyReply, "the portal sent an empty reply", ""},
        {"blank", {{"raw", "\r\n \t\n"}}, Kind::EmptyReply, "the portal sent an empty reply", ""},
        {"page",
         {{"raw", page}},
         Kind::WebPage,
         "the portal sent a web page instead of the document",
         ""},
        {"page after a piece of blanks, compressed",
         {{"raw", blanks + "\n<html><body>Service unavailable</body></html>"},
          {"encoding", "gzip"}},
         Kind::WebPage,
         "the portal sent a web page instead of the document",
         ""},
        {"page after a byte order mark",
         {{"raw", "\xEF\xBB\xBF" + page}},
         Kind::WebPage,
         "the portal sent a web page instead of the document",
         ""},
        {"error envelope",
         {{"body",
           {{"status", 0},
            {"error",
             {{"errorCode", "DWN5001"}, {"message", "Document service is busy.\nTry later."}}}}}},
         Kind::ErrorReply,
         envelopeReason + ": Document service is busy. Try later.",
         ""},
        {"envelope without words", {{"body", json::array()}}, Kind::ErrorReply, envelopeReason, ""},
        {"envelope after a piece of blanks",
         {{"raw", blanks + R"({"status":0,"error":{"errorCode":"DWN5002"}})"}},
         Kind::ErrorReply,
         envelopeReason + ": DWN5002",
         ""},
        {"PDF", {{"raw", pdf}, {"content_type", "application/pdf"}}, std::nullopt, "", pdf},
        {"PDF after a piece of blanks", {{"raw", blanks + pdf}}, std::nullopt, "", blanks + pdf},
        {"other binary", {{"raw", zip}}, std::nullopt, "", zip},
    };
    const auto folder = data.path() / "DRC03_PDF";
    auto api = signedInApi();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Written again for each row, because a row whose body is accepted replaces this copy.
        writeFile(folder / "D1.pdf", "the earlier good copy");
        scriptReplies(documentPath, json::array({row.reply}));
        // D1 has an earlier copy, D2 has none.
        for (const char* id : {"D1", "D2"}) {
            SCOPED_TRACE(id);
            try {
                api->getDRC_document("AD1", std::string(id), std::nullopt, "n");
                EXPECT_FALSE(row.refusedAs) << "saved, not refused";
            } catch (const DocumentRefused& refusal) {
                // This has to be an ASSERT: it leaves the test before the next line dereferences
                // an empty optional.
                ASSERT_TRUE(row.refusedAs) << "refused: " << refusal.what();
                EXPECT_EQ(refusal.kind(), *row.refusedAs);
                EXPECT_EQ(refusal.status(), 200);
                EXPECT_EQ(refusal.reason(), row.reason);
            }
        }
        if (row.refusedAs) {
            EXPECT_EQ(fileText(folder / "D1.pdf"), "the earlier good copy");
            // The list shows that D2, which had no earlier copy, was not created either.
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"D1.pdf"});
        } else {
            // Comparing inside EXPECT_TRUE keeps thousands of bytes out of the failure message.
            EXPECT_TRUE(fileText(folder / "D1.pdf") == row.saved);
            EXPECT_TRUE(fileText(folder / "D2.pdf") == row.saved);
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"D1.pdf", "D2.pdf"}));
            // Removed so that the next row again starts with a copy of D1 and none of D2.
            std::filesystem::remove(folder / "D2.pdf");
        }
    }
}

// The folder does not exist beforehand, so this checks that it is made only after the first bytes
// have passed as a document.
TEST_F(DocumentDownload, NothingIsCreatedForARefusedBodyNotEvenTheFolder) {
    scriptReplies(documentPath, json::array({{{"raw", "<html>Session expired</html>"}}}));
    auto api = signedInApi();
    EXPECT_THROW(api->getDRC_document("AD1", "D1", std::nullopt, "n"), DocumentRefused);
    EXPECT_FALSE(std::filesystem::exists(documentFolder()));
    // The refusal keeps the start of the page for the log.
    try {
        api->getDRC_document("AD1", "D1", std::nullopt, "n");
    } catch (const DocumentRefused& refusal) {
        // The page is short enough for the excerpt to hold all of it.
        EXPECT_EQ(refusal.bodyExcerpt(), "<html>Session expired</html>");
    }
}

TEST_F(DocumentDownload, DecodesCompressedAndLargeBodies) {
    const std::string text = pdfLikeText(6 * 1024);
    auto api = signedInApi();
    // Both encodings write to the same id, so the second round also replaces the file of the
    // first.
    for (const char* encoding : {"gzip", "br"}) {
        SCOPED_TRACE(encoding);
        scriptReplies(documentPath, json::array({{{"raw", text}, {"encoding", encoding}}}));
        api->getDRC_document("AD1", "D1", std::nullopt, "n");
        EXPECT_TRUE(fileText(data.path() / "DRC03_PDF" / "D1.pdf") == text);
    }
    // The 7 extra bytes make the size no multiple of 1024: 5120 full pieces would still leave a
    // short one, and losing it would show in the file size.
    useScenario({{"documents", {{"big", {{"size", 5 * 1024 * 1024 + 7}}}}}});
    api->getDRC_document("AD1", "big", std::nullopt, "n");
    EXPECT_EQ(std::filesystem::file_size(data.path() / "DRC03_PDF" / "big.pdf"),
              5u * 1024 * 1024 + 7);
    EXPECT_EQ(namesIn(data.path() / "DRC03_PDF"), (std::vector<std::string>{"D1.pdf", "big.pdf"}));
}

// The connection is set to drop after 2500 of 6144 bytes. By then the opening "%PDF" has marked
// the body as a document, so the failure strikes during the transfer and not while the reply is
// being judged.
TEST_F(DocumentDownload, ABrokenConnectionLeavesNoPartialFileAndKeepsTheEarlierCopy) {
    const std::string text = pdfLikeText(6 * 1024);
    const auto folder = data.path() / "DRC03_PDF";
    writeFile(folder / "kept.pdf", "the earlier complete copy");
    auto api = signedInApi();
    // "kept" has an earlier copy that must survive; "fresh" has none, and no file of that name may
    // appear.
    for (const char* id : {"kept", "fresh"}) {
        SCOPED_TRACE(id);
        scriptReplies(documentPath, json::array({{{"raw", text}, {"drop_after", 2500}}}));
        try {
            api->getDRC_document("AD1", std::string(id), std::nullopt, "n");
            ADD_FAILURE() << "no failure";
        } catch (const PortalTransportError& error) {
            EXPECT_EQ(error.kind(), PortalTransportError::Kind::BrokenBody) << error.what();
        }
        EXPECT_EQ(fileText(folder / "kept.pdf"), "the earlier complete copy");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kept.pdf"});
    }
}

// A bad id is skipped without an exception, so the test looks for traces instead. Names that only
// Windows treats specially, such as "CON", "nul.txt", "C:D1" or a trailing dot or blank, are
// refused on every platform. The id with a NUL is given its length, 5, because a plain C string
// would end at "D1".
TEST_F(DocumentDownload, AnIdThatIsNotAPlainFileNameSendsNothingAndWritesNothing) {
    const std::optional<std::string> ids[] = {
        std::nullopt,
        "",
        ".",
        "..",
        "../D1",
        "a/b",
        "/etc/D1",
        "a\\b",
        "..\\D1",
        "C:D1",
        "D1:stream",
        std::string("D1\0.x", 5),
        "D1\nD2",
        "CON",
        "nul.txt",
        "a|b",
        "D1.",
        "D1 ",
        std::string(201, 'x'),
    };
    // D1 is on offer so that an id trimmed or cut down to "D1" would have a document to fetch and
    // would show up in the journal.
    useScenario({{"documents", {{"D1", {{"text", "x"}}}}}});
    auto api = signedInApi();
    for (const auto& id : ids) {
        SCOPED_TRACE(id.value_or("(no value)"));
        api->getDRC_document("AD1", id, std::nullopt, "n");
        EXPECT_TRUE(journal().empty());
        // Looking at the parent folder also catches "../D1", which would land beside DRC03_PDF,
        // and a document folder created too early.
        EXPECT_TRUE(namesIn(data.path()).empty());
    }
}

TEST_F(DocumentDownload, TheBodyReachesTheSinkInPiecesOfAtMost1024Bytes) {
    // A gzip body decodes into pieces larger than the receive buffer; the
    // sink still sees at most one piece size at a time.
    const std::string text = pdfLikeText(6 * 1024);
    scriptReplies(documentPath, json::array({{{"raw", text}, {"encoding", "gzip"}}}));
    const json cookies = sessionCookies();
    // Built only for its headers; the session below is driven directly, because getDRC_document()
    // does not show the pieces.
    API api(cookies, hosts(), documentFolder(), printSink(), cancel);
    CurlSession session(api.headers(), hosts().caFile, cancel, hosts().requestTimeout);
    std::string received;
    std::size_t largest = 0;
    session.stream(
        PortalHosts::origin(hosts().services) + documentPath + "?docId=D1&arn=AD1",
        [&](std::string_view piece) {
            largest = std::max(largest, piece.size());
            received.append(piece);
        },
        1024);
    EXPECT_TRUE(received == text);
    EXPECT_LE(largest, 1024u);
    // Without any piece the upper bound would hold trivially.
    EXPECT_GT(largest, 0u);
}

// A leftover is a dot, the target name, ".part-" and exactly eight lowercase hex digits. Each kept
// name misses this in one way: seven digits, capital letters, no leading dot, or a character after
// the digits.
TEST_F(DocumentDownload, LeftoversOfAnEarlierRunAreRemovedAndNothingElse) {
    const auto folder = data.path() / "DRC03_PDF";
    const std::vector<std::string> leftovers = {".D1.pdf.part-0123abcd", ".a b.pdf.part-ffffffff"};
    const std::vector<std::string> kept = {"D1.pdf", ".D1.pdf.part-0123abc",
#ifndef _WIN32
                                           // On Windows this is the leftover's own name.
                                           ".D1.pdf.part-0123ABCD",
#endif
                                           "D1.pdf.part-0123abcd", ".D1.pdf.part-0123abcdX",
                                           "notes.txt"};
    for (const auto& name : leftovers) {
        writeFile(folder / name, "half");
    }
    for (const auto& name : kept) {
        writeFile(folder / name, "keep");
    }
    // The name fits the pattern, but it belongs to a directory, so it must stay and not be
    // counted: the result is 2, not 3.
    std::filesystem::create_directory(folder / ".sub.pdf.part-00000000");

    EXPECT_EQ(DocumentFile::removeLeftovers(folder), 2);
    auto expected = kept;
    expected.push_back(".sub.pdf.part-00000000");
    // The list is compared in order, so the directory's name has to be sorted in among the others.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
    // A folder that does not exist yet gives 0 and no exception.
    EXPECT_EQ(DocumentFile::removeLeftovers(data.path() / "missing"), 0);
}
