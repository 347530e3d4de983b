/*
 * Judges downloaded files by their content and tidies up around them. isWholePdf reads only the
 * first bytes and a short window at the end, so its cost does not grow with the file. moveAside
 * renames a file to the first free name beside it, and settleCopies compares numbered copies with
 * the original through sameBytes. Callers should establish that the original is whole before
 * settling copies, because equal copies are deleted.
 */
#include "jobs/files/WholeFiles.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvath::jobs {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHead = "%PDF-";
constexpr std::string_view kTail = "%%EOF";
// Room for the end marker and the line ends and blanks writers put after it.
constexpr std::streamoff kTailWindow = 64;
// A double click makes one further copy; more are the browser numbering
// copies of an earlier sitting's clicks.
constexpr int kMostCopies = 9;

fs::path besideWith(const fs::path& file, const std::string& suffix) {
    fs::path beside = file;
    beside += suffix;
    return beside;
}

bool sameBytes(const fs::path& first, const fs::path& second) {
    std::error_code error;
    // A failed file_size gives the largest uintmax_t, which differs from a real size; when both
    // calls fail the values are equal, and `error` gives the answer.
    if (fs::file_size(first, error) != fs::file_size(second, error) || error)
        return false;
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    std::array<char, 64 * 1024> left{};
    std::array<char, 64 * 1024> right{};
    while (a && b) {
        a.read(left.data(), left.size());
        b.read(right.data(), right.size());
        // The last block is usually short, so the counts are compared first and only the bytes
        // just read are looked at.
        if (a.gcount() != b.gcount() ||
            !std::equal(left.begin(), left.begin() + a.gcount(), right.begin()))
            return false;
    }
    // A file that did not open, or a read that failed midway, is not at its end and so never
    // counts as equal.
    return a.eof() && b.eof();
}

} // namespace

bool isWholePdf(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error) || fs::exists(besideWith(file, ".crdownload"), error))
        return false;
    const auto size = fs::file_size(file, error);
    // Ten bytes at least, so the head and the end marker cannot overlap.
    if (error || size < kHead.size() + kTail.size())
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string head(kHead.size(), '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || head != kHead)
        return false;
    // A file under 64 bytes shrinks the window to its own size, or the seek would go before its
    // start.
    const auto window = std::min<std::streamoff>(kTailWindow, static_cast<std::streamoff>(size));
    in.seekg(-window, std::ios::end);
    std::string tail(static_cast<std::size_t>(window), '\0');
    if (!in.read(tail.data(), window))
        return false;
    const auto last = tail.find_last_not_of(" \t\r\n");
    // `last + 1` is the length without trailing blanks. For a tail of "%%EOF\r\n" it is 5, and the
    // comparison below starts at 0.
    if (last == std::string::npos || last + 1 < kTail.size())
        return false;
    return tail.compare(last + 1 - kTail.size(), kTail.size(), kTail) == 0;
}

fs::path moveAside(const fs::path& file) {
    fs::path target = besideWith(file, ".incomplete");
    for (int n = 2; fs::exists(target); ++n)
        target = besideWith(file, ".incomplete-" + std::to_string(n));
    fs::rename(file, target);
    return target;
}

CopiesSettled settleCopies(const fs::path& file) {
    CopiesSettled settled;
    for (int n = 1; n <= kMostCopies; ++n) {
        // "a.pdf" gives "a (1).pdf". A missing number is skipped, not taken as the end, so "a
        // (2).pdf" is found without "a (1).pdf".
        fs::path name = file.stem();
        name += " (" + std::to_string(n) + ")";
        name += file.extension();
        const fs::path copy = file.parent_path() / name;
        std::error_code error;
        if (!fs::is_regular_file(copy, error))
            continue;
        // An equal copy that cannot be removed is reported as kept, since it is still there.
        if (sameBytes(file, copy) && fs::remove(copy, error))
            settled.removed.push_back(copy);
        else
            settled.kept.push_back(copy);
    }
    return settled;
}

} // namespace corvath::jobs
