/*
 * Escapes text for HTML and for JavaScript strings, fills placeholders in templates and assembles
 * the common page frame. Content and script can be filled from templates of their own first and
 * then handed to portalPage, which puts them into the frame with the same fillTemplate. Inserted
 * text is neither escaped nor scanned again, so a value has to be escaped for its place before it
 * goes in.
 */
#include "localportal/pages/HtmlText.h"

#include <stdexcept>

namespace localportal::pages {

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b & c
// gives a&lt;b &amp; c. Calling it on its own result would turn &lt; into &amp;lt;, so escape a
// value once. Both quote marks are covered, so either may delimit the attribute.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Adds no surrounding quotes; the template has to supply them, single or double. Backslashes in
// the input are doubled, so C:\new becomes C:\\new and its \n is not read as a line break.
std::string escapeScriptString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '<':
            // Keeps "</script>" in a value from closing the script element.
            out += "\\x3c";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Goes left to right and continues behind each placeholder, so {{ inside an inserted value is
// plain text. In a{{X}}b, open is 1 and close is 4, the name is the one character at 3, and at
// moves on to 6. Any {{ in the template itself starts a placeholder, even in script code, and the
// name must match exactly, spaces included. Values that no placeholder asks for are ignored.
std::string fillTemplate(std::string_view text,
                         const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find("{{", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        const auto close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            throw std::logic_error("page template: unclosed placeholder");
        }
        out.append(text.substr(at, open - at));
        const std::string_view name = text.substr(open + 2, close - open - 2);
        bool found = false;
        // If a key is given twice, the first entry wins.
        for (const auto& [key, value] : values) {
            if (key == name) {
                out += value;
                found = true;
                break;
            }
        }
        if (!found) {
            throw std::logic_error("page template: no value for " + std::string(name));
        }
        at = close + 2;
    }
    return out;
}

namespace {

// The script element comes last in the body, so page code can look up its elements at once,
// without waiting for a load event.
constexpr std::string_view kFrame = R"~(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{{TITLE}}</title>
<style>
body { margin: 0; font-family: "DejaVu Sans", sans-serif; font-size: 14px; color: #212121; background: #f3f6f9; }
.header { background: #1e3d73; color: #fff; padding: 10px 24px; font-size: 18px; }
.menu { background: #2c4e86; padding: 6px 24px; }
.menu span { color: #fff; margin-right: 18px; cursor: pointer; display: inline-block; padding: 4px 0; }
.container { max-width: 1100px; margin: 0 auto; padding: 12px 24px; }
.breadcrumb { list-style: none; margin: 0; padding: 8px 0; display: flex; }
.breadcrumb li + li:before { content: " > "; padding: 0 6px; color: #777; }
.breadcrumb a { color: #1e3d73; }
.panel { background: #fff; border: 1px solid #d7dde4; border-radius: 4px; padding: 16px 20px; margin: 10px 0; }
.row { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-end; }
.field { display: flex; flex-direction: column; min-width: 190px; }
label { font-weight: bold; margin-bottom: 4px; }
input, select { font-size: 14px; padding: 5px 6px; }
button { font-size: 14px; padding: 7px 16px; background: #1e3d73; color: #fff; border: 0; border-radius: 3px; cursor: pointer; }
.err { color: #c62828; display: block; margin-top: 4px; }
.alert { padding: 10px 14px; border-radius: 3px; margin-bottom: 10px; }
.alert-danger { background: #fdecea; color: #8e1b1b; border: 1px solid #f5c2c0; }
.tiles { display: flex; flex-wrap: wrap; gap: 14px; margin-top: 14px; }
.tile { width: 240px; }
.hd { background: #fff; border: 1px solid #c5d1de; border-top: 4px solid #1e3d73; padding: 10px 12px; min-height: 110px; cursor: pointer; }
.hd p { margin: 4px 0; }
.hd .rtn { font-weight: bold; }
.modal { position: fixed; top: 0; left: 0; right: 0; bottom: 0; background: rgba(0, 0, 0, 0.45); }
.modal-dialog { width: 460px; margin: 110px auto; background: #fff; border-radius: 4px; }
.modal-content > div { padding: 12px 16px; }
.modal-footer a { margin-right: 14px; }
.footer { color: #777; font-size: 12px; padding: 14px 24px; }
table.summary { border-collapse: collapse; margin: 10px 0; }
table.summary td, table.summary th { border: 1px solid #c5d1de; padding: 4px 10px; }
</style>
</head>
<body>
<div class="header">Goods and Services Tax</div>
<div class="content-wrapper">
{{MENU}}
<div class="container">
<div class="content-pane">
{{CONTENT}}
</div>
</div>
</div>
{{OVERLAYS}}
<script>
{{SCRIPT}}
</script>
</body>
</html>
)~";

} // namespace

// Only the title is escaped here; menu, content, overlays and script must arrive as finished
// markup or code.
std::string portalPage(const PageParts& parts) {
    // The wrapper's first child must be a div so the container is div[2].
    const std::string menu =
        parts.menu.empty() ? std::string("<div class=\"menu\"></div>") : parts.menu;
    return fillTemplate(kFrame, {{"TITLE", escapeHtml(parts.title)},
                                 {"MENU", menu},
                                 {"CONTENT", parts.contentPane},
                                 {"OVERLAYS", parts.overlays},
                                 {"SCRIPT", parts.script}});
}

} // namespace localportal::pages
