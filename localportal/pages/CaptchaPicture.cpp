/*
 * Draws the answer as SVG text: a background, two curved lines, then one tilted text element per
 * byte, spread evenly across the width.
 */
#include "localportal/pages/CaptchaPicture.h"

#include "localportal/pages/HtmlText.h"

#include <string>

namespace localportal::pages {

std::string captchaPicture(const std::string& answer) {
    constexpr int width = 200;
    constexpr int height = 56;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) + "\">";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#eef2f5\"/>";
    svg += "<path d=\"M0 18 C 50 2, 120 46, 200 22\" stroke=\"#9fb3c8\" stroke-width=\"1.5\" "
           "fill=\"none\"/>";
    svg += "<path d=\"M0 44 C 70 30, 110 58, 200 36\" stroke=\"#b7a6c9\" stroke-width=\"1.5\" "
           "fill=\"none\"/>";
    // Deterministic tilt per position: the same answer always looks the same.
    static constexpr int tilts[] = {-8, 6, -4, 9, -7, 5};
    const std::size_t count = answer.size();
    // Margins of 12 leave 176 to share. Six characters give a step of about 29.3, which puts the
    // first centre at 26 and the last at 173. An empty answer skips the division and draws no
    // text.
    const double step = count ? static_cast<double>(width - 24) / static_cast<double>(count) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int x = 12 + static_cast<int>(step * static_cast<double>(i) + step / 2);
        const int y = (i % 2) ? 40 : 42;
        // Each character turns about a point 12 above its baseline, so the tilt hardly moves it
        // sideways. It is escaped because a bare "<" would break the markup.
        svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" text-anchor=\"middle\" font-family=\"DejaVu Sans Mono, monospace\" "
               "font-size=\"34\" font-weight=\"bold\" fill=\"#1b2a3a\" transform=\"rotate(" +
               std::to_string(tilts[i % 6]) + " " + std::to_string(x) + " " +
               std::to_string(y - 12) + ")\">" + escapeHtml(answer.substr(i, 1)) + "</text>";
    }
    svg += "</svg>";
    return svg;
}

} // namespace localportal::pages
