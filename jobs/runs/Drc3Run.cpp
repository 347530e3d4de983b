/*
 * Runs the DRC-03 job: searches the portal once per quarter, fetches the document hashes of each
 * case that lists documents, and saves those documents as PDFs named after their ids. startDRC3
 * works out the quarters, readies the folder and drives one Drc3Run, whose calls go down from
 * quarter to case to document, one after the other. Counts gathered on the way become the closing
 * summary, and report rows are recorded as outcomes become known. A cancel check opens each level
 * and comes first in the handlers around portal calls, so a cancelled run is not mistaken for a
 * portal failure.
 */
#include "jobs/runs/Drc3Run.h"

#include "jobs/files/FolderCheck.h"
#include "jobs/files/WholeFiles.h"
#include "jobs/runs/Drc3Case.h"
#include "jobs/runs/Drc3Quarters.h"
#include "os/Utf8Path.h"
#include "portal/API.h"
#include "portal/DocumentErrors.h"
#include "portal/DocumentFile.h"
#include "portal/DocumentFileName.h"
#include "portal/FilesInFlight.h"
#include "portal/PortalError.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvath::jobs {

namespace {

using Json = portal::API::Json;

const std::string kRunningText = "Downloading DRC-3 Filed PDFs..";
constexpr const char* searchBanner = "================== Search Result=============";
constexpr const char* documentsStart = "==============ENCRPT DOCS Start===============";
constexpr const char* documentsEnd = "==============ENCRPT DOCS Ends===============";

// Each quarter's share of the run's 80 progress points.
const Fraction pointsAvailable{20};

// A null id would print as the JSON word null, hence the words in its place. Any other id keeps
// its JSON form, so the text "12" shows with its quotes and the number 12 without.
std::string shownId(const CaseDocument& document) {
    return document.idValue.is_null() ? "(no id)" : shownValue(document.idValue);
}

// What the operator reads at the end: which documents are on disk and which
// are not.
struct DocumentCounts {
    int saved = 0;
    int notDownloaded = 0;
    int skipped = 0;
    // Whole from an earlier sitting, where the policy resumes.
    int alreadyThere = 0;

    std::string summary() const {
        std::string text = "DRC-03 documents: " + std::to_string(saved) + " saved, " +
                           std::to_string(notDownloaded) + " not downloaded, " +
                           std::to_string(skipped) + " skipped";
        if (alreadyThere > 0)
            text += ", " + std::to_string(alreadyThere) + " already there";
        return text;
    }
};

// Catches, of the portal's failures: a case search's ReplyError, turned into
// "not a list" (Drc3ReplyError), which ends the run; a DocumentRefused, counted
// as a document not downloaded. Anything else ends the run after its counts
// are logged (startDRC3).
class Drc3Run {
  public:
    // Keeps references only, so both the context and the API client must outlive the run.
    Drc3Run(const RunContext& context, portal::API& api) : context_(context), api_(api) {}

    void searchQuarter(const SearchQuarter& quarter);
    const DocumentCounts& counts() const { return counts_; }

  private:
    void downloadCase(const std::string& quarter, const Json& caseRecord, Fraction result_points);
    void downloadDocument(const std::string& quarter, const Drc3Case& found,
                          const CaseDocument& document, const Json& hashes);
    // A line for the operator and the log alike.
    void report(const std::string& text) {
        context_.status->print(text);
        context_.status->debug(text);
    }
    // A row of the report: the quarter searched, and the case and document
    // where there is one.
    void record(const std::string& quarter, PeriodStatus status, std::string reason,
                const Drc3Case* found = nullptr, const CaseDocument* document = nullptr,
                const std::filesystem::path& file = {}) {
        PeriodOutcome outcome;
        outcome.job = context_.request.module_type;
        outcome.period = quarter;
        outcome.status = status;
        outcome.reason = std::move(reason);
        if (found)
            outcome.arn = found->arn.value_or("");
        if (document)
            outcome.document = document->docName ? *document->docName : shownId(*document);
        outcome.file = file;
        // The error code keeps a failed size lookup from throwing: the row is still recorded, just
        // without a size.
        std::error_code error;
        if (!file.empty())
            if (const auto size = std::filesystem::file_size(file, error); !error)
                outcome.size = size;
        context_.recordPeriod(outcome);
    }
    // A document that is already whole is done, and a copy that is not is
    // moved out of the way of the new one.
    bool alreadyThere(const std::string& quarter, const Drc3Case& found,
                      const CaseDocument& document);

