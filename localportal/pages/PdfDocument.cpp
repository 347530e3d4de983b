/*
 * Writes a one-page PDF by hand, as a string. The text is drawn by a content stream, the stream
 * and four fixed objects are appended one after the other, and the byte offsets noted on the way
 * fill the cross-reference table at the end.
 */
#include "localportal/pages/PdfDocument.h"

#include <cstdio>

namespace localportal::pages {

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

    // Order matters: the entry at index i is written as object i + 1, and references such as "5 0
    // R" rely on that.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number; the first is
        // 15, the length of the header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        // An entry is exactly 20 bytes, as the format demands, plus the terminating null.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace localportal::pages
