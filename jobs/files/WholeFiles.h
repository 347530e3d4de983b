#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvath::jobs {

// A PDF that an earlier sitting finished: a regular file that begins
// "%PDF-" and ends with "%%EOF" (line ends and blanks after it allowed),
// with no ".crdownload" beside it. A cut-short copy has no end marker.
bool isWholePdf(const std::filesystem::path& file);

// Moves a file that is not whole out of the way of its next download, next
// to it under "<name>.incomplete" ("<name>.incomplete-2" and on when taken),
// so what the user had is never lost. Answers the new path; throws
// std::filesystem::filesystem_error when the move fails.
std::filesystem::path moveAside(const std::filesystem::path& file);

// The browser's further copies of `file` ("<stem> (1)<ext>" and on, as a
// double click leaves them) once `file` is whole: a byte-for-byte equal copy
// is removed, a different one kept.
struct CopiesSettled {
    std::vector<std::filesystem::path> removed;
    std::vector<std::filesystem::path> kept;
};
CopiesSettled settleCopies(const std::filesystem::path& file);

} // namespace corvath::jobs
