// The DRC-03 run against the local portal: what it asks for, what it writes,
// what it tells the operator and how it ends.
#include "tests/jobs/Drc3RunTestBase.h"

#include "jobs/ListPolicy.h"
#include "jobs/report/PeriodRecord.h"
#include "jobs/runs/Drc3Case.h"
#include "jobs/runs/Drc3Run.h"
#include "portal/PortalError.h"

#include <algorithm>

namespace corvath::testing {
namespace {

using nlohmann::json;

// Printed before and after the list of cases found for a quarter.
constexpr const char* searchBanner = "================== Search Result=============";

// Keeps the texts that begin with the prefix, in their order. Calling rfind with position 0 tests
// the very start, so a prefix found further inside a text does not count.
std::vector<std::string> ofKind(const std::vector<std::string>& texts, const std::string& prefix) {
    std::vector<std::string> found;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(found),
                 [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    return found;
}

// Takes the query string of each journal entry in order. An entry without one makes at() throw,
// which fails the test instead of passing over the entry.
std::vector<std::string> queriesOf(const json& entries) {
    std::vector<std::string> queries;
    for (const auto& entry : entries) {
        queries.push_back(entry.at("query"));
    }
    return queries;
}

// The run's report rows as "period|status|arn|document|file".
class RecordedPeriods : public jobs::PeriodRecord {
  public:
    // Keeps the bare file name, so rows do not depend on the temporary folder. An outcome without
    // a file leaves the last column empty, as in "Q2 2023-24|refused by the portal|AD03|C3.pdf|".
    void add(const jobs::PeriodOutcome& outcome) override {
        rows.push_back(outcome.period + "|" + jobs::statusWords(outcome.status) + "|" +
                       outcome.arn + "|" + outcome.document + "|" +
                       outcome.file.filename().string());
    }
    // Grows over several runs until the test clears it.
    std::vector<std::string> rows;
};

TEST_F(Drc3RunTest, SearchesTheFourQuartersWithTheirExactDatesAndEnds) {
    // The financial year begins in April, so the fourth quarter of 2023-24 falls in January to
    // March 2024.
    const std::vector<std::string> ranges = {"01/04/2023 - 30/06/2023", "01/07/2023 - 30/09/2023",
                                             "01/10/2023 - 31/12/2023", "01/01/2024 - 31/03/2024"};
    // The short and the long form of the year must lead to the same dates. Each gets a fresh
    // status, so the events of one run do not mix with those of the other.
    for (const std::string year : {"2023-24", "2023-2024"}) {
        SCOPED_TRACE(year);
        RecordingStatus recorded;
        context.status = &recorded;
        context.request.financial_year = year;
        useScenario({{"drc03", {{"cases", json::array()}}}});
        jobs::startDRC3(context);

        const auto searches = requestsTo(searchPath, 4);
        ASSERT_EQ(searches.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(searches[i].at("method"), "POST");
            // A date takes 10 characters and " - " another 3, so the last day starts at 13:
            // "01/04/2023 - 30/06/2023" gives "01/04/2023" and "30/06/2023".
            const auto first = ranges[i].substr(0, 10);
            const auto last = ranges[i].substr(13);
            // The body's members in this order, exactly.
            EXPECT_EQ(searches[i].at("body"), R"({"caseTypeCd":"ADJVP","startDate":")" + first +
                                                  R"(","endDate":")" + last + R"("})");
        }
        EXPECT_EQ(recorded.texts("period"), ranges);
        std::vector<std::string> printed;
        for (const auto& range : ranges) {
            // Four lines per quarter: the range, the banner, the reply's list and the banner
            // again. A quarter without cases prints "[]".
            printed.insert(printed.end(), {range, searchBanner, "[]", searchBanner});
        }
        EXPECT_EQ(recorded.texts("print"), printed);
        // Quarters without a case add nothing to the progress, even though all four were searched.
        EXPECT_EQ(recorded.progress(), Fraction(0));
        const auto events = recorded.events();
        // Guards the step back of three from the end below.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(), "processing: Downloading DRC-3 Filed PDFs..");
        // The order counts: first the tally, then the final status line, and the closing last.
        EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
                  (std::vector<std::string>{
                      "debug: DRC-03 documents: 0 saved, 0 not downloaded, 0 skipped",
                      "processing: Downloaded DRC-3 PDFs", "close"}));
    }
}

