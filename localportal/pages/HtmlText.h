#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace localportal::pages {

// Text made safe to stand inside an element or a quoted attribute.
std::string escapeHtml(std::string_view text);

// Text made safe to stand inside a JavaScript string literal in a <script>.
std::string escapeScriptString(std::string_view text);

// Replaces every {{NAME}} of the template by its value, as given (callers
// escape). A placeholder without a value is a programming error and throws.
std::string fillTemplate(std::string_view text,
                         const std::vector<std::pair<std::string, std::string>>& values);

// A whole page in the portal's frame: a header (body/div[1]) and the content
// wrapper (body/div[2]) whose second child holds `contentPane` inside one
// container div, so the content pane sits at /html/body/div[2]/div[2]/div.
// `menu` is the first child of the wrapper (the top menu bar); `overlays`
// follow the wrapper as body/div[3] on, where the portal keeps its pop-ups.
struct PageParts {
    std::string title;
    std::string menu;
    std::string contentPane;
    std::string overlays;
    std::string script;
};
std::string portalPage(const PageParts& parts);

} // namespace localportal::pages
