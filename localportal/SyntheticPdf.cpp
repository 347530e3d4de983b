/*
 * Produces PDF bytes in two ways. One computes them from the offset alone, so ranges can be asked
 * for in any order and still join up. The other builds a whole document in memory, noting where
 * each object starts so that the cross-reference table can be written after them.
 */
#include "localportal/SyntheticPdf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace localportal {
namespace {

constexpr std::string_view header = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
constexpr std::string_view trailer = "\n%%EOF\n";
// 64 bytes, so the filler of a byte is found with one modulo.
constexpr std::string_view filler =
    "% local portal filler line: the quick brown fox jumps over it..\n";
static_assert(filler.size() == 64);

} // namespace

void SyntheticPdf::fill(std::uint64_t offset, char* out, std::size_t length) const {
    // The header is 15 bytes and the trailer 7, so both fit from a size of 22 on. A smaller body
    // has no trailer.
    const bool hasTrailer = size_ >= header.size() + trailer.size();
    const std::uint64_t trailerStart = hasTrailer ? size_ - trailer.size() : size_;
    while (length > 0) {
        std::size_t run;
        if (offset < header.size()) {
            run = std::min<std::uint64_t>(length, header.size() - offset);
            std::memcpy(out, header.data() + offset, run);
        } else if (offset >= trailerStart) {
            run = length;
            std::memcpy(out, trailer.data() + (offset - trailerStart), run);
        } else {
            const auto phase = static_cast<std::size_t>(offset % filler.size());
            // Stops at the end of the filler line or at the trailer, whichever is nearer. With
            // size 100 and offset 60 the trailer starts at 93, so 4 bytes are copied and the next
            // pass begins at phase 0.
            run = std::min<std::uint64_t>({length, filler.size() - phase, trailerStart - offset});
            std::memcpy(out, filler.data() + phase, run);
        }
        out += run;
        offset += run;
        length -= run;
    }
}

namespace {

std::string pdfString(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) ? '?'
                                                                                              : c;
    }
    return out + ")";
}

} // namespace

std::string smallPdf(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 14 Tf 56 780 Td 18 TL\n";
    for (const auto& line : lines) {
        content += pdfString(line) + " Tj T*\n";
    }
    content += "ET\n";

    // The order matters: entry i becomes object i + 1, and references such as "5 0 R" are written
    // to match.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };

    std::string pdf(header);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        // A table entry is exactly 20 bytes in the PDF format; the last byte here is for the
        // terminating null.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace localportal