// A document a later sitting takes for whole.
std::string wholePdf(const std::string& name) {
    // The name inside makes the contents differ, so bytes saved under the wrong document's name
    // would show.
    return "%PDF-1.4 " + name + "\n%%EOF\n";
}

TEST_F(Drc3RunTest, SplitsEachQuarterOverItsCasesAndDocuments) {
    // Q1: one case of one document. Q2: a case of one document and a case of
    // four, whose third the hash reply leaves out (the portal then refuses it
    // without a hash). Q3: no case. Q4: a case that lists no documents.
    json fourListed = json::array();
    for (const char* id : {"C1", "C2", "C3", "C4"}) {
        fourListed.push_back({{"id", id}, {"docName", std::string(id) + ".pdf"}});
    }
    // The dates sit on the edges of their quarters: 01/07/2023 and 30/09/2023 both belong to Q2,
    // 01/04/2023 to Q1 and 31/03/2024 to Q4.
    json fourCase = caseOf("30/09/2023", "AD03",
                           {documentOf("C1", wholePdf("c1")), documentOf("C2", wholePdf("c2")),
                            documentOf("C4", wholePdf("c4"))});
    // Replaces the list that caseOf made from three documents with one of four, so C3 is listed
    // although the case holds no hash for it.
    fourCase["itemJson"] = itemJsonListing(fourListed);
    json challan = documentOf("A1", wholePdf("a1"));
    // The shown name now differs from the id: the report row carries this name, while the file on
    // disk is still called A1.pdf.
    challan["docName"] = "Challan_CPIN23062700118745.pdf";
    const json scenario = {
        {"drc03",
         {{"cases",
           {caseOf("01/04/2023", "AD01", {challan}),
            caseOf("01/07/2023", "AD02", {documentOf("B1", wholePdf("b1"))}), fourCase,
            caseOf("31/03/2024", "AD04", {})}}}},
        {"documents", {{"C3", {{"text", wholePdf("c3")}, {"hash", "needed+/="}}}}}};
    useScenario(scenario);
    RecordedPeriods periods;
    context.record = &periods;
    jobs::startDRC3(context);

    // A row per document, named by its quarter, case and document; a quarter
    // without a case and a case without documents have one row each.
    const auto reportRows = [](const std::string& saved) {
        // The status of the good documents is a parameter, so the same table serves the first
        // sitting and the second; the refused and the empty rows read alike in both.
        return std::vector<std::string>{
            "Q1 2023-24|" + saved + "|AD01|Challan_CPIN23062700118745.pdf|A1.pdf",
            "Q2 2023-24|" + saved + "|AD02|B1.pdf|B1.pdf",
            "Q2 2023-24|" + saved + "|AD03|C1.pdf|C1.pdf",
            "Q2 2023-24|" + saved + "|AD03|C2.pdf|C2.pdf",
            "Q2 2023-24|refused by the portal|AD03|C3.pdf|",
            "Q2 2023-24|" + saved + "|AD03|C4.pdf|C4.pdf",
            "Q3 2023-24|no return for the period|||",
            "Q4 2023-24|no return for the period|AD04||",
        };
    };
    EXPECT_EQ(periods.rows, reportRows("downloaded"));

    // A quarter weighs 20, split evenly over its cases and then over their documents. Q2 has two
    // cases of 10 each, and the second splits into four times 5/2. Q3 has no case and adds no
    // share; the case of Q4 without documents adds its 20 whole. The values are exact fractions,
    // so no rounding enters the comparison.
    EXPECT_EQ(status.shares(), (std::vector<Fraction>{20, 10, Fraction(5, 2), Fraction(5, 2),
                                                      Fraction(5, 2), Fraction(5, 2), 20}));
    // C3 was refused, so it leaves neither a document nor a partial file.
    EXPECT_EQ(filesBelow(documentFolder()),
              (std::vector<std::string>{"A1.pdf", "B1.pdf", "C1.pdf", "C2.pdf", "C4.pdf"}));
    EXPECT_EQ(fileText(documentFolder() / "C4.pdf"), wholePdf("c4"));

    // One hash query per case with documents, its ids in dcupdtls order.
    const auto hashQueries = requestsTo(hashesPath, 3 + 4 + 6);
    // Three queries for four cases, because AD04 lists no documents. The sum above counts the
    // requests of the whole run: 3 hash queries, 4 searches and 6 downloads.
    ASSERT_EQ(hashQueries.size(), 3u);
    EXPECT_EQ(hashQueries[2].at("body"), R"({"arn":"AD03","docIdList":["C1","C2","C3","C4"]})");
    const auto downloads = queriesOf(requestsTo(documentPath));
    // The downloads run A1, B1, C1, C2, C3, C4, so index 3 is C2 and index 4 is C3. With no hash
    // in the reply the "eh" part is left out altogether, not sent empty.
    ASSERT_EQ(downloads.size(), 6u);
    EXPECT_EQ(downloads[4], "docId=C3&arn=AD03");
    EXPECT_EQ(downloads[3].rfind("docId=C2&arn=AD03&eh=", 0), 0u) << downloads[3];

    const auto printed = status.texts("print");
    // The printed text ends in a space, and the comparison is exact. Five of the six documents
    // were saved.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "downloaded "), 5);
    EXPECT_TRUE(status.has("print: not downloaded \"C3\": the portal answered HTTP 403"));
    EXPECT_TRUE(status.has("debug: DRC-03 documents: 5 saved, 1 not downloaded, 0 skipped"));
    EXPECT_TRUE(status.has("close"));

    // A list's second sitting finds the documents whole: its rows say so in
    // the same columns.
    const jobs::ListPolicy listPolicy;
    context.policy = listPolicy;
    // Rows of the first sitting would otherwise stand before those of the second. C3 was never
    // saved, so it is asked for and refused again.
    periods.rows.clear();
    useScenario(scenario);
    jobs::startDRC3(context);
    EXPECT_EQ(periods.rows, reportRows("already there"));
}

