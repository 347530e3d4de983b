#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace localportal {

// A PDF-looking body of any size whose bytes are a pure function of their
// offset, so a document of a gigabyte is streamed piece by piece and never
// held whole. It begins "%PDF-1.4" and, when there is room, ends "%%EOF".
class SyntheticPdf {
  public:
    explicit SyntheticPdf(std::uint64_t size) : size_(size) {}

    std::uint64_t size() const { return size_; }

    // Writes the bytes [offset, offset + length) into out; the caller keeps
    // offset + length within size().
    void fill(std::uint64_t offset, char* out, std::size_t length) const;

  private:
    std::uint64_t size_;
};

// A small, well-formed one-page PDF (correct cross-reference table) showing
// the given lines of ASCII text; any other byte shows as "?". For documents
// whose scenario gives neither text nor size, and the return pages' PDFs.
std::string smallPdf(const std::vector<std::string>& lines);

} // namespace localportal