    const RunContext& context_;
    portal::API& api_;
    DocumentCounts counts_;
};

void Drc3Run::searchQuarter(const SearchQuarter& quarter) {
    context_.cancel->throwIfCancelled();
    const std::string dates = quarter.firstDay + " - " + quarter.lastDay;
    // The status gets the period as search dates, "01/10/2023 - 31/12/2023", while report rows
    // carry the quarter's name, "Q3 2023-24"; periodPlace takes either form.
    context_.status->period(dates);
    context_.status->print(dates);

    // An error envelope, a lapsed session's page: nothing there can be
    // counted as cases, and going on would report a year without its cases.
    const auto notAList = [&] {
        const std::string text =
            "The DRC-03 case search for " + dates + " did not answer with a list of cases.";
        context_.status->processing(text);
        context_.status->debug(text);
        return Drc3ReplyError(text);
    };
    Json reply;
    try {
        reply = api_.getDRC3_CaseSearch(quarter.firstDay, quarter.lastDay);
    } catch (const portal::ReplyError&) {
        // If the run was cancelled meanwhile, that ends it here, and no complaint about the search
        // is shown.
        context_.cancel->throwIfCancelled();
        throw notAList();
    }
    context_.status->print(searchBanner);
    context_.status->print(shownValue(reply));
    context_.status->print(searchBanner);
    if (!reply.is_array()) {
        throw notAList();
    }
    if (reply.empty()) {
        record(quarter.name, PeriodStatus::NoReturn, "no DRC-03 case in the quarter");
        return;
    }
    // The empty list has returned above, so the divisor is not zero. With 4 cases each gets 20/4 =
    // 5 points, and a case with 2 documents then gives each of them 5/2.
    const Fraction result_points = pointsAvailable / static_cast<std::int64_t>(reply.size());
    for (const Json& found : reply) {
        downloadCase(quarter.name, found, result_points);
    }
}

void Drc3Run::downloadCase(const std::string& quarter, const Json& caseRecord,
                           Fraction result_points) {
    context_.cancel->throwIfCancelled();
    const Drc3Case found = readCaseRecord(caseRecord);
    if (found.documents.empty()) {
        // Its share still counts, so every quarter with cases fills its 20.
        context_.status->debug("DRC-03 case " + shownValue(Json(found.arn.value_or(""))) +
                               " lists no documents");
        record(quarter, PeriodStatus::NoReturn, "the case lists no documents", &found);
        context_.status->addProgress(result_points);
        return;
    }
    const Json hashes = api_.getDRC3_encryptDocs(found.arn, found.idList());
    context_.status->print(documentsStart);
    context_.status->print(shownValue(hashes));
    context_.status->print(documentsEnd);
    // Calling find on a JSON value that is not an object just returns end(), so without this check
    // every document would be requested without a hash.
    if (!hashes.is_object()) {
        throw Drc3ReplyError("the document hashes of DRC-03 case " +
                             shownValue(Json(found.arn.value_or(""))) + " are not an object");
    }
    const Fraction doc_points = result_points / static_cast<std::int64_t>(found.documents.size());
    for (const CaseDocument& document : found.documents) {
        downloadDocument(quarter, found, document, hashes);
        // Added whenever downloadDocument returns, be the document saved, refused, skipped or
        // already there, so the documents together use up the case's share.
        context_.status->addProgress(doc_points);
    }
}

void Drc3Run::downloadDocument(const std::string& quarter, const Drc3Case& found,
                               const CaseDocument& document, const Json& hashes) {
    context_.cancel->throwIfCancelled();
    // The id becomes the file name, with .pdf added, so it is checked before a path is built. The
    // return below also guarantees that document.id holds a value wherever it is dereferenced
    // later, alreadyThere included.
    const auto unusable =
        document.id ? portal::unusableFileNameReason(*document.id) : "the entry has no id";
    if (unusable) {
        ++counts_.skipped;
        report("skipped document " + shownId(document) + ": " + *unusable);
        record(quarter, PeriodStatus::Failed, "skipped: " + *unusable, &found, &document);
        return;
    }
    // Checked before the request, so a document that is already whole costs no download.
    if (context_.policy.get().resumesWholeFiles() && alreadyThere(quarter, found, document))
        return;
    portal::API::Param hash;
    // An id with no entry leaves the hash empty, and the document is still requested.
    if (const auto entry = hashes.find(*document.id); entry != hashes.end()) {
        hash = portal::API::asParam(*entry);
    }
    try {
        api_.getDRC_document(found.arn, document.id, hash, document.docName);
    } catch (const portal::DocumentRefused& refusal) {
        context_.cancel->throwIfCancelled();
        ++counts_.notDownloaded;
        const std::string text = "not downloaded " + shownId(document) + ": " + refusal.reason();
        context_.status->print(text);
        // The excerpt of the portal's answer goes to the log only, through shownValue because it
        // may hold control characters or broken UTF-8.
        context_.status->debug(text + " " + shownValue(Json(refusal.bodyExcerpt())));
        record(quarter, PeriodStatus::RefusedByPortal, refusal.reason(), &found, &document);
        return;
    }
    ++counts_.saved;
    context_.status->print("downloaded ");
    context_.status->debug("saved " + *document.id + ".pdf");
    record(quarter, PeriodStatus::Downloaded, {}, &found, &document,
           api_.documentFolder() / (*document.id + ".pdf"));
}

// True means the document is finished with: counted, recorded and not to be requested. False means
// the caller goes on to download it.
bool Drc3Run::alreadyThere(const std::string& quarter, const Drc3Case& found,
                           const CaseDocument& document) {
    const auto file = api_.documentFolder() / (*document.id + ".pdf");
    if (isWholePdf(file)) {
        ++counts_.alreadyThere;
        context_.status->debug(os::printablePath(file) + " is already there");
        record(quarter, PeriodStatus::AlreadyThere, {}, &found, &document, file);
        return true;
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        const auto aside = moveAside(file);
        context_.status->debug(os::printablePath(file) + " is not whole; moved aside to " +
                               os::printablePath(aside));
    }
    return false;
}

} // namespace