TEST_F(Drc3RunTest, HostileIdsAreNeitherRequestedNorWritten) {
    // Seven entries, of which one is usable. The others would climb out of the folder, hold a
    // separator, look like a drive, or have an empty or absent id.
    const json listed = {{{"id", "../x"}}, {{"id", ".."}}, {{"id", "a\\b"}},
                         {{"id", "C:x"}},  {{"id", ""}},   {{"docName", "no id.pdf"}},
                         {{"id", "ok"}}};
    // The case is built with the one good document, so the portal can serve it, and its list is
    // then exchanged for the seven entries.
    json hostile = caseOf("10/05/2023", "AD09", {documentOf("ok", "%PDF ok")});
    hostile["itemJson"] = itemJsonListing(listed);
    useScenario({{"drc03", {{"cases", {hostile}}}}});
    // The quarter's 20 splits into seven shares of 20/7, which as fractions add up to exactly 20.
    jobs::startDRC3(context);

    const auto downloads = queriesOf(requestsTo(documentPath, 4 + 1 + 1));
    // The sum above stands for 4 searches, 1 hash query and 1 download: a skipped id must not even
    // be requested.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].rfind("docId=ok&arn=AD09&eh=", 0), 0u) << downloads[0];
    // Searches from the root and not from the document folder, so a file written one or more
    // levels up would be seen as well.
    EXPECT_EQ(filesBelow(root.path()), std::vector<std::string>{"Torvane/DRC03_PDF/ok.pdf"});
    const auto skipped = ofKind(status.texts("print"), "skipped document ");
    EXPECT_EQ(skipped.size(), 6u);
    EXPECT_TRUE(status.has("print: skipped document \"../x\": the id holds a path separator"));
    EXPECT_TRUE(status.has("print: skipped document (no id): the entry has no id"));
    // Every document, skipped or not, carries its share.
    EXPECT_EQ(status.progress(), Fraction(20));
    EXPECT_TRUE(status.has("debug: DRC-03 documents: 1 saved, 0 not downloaded, 6 skipped"));
}

