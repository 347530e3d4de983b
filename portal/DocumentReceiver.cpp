#include "portal/DocumentReceiver.h"

#include "portal/DocumentErrors.h"
#include "portal/PortalError.h"
#include "portal/ReplyReading.h"

#include <algorithm>

namespace corvath::portal {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view blanks = " \t\r\n\f\v";

// How much of a refused answer is kept for the log.
constexpr std::size_t excerptSize = 200;
// An error reply is read for its message; the portal's are a few hundred
// bytes, and anything far longer is not read at all.
constexpr std::size_t errorReplyKept = 64 * 1024;
// A body that is still nothing but blanks after this much is taken for a
// document: it is not clearly a page or a reply, and the blanks are held in
// memory until then.
constexpr std::size_t undecidedLimit = 64 * 1024;

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

DocumentRefused::Kind refusalKind(BodyStart start) {
    switch (start) {
    case BodyStart::Blank:
        return DocumentRefused::Kind::EmptyReply;
    case BodyStart::Markup:
        return DocumentRefused::Kind::WebPage;
    case BodyStart::Json:
        return DocumentRefused::Kind::ErrorReply;
    case BodyStart::Undecided:
    case BodyStart::Document:
        break;
    }
    return DocumentRefused::Kind::ErrorStatus;
}

} // namespace

BodyStart BodyStartReader::read(std::string_view piece) {
    for (const char c : piece) {
        if (decided_ != BodyStart::Undecided) {
            break;
        }
        const std::size_t at = seen_++;
        if (at < byteOrderMark.size() && markMatched_ == at && c == byteOrderMark[at]) {
            ++markMatched_;
        } else if (markMatched_ > 0 && markMatched_ < byteOrderMark.size()) {
            decided_ = BodyStart::Document; // began like a byte order mark, was none
        } else if (blanks.find(c) == std::string_view::npos) {
            decided_ = c == '<'               ? BodyStart::Markup
                       : c == '{' || c == '[' ? BodyStart::Json
                                              : BodyStart::Document;
        }
    }
    return decided_;
}

BodyStart BodyStartReader::end() const {
    if (decided_ != BodyStart::Undecided) {
        return decided_;
    }
    const bool partMark = markMatched_ > 0 && markMatched_ < byteOrderMark.size();
    return partMark ? BodyStart::Document : BodyStart::Blank;
}

DocumentReceiver::DocumentReceiver(std::filesystem::path target, FilesInFlight* inFlight)
    : target_(std::move(target)), inFlight_(inFlight) {}

void DocumentReceiver::take(long status, std::string_view piece) {
    switch (state_) {
    case State::Writing:
        file_->write(piece);
        return;
    case State::Refusing:
        keep(piece);
        return;
    case State::Undecided:
        break;
    }
    if (!isSuccess(status)) {
        // An error status's body is never the document, whatever it holds.
        refusedStatus_ = status;
        state_ = State::Refusing;
        keepLimit_ = excerptSize;
        keep(piece);
        return;
    }
    pending_.append(piece);
    BodyStart start = start_.read(piece);
    if (start == BodyStart::Undecided && pending_.size() > undecidedLimit) {
        start = BodyStart::Document;
    }
    if (start == BodyStart::Document) {
        startWriting();
    } else if (start != BodyStart::Undecided) {
        refuse(start, status);
    }
}

void DocumentReceiver::finish(long status) {
    if (state_ == State::Undecided) {
        if (!isSuccess(status)) {
            refusedStatus_ = status; // an error without a body
            state_ = State::Refusing;
        } else if (const BodyStart start = start_.end(); start == BodyStart::Document) {
            startWriting(); // a document shorter than a byte order mark
        } else {
            refuse(start, status);
        }
    }
    if (state_ == State::Refusing) {
        throwRefusal();
    }
    file_->commit();
}

void DocumentReceiver::startWriting() {
    std::filesystem::create_directories(target_.parent_path());
    file_.emplace(target_, inFlight_);
    file_->write(pending_);
    pending_.clear();
    state_ = State::Writing;
}

void DocumentReceiver::refuse(BodyStart start, long status) {
    refused_ = start;
    refusedStatus_ = status;
    state_ = State::Refusing;
    keepLimit_ = start == BodyStart::Json ? errorReplyKept : excerptSize;
    keep(pending_);
    pending_.clear();
}

void DocumentReceiver::keep(std::string_view piece) {
    kept_.append(piece.substr(0, keepLimit_ - std::min(kept_.size(), keepLimit_)));
}

void DocumentReceiver::throwRefusal() const {
    if (!refused_) {
        throw DocumentRefused(refusedStatus_, excerptOf(kept_, excerptSize));
    }
    std::optional<std::string> message;
    if (*refused_ == BodyStart::Json) {
        message = replies::errorMessageOf(kept_);
    }
    throw DocumentRefused(refusalKind(*refused_), refusedStatus_, excerptOf(kept_, excerptSize),
                          message);
}

} // namespace corvath::portal
