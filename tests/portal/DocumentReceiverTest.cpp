// The decision whether a reply is the document, as its bytes arrive in
// pieces of any size: the bytes that decide may be split over pieces.
#include "portal/DocumentReceiver.h"
#include "portal/DocumentErrors.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corvath::portal;
using corvath::testing::fileText;
using corvath::testing::namesIn;

namespace {

// What became of a body: the file's text, or the kind of refusal.
struct Outcome {
    std::optional<std::string> saved;
    std::optional<DocumentRefused::Kind> refused;
    bool operator==(const Outcome&) const = default;
};

Outcome receive(const std::filesystem::path& folder, const std::string& body,
                std::size_t pieceSize) {
    DocumentReceiver receiver(folder / "D1.pdf", nullptr);
    try {
        for (std::size_t offset = 0; offset < body.size(); offset += pieceSize) {
            receiver.take(200, std::string_view(body).substr(offset, pieceSize));
        }
        receiver.finish(200);
    } catch (const DocumentRefused& refusal) {
        EXPECT_TRUE(namesIn(folder).empty());
        return {std::nullopt, refusal.kind()};
    }
    Outcome outcome{fileText(folder / "D1.pdf"), std::nullopt};
    std::filesystem::remove(folder / "D1.pdf");
    return outcome;
}

} // namespace

TEST(DocumentReceiver, DecidesAlikeHoweverTheBodyIsCutIntoPieces) {
    using Kind = DocumentRefused::Kind;
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    const std::string manyBlanks(70 * 1024, ' ');
    struct Row {
        std::string body;
        Outcome expected;
    };
    const std::vector<Row> rows = {
        {"%PDF-1.7 x", {"%PDF-1.7 x", std::nullopt}},
        {" \r\n%PDF-1.7 x", {" \r\n%PDF-1.7 x", std::nullopt}},
        {"", {std::nullopt, Kind::EmptyReply}},
        {" \n\t ", {std::nullopt, Kind::EmptyReply}},
        {byteOrderMark, {std::nullopt, Kind::EmptyReply}},
        {byteOrderMark + "  <!DOCTYPE html>", {std::nullopt, Kind::WebPage}},
        {"\n\n<html>", {std::nullopt, Kind::WebPage}},
        {" {\"status\":0}", {std::nullopt, Kind::ErrorReply}},
        {"[]", {std::nullopt, Kind::ErrorReply}},
        // Only the start of a byte order mark: not one, so a document.
        {"\xEF\xBB", {"\xEF\xBB", std::nullopt}},
        {"\xEF\xBB"
         "A",
         {"\xEF\xBB"
          "A",
          std::nullopt}},
        // Blanks far beyond what a page puts before its markup: not clearly
        // a page, so kept as the document it claims to be.
        {manyBlanks + "<", {manyBlanks + "<", std::nullopt}},
    };
    corvath::testing::TempDir folder("corvath-receiver");
    for (const auto& row : rows) {
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
            SCOPED_TRACE(row.body.substr(0, 20) + " in pieces of " + std::to_string(pieceSize));
            const Outcome outcome = receive(folder.path(), row.body, pieceSize);
            EXPECT_EQ(outcome.refused, row.expected.refused);
            EXPECT_TRUE(outcome.saved == row.expected.saved);
        }
    }
}