TEST_F(Drc3RunTest, AFailedRequestKeepsTheEarlierCopyAndALaterGoodOneReplacesIt) {
    // Both ids have an earlier copy: D1 shows that a good reply replaces it, D2 that a broken one
    // does not.
    writeFile(documentFolder() / "D1.pdf", "old D1");
    writeFile(documentFolder() / "D2.pdf", "old D2");
    const std::string longBody(64 * 1024, 'x');
    // D1 is listed in two cases, so it is asked for twice. The scripted replies are used in turn:
    // status 500 for the first D1, a good document for the second, and for D2 a body of 65536
    // bytes cut off after 1000.
    auto scenario = json{{"drc03",
                          {{"cases",
                            {caseOf("01/05/2023", "AD11", {documentOf("D1", "")}),
                             caseOf("02/05/2023", "AD12", {documentOf("D1", "")}),
                             caseOf("03/08/2023", "AD13", {documentOf("D2", "")})}}}},
                         {"replies",
                          {{documentPath,
                            {{{"status", 500}, {"raw", "<html>busy</html>"}},
                             {{"raw", "%PDF new D1"}},
                             {{"raw", longBody}, {"drop_after", 1000}}}}}}};
    useScenario(scenario);

    // A refusal with an HTTP status is noted and the run goes on, while a connection lost in
    // mid-document ends it with an exception.
    EXPECT_THROW(jobs::startDRC3(context), portal::PortalTransportError);
    EXPECT_TRUE(status.has("print: not downloaded \"D1\": the portal answered HTTP 500"));
    EXPECT_EQ(fileText(documentFolder() / "D1.pdf"), "%PDF new D1");
    EXPECT_EQ(fileText(documentFolder() / "D2.pdf"), "old D2");
    // The 1000 bytes of D2 that did arrive leave no partial file behind.
    EXPECT_EQ(filesBelow(documentFolder()), (std::vector<std::string>{"D1.pdf", "D2.pdf"}));
    // The interrupted D2 is in none of the counts: the one saved and the one not downloaded are
    // the two requests for D1.
    EXPECT_TRUE(status.has(
        "debug: DRC-03 documents: 1 saved, 1 not downloaded, 0 skipped; the run stopped early"));
    // The failure policy: the window keeps the run's last state, no on_close.
    EXPECT_FALSE(status.has("close"));
    EXPECT_EQ(status.texts("processing").back(), "Downloading DRC-3 Filed PDFs..");
}

TEST_F(Drc3RunTest, RepliesWithStatus200ThatAreNoDocumentAreCountedAndNotSaved) {
    // The portal's faults that come with status 200, among good documents of
    // the same case; F2 has an earlier good copy that must stay.
    writeFile(documentFolder() / "F2.pdf", "%PDF earlier F2");
    // Makes a listed document whose download gets the given reply in place of a document's text.
    const auto faulty = [](const std::string& id, const json& reply) {
        json document = documentOf(id, "");
        document["reply"] = reply;
        return document;
    };
    // A failure in the JSON body, not in the HTTP status; its message has to reach the operator.
    const json envelope = {
        {"status", 0},
        {"error", {{"errorCode", "DWN5001"}, {"message", "The document could not be prepared."}}}};
    useScenario(
        {{"drc03",
          {{"cases",
            {caseOf("12/05/2023", "AD31",
                    {documentOf("G1", "%PDF g1"), faulty("F1", {{"raw", ""}}),
                     faulty("F2", {{"raw", "<!DOCTYPE html>\n<html><body>Session expired. Please "
                                           "login again.</body></html>"}}),
                     faulty("F3", {{"body", envelope}}), documentOf("G2", "%PDF g2")}),
             caseOf("20/08/2023", "AD32", {documentOf("G3", "%PDF g3")})}}}}});
    // The five documents in the first quarter's case weigh 4 each and the single one in the second
    // quarter 20, so the run reaches 40 although three are refused.
    jobs::startDRC3(context);

    EXPECT_EQ(filesBelow(documentFolder()),
              (std::vector<std::string>{"F2.pdf", "G1.pdf", "G2.pdf", "G3.pdf"}));
    // The web page must not overwrite the good copy, which is why a reply has to be judged before
    // it takes the final name.
    EXPECT_EQ(fileText(documentFolder() / "F2.pdf"), "%PDF earlier F2");
    EXPECT_EQ(fileText(documentFolder() / "G2.pdf"), "%PDF g2");
    // 4 searches, 2 hash queries and 6 downloads: a faulty reply is not asked for a second time,
    // and it does not stop the documents after it.
    EXPECT_EQ(requestsTo(documentPath, 4 + 2 + 6).size(), 6u);

    const auto printed = status.texts("print");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "downloaded "), 3);
    EXPECT_EQ(ofKind(printed, "not downloaded "),
              (std::vector<std::string>{
                  "not downloaded \"F1\": the portal sent an empty reply",
                  "not downloaded \"F2\": the portal sent a web page instead of the document",
                  "not downloaded \"F3\": the portal sent an error reply instead of the "
                  "document: The document could not be prepared."}));
    EXPECT_EQ(ofKind(status.texts("debug"), "not downloaded \"F3\"").size(), 1u);
    // A refused document still carries its share; the run ends as usual.
    EXPECT_EQ(status.progress(), Fraction(40));
    EXPECT_TRUE(status.has("debug: DRC-03 documents: 3 saved, 3 not downloaded, 0 skipped"));
    EXPECT_TRUE(status.has("close"));
}