void startDRC3(const RunContext& context) {
    context.status->processing(kRunningText);
    std::array<SearchQuarter, 4> quarters;
    // A bad year is told to the operator and ends the run without an exception, closing step
    // included. It needs no API client, so it is dealt with before the client is checked.
    try {
        quarters = drc3SearchQuarters(context.request.financial_year);
    } catch (const FinancialYearError& error) {
        context.status->processing(error.what());
        context.status->debug(error.what());
        context.status->errorBox(error.what());
        context.status->close();
        return;
    }
    if (!context.api) {
        throw std::logic_error("the DRC-03 run started before the API client was built");
    }
    portal::API& api = *context.api;
    // The program ends without unwinding when the window closes, so the
    // closing itself removes the document being written.
    const auto removeOnClose =
        context.cancel->whenCancelled([files = api.filesInFlight()] { files->removeAll(); });
    // The folder must be usable before leftovers are cleared from it, and clearing comes before
    // the first download so that it cannot hit a file this run is writing.
    waitUntilFolderCanTakeFiles(context, api.documentFolder(), kRunningText);
    if (const int removed = portal::DocumentFile::removeLeftovers(api.documentFolder());
        removed > 0) {
        context.status->debug("removed " + std::to_string(removed) +
                              " unfinished document file(s) left by an earlier run");
    }

    // Declared outside the try so that the counts so far can still be read in the handler.
    Drc3Run run(context, api);
    try {
        for (const auto& quarter : quarters) {
            run.searchQuarter(quarter);
        }
    } catch (const std::exception&) {
        // For a cancelled run this throws, so the summary is not logged and the cancel replaces
        // the caught exception. Otherwise the bare throw below passes the original exception on
        // unchanged.
        context.cancel->throwIfCancelled();
        context.status->debug(run.counts().summary() + "; the run stopped early");
        throw;
    }
    context.status->debug(run.counts().summary());
    context.status->processing("Downloaded DRC-3 PDFs");
    context.status->close();
}

} // namespace corvath::jobs
