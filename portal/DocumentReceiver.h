#pragma once

#include "portal/DocumentFile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvath::portal {

class FilesInFlight;

// What the first bytes of a body say it is. Blanks (and a UTF-8 byte order
// mark) before them do not count.
enum class BodyStart {
    Undecided, // nothing but blanks so far, and more may come
    Document,  // anything that is neither of the below: a PDF, another binary
    Blank,     // the whole body is empty or blank
    Markup,    // begins with "<": a web page ("<!DOCTYPE", "<html")
    Json,      // begins with "{" or "[": the portal's reply envelope
};

// Reads a body's first bytes piece by piece until one decides; every byte is
// looked at once, however the body is cut.
class BodyStartReader {
  public:
    // Undecided until a byte of this piece or an earlier one decided.
    BodyStart read(std::string_view piece);
    // No more will come: what the body was, Undecided never.
    BodyStart end() const;

  private:
    std::size_t seen_ = 0;
    std::size_t markMatched_ = 0; // bytes of the byte order mark at the start
    BodyStart decided_ = BodyStart::Undecided;
};

// Takes the reply to a document request as it streams in and decides, from
// its status and its first bytes, whether it is the document. A document
// goes on to a DocumentFile, which puts it under its name only once whole;
// anything else is kept only as far as its refusal needs, and never reaches
// the folder. Nothing is created (not even the folder) before the reply
// shows it is a document.
class DocumentReceiver {
  public:
    DocumentReceiver(std::filesystem::path target, FilesInFlight* inFlight);

    // `status`: the HTTP status of the reply the piece belongs to.
    void take(long status, std::string_view piece);
    // The transfer ended with the whole body: commits the document, or
    // throws DocumentRefused saying what came instead.
    void finish(long status);

  private:
    enum class State { Undecided, Writing, Refusing };

    void startWriting();
    void refuse(BodyStart start, long status);
    void keep(std::string_view piece);
    [[noreturn]] void throwRefusal() const;

    std::filesystem::path target_;
    FilesInFlight* inFlight_;
    State state_ = State::Undecided;
    // Blanks that came before the body showed what it is; they belong to a
    // document that begins with them.
    std::string pending_;
    BodyStartReader start_;
    std::optional<DocumentFile> file_;
    std::optional<BodyStart> refused_;
    long refusedStatus_ = 0;
    // The start of a refused body: for the log, and an error reply's message.
    std::string kept_;
    std::size_t keepLimit_ = 0;
};

} // namespace corvath::portal