TEST_F(Drc3RunTest, CompressedRepliesAreDecodedAtEveryStep) {
    const json record = {
        {"arn", "AD21"},
        {"appItem",
         {{"itemJson", itemJsonListing({{{"id", "Z1"}, {"docName", "z1.pdf"}},
                                        {{"id", "Z2"}, {"docName", "z2.pdf"}}})}}}};
    // Different letters and lengths, so that a swapped or shortened document cannot pass for the
    // right one.
    const std::string first = "%PDF-1.4 " + std::string(5000, 'a');
    const std::string second = "%PDF-1.4 " + std::string(7000, 'b');
    // Gzip and Brotli both occur among the searches and the downloads. The hash reply names Z1
    // alone; its "+", "/" and "=" must travel as %2B, %2F and %3D, since a bare plus in a query
    // can be read as a space.
    useScenario(
        {{"replies",
          {{searchPath,
            {{{"body", json::array({record})}, {"encoding", "gzip"}},
             {{"body", json::array()}, {"encoding", "br"}}}},
           {hashesPath, {{{"body", {{"Z1", "h+/="}}}, {"encoding", "gzip"}}}},
           {documentPath,
            {{{"raw", first}, {"encoding", "gzip"}}, {{"raw", second}, {"encoding", "br"}}}}}}});
    jobs::startDRC3(context);

    // Compared inside EXPECT_TRUE, so a failure does not print thousands of bytes as EXPECT_EQ
    // would.
    EXPECT_TRUE(fileText(documentFolder() / "Z1.pdf") == first);
    EXPECT_TRUE(fileText(documentFolder() / "Z2.pdf") == second);
    // The hash from the reply goes back form-encoded; Z2 has none.
    EXPECT_EQ(queriesOf(requestsTo(documentPath, 4 + 1 + 2)),
              (std::vector<std::string>{"docId=Z1&arn=AD21&eh=h%2B%2F%3D", "docId=Z2&arn=AD21"}));
    EXPECT_TRUE(status.has("close"));
}

TEST_F(Drc3RunTest, ASearchReplyThatIsNoListEndsTheRunNamingTheQuarter) {
    // An error status, a list wrapped in an object, and text that is not JSON. The last two come
    // without an error status, so the status alone cannot decide.
    const json notALists[] = {
        {{"status", 401}, {"body", {{"status", 0}, {"error", {{"errorCode", "AUTH4033"}}}}}},
        {{"body", {{"cases", json::array()}}}},
        {{"raw", "<html>Access denied</html>"}},
    };
    for (const auto& notAList : notALists) {
        SCOPED_TRACE(notAList.dump());
        RecordingStatus recorded;
        context.status = &recorded;
        // The first quarter gets a proper empty list and the second the bad reply, so the message
        // must name 01/07/2023 - 30/09/2023.
        useScenario({{"replies", {{searchPath, {{{"body", json::array()}}, notAList}}}}});
        EXPECT_THROW(jobs::startDRC3(context), jobs::Drc3ReplyError);

        const std::string text = "The DRC-03 case search for 01/07/2023 - 30/09/2023 did not "
                                 "answer with a list of cases.";
        EXPECT_EQ(recorded.texts("processing").back(), text);
        EXPECT_TRUE(recorded.has("debug: " + text));
        // Without the closing, the message stays as the last thing shown.
        EXPECT_FALSE(recorded.has("close"));
        // The run stops at the bad reply: the third and fourth quarters are not searched.
        EXPECT_EQ(requestsTo(searchPath, 2).size(), 2u);
    }
}

