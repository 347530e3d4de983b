/*
 * Splits CSV text in one forward pass over a shared position. records() starts a record as long as
 * text is left, readRecord gathers fields until a line end, and readField leaves the position on
 * whatever ended the field, which tells readRecord whether to go on. quotedCsvField goes the other
 * way and wraps a field so that its separators, quotes and line breaks survive being read back.
 */
#include "jobs/files/CsvRecords.h"

namespace corvath::jobs {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

class CsvSplitter {
  public:
    CsvSplitter(std::string_view text, char separator) : text_(text), separator_(separator) {}

    std::vector<CsvRecord> records(int firstRow) {
        std::vector<CsvRecord> records;
        int row = firstRow;
        // A line end at the very end starts no further record, while an empty line in between
        // gives a record with one empty field.
        while (at_ < text_.size()) {
            CsvRecord record;
            record.row = row++;
            readRecord(record);
            records.push_back(std::move(record));
            if (records.back().unclosedQuote)
                break;
        }
        return records;
    }

  private:
    void readRecord(CsvRecord& record) {
        for (;;) {
            std::string field;
            const std::size_t begin = at_;
            const bool closed = readField(field);
            record.fields.push_back(std::move(field));
            record.spans.push_back({begin, at_});
            if (!closed) {
                record.unclosedQuote = true;
                return;
            }
            if (at_ < text_.size() && text_[at_] == separator_) {
                // A separator promises another field, so a text ending in one gets an empty last
                // field.
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '\r')
                ++at_;
            if (at_ < text_.size() && text_[at_] == '\n')
                ++at_;
            return;
        }
    }

    // Leaves at_ on the separator or line end after the field; false when
    // the text ends inside quotes.
    bool readField(std::string& field) {
        std::size_t start = at_;
        while (start < text_.size() && isBlank(text_[start]))
            ++start;
        if (start >= text_.size() || text_[start] != '"') {
            // Starts at at_, not at start, so the blanks in front of an unquoted field are kept.
            while (at_ < text_.size() && text_[at_] != separator_ && !isLineEnd(text_[at_]))
                field += text_[at_++];
            return true;
        }
        at_ = start + 1;
        for (;;) {
            if (at_ >= text_.size())
                return false;
            const char c = text_[at_++];
            if (c != '"') {
                field += c;
            } else if (at_ < text_.size() && text_[at_] == '"') {
                field += '"';
                ++at_;
            } else {
                break;
            }
        }
        // Blanks alone after the closing quote are dropped, but other text is kept together with
        // its blanks: "ab" cd gives ab cd.
        std::string tail;
        while (at_ < text_.size() && text_[at_] != separator_ && !isLineEnd(text_[at_]))
            tail += text_[at_++];
        if (tail.find_first_not_of(" \t") != std::string::npos)
            field += tail;
        return true;
    }

    // Only a view, so the text must outlive the splitter; the records hold copies of their fields.
    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<CsvRecord> splitCsvRecords(std::string_view text, char separator, int firstRow) {
    return CsvSplitter(text, separator).records(firstRow);
}

std::string quotedCsvField(std::string_view field) {
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace corvath::jobs