TEST_F(Drc3RunTest, ACaseRecordWithoutItsDocumentListEndsTheRunWithoutAnyDownload) {
    // The portal sends itemJson as text that itself holds JSON, hence the dump(): the run has to
    // parse it a second time, and each parse can fail on its own.
    const auto listing = [](const json& item) {
        return json{{"arn", "AD41"}, {"appItem", {{"itemJson", item.dump()}}}};
    };
    // The faults range over every level: no arn, no appItem, itemJson that is a number or broken
    // text, a missing dcupdtls, one that is a string instead of a list, and a record that is no
    // object at all.
    const json records[] = {
        {{"appItem", {{"itemJson", itemJsonListing(json::array())}}}}, // no arn
        {{"arn", "AD41"}},
        {{"arn", "AD41"}, {"appItem", {{"itemJson", 42}}}},
        {{"arn", "AD41"}, {"appItem", {{"itemJson", "{not json"}}}},
        // Text the reply's nesting limit cannot see: a number no double holds,
        // and a document id nested far deeper than any reply may be.
        {{"arn", "AD41"}, {"appItem", {{"itemJson", "{\"vp\":1e999}"}}}},
        {{"arn", "AD41"},
         {"appItem",
          {{"itemJson", R"({"vp":{"pysum":{"dcupdtls":[{"id":)" + std::string(100000, '[') +
                            std::string(100000, ']') + "}]}}}"}}}},
        listing({{"vp", {{"pysum", json::object()}}}}),
        listing({{"vp", {{"pysum", {{"dcupdtls", "D1"}}}}}}),
        "a case as text",
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.dump());
        RecordingStatus recorded;
        context.status = &recorded;
        useScenario({{"replies", {{searchPath, {{{"body", json::array({record})}}}}}}});
        EXPECT_THROW(jobs::startDRC3(context), jobs::Drc3ReplyError);
        // The whole record is judged before the first hash query or download, so a bad one leads
        // to neither.
        EXPECT_TRUE(requestsTo(documentPath, 1).empty());
        EXPECT_TRUE(requestsTo(hashesPath).empty());
        EXPECT_FALSE(recorded.has("close"));
    }
}

TEST_F(Drc3RunTest, AFinancialYearThatGivesNoDatesEndsWithAnErrorBoxBeforeAnySearch) {
    // No year, an empty one, a missing second half, a wrong separator, letters, years that do not
    // follow each other, a third part, and a line break inside.
    const std::optional<std::string> years[] = {std::nullopt, "",        "2023",       "2023/24",
                                                "abcd-ef",    "2023-25", "2023-24-25", "2023-\n24"};
    for (const auto& year : years) {
        SCOPED_TRACE(year.value_or("(none)"));
        RecordingStatus recorded;
        context.status = &recorded;
        context.request.financial_year = year;
        useScenario(json::object());
        // Unlike a bad reply, a bad year is told to the operator and the run then returns
        // normally, closing as usual.
        EXPECT_NO_THROW(jobs::startDRC3(context));

        const auto events = recorded.events();
        // Must stop the test on a mismatch, because the next line reads the second event.
        ASSERT_EQ(events.size(), 5u);
        // Taken from the run's own event and then expected word for word in the status line, the
        // debug line and the error box. The test thus fixes that all three agree, not how the
        // message is worded.
        const std::string message = events[1].substr(std::string("processing: ").size());
        EXPECT_EQ(events, (std::vector<std::string>{"processing: Downloading DRC-3 Filed PDFs..",
                                                    "processing: " + message, "debug: " + message,
                                                    "error box: " + message, "close"}));
        EXPECT_NE(message.find("2023-24"), std::string::npos) << "tells the form: " << message;
        // One of the years holds a line break, which must not be carried into the message.
        EXPECT_EQ(message.find('\n'), std::string::npos);
        // Nothing reached the portal, so the year is checked before the first search.
        EXPECT_TRUE(journal().empty());
    }
}

} // namespace
} // namespace corvath::testing
