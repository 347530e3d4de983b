/*
 * Builds the page script that covers one element, by filling a JavaScript template with a function
 * name, a selector, a duration and a start statement. For 0 milliseconds the result is empty;
 * otherwise scriptString turns the caller's selector and event name into JavaScript literals
 * before fillTemplate inserts them unchanged. With no event the function is called at once, so the
 * target must already be in the document when the script runs.
 */
#include "localportal/pages/CoverOverlay.h"

#include "localportal/pages/HtmlText.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace localportal::pages {

namespace {

// Placed in document coordinates so that scrolling the target into view, as
// a WebDriver click does, keeps it under the cover.
constexpr std::string_view kCover = R"~(
function {{NAME}}() {
  var target = document.querySelector({{SELECTOR}});
  if (!target) { return; }
  var box = target.getBoundingClientRect();
  var cover = document.createElement('div');
  cover.className = 'loading-cover';
  cover.style.cssText = 'position: absolute; z-index: 3000; background: rgba(255,255,255,0.6);' +
    'left: ' + (box.left + window.scrollX - 6) + 'px; top: ' + (box.top + window.scrollY - 6) + 'px;' +
    'width: ' + (box.width + 12) + 'px; height: ' + (box.height + 12) + 'px;';
  document.body.appendChild(cover);
  if ({{MS}} > 0) { setTimeout(function () { cover.remove(); }, {{MS}}); }
}
{{START}}
)~";

std::string scriptString(std::string_view text) {
    std::string quoted = nlohmann::json(std::string(text)).dump();
    for (std::size_t at = 0; (at = quoted.find('<', at)) != std::string::npos;) {
        quoted.replace(at, 1, "\\u003c");
    }
    return quoted;
}

} // namespace

std::string coverScript(std::string_view cssSelector, int milliseconds,
                        std::string_view startEvent) {
    if (milliseconds == 0) {
        return "";
    }
    // One function per selector, so two covers on a page do not collide.
    const std::string name =
        "cover" + std::to_string(std::hash<std::string_view>{}(cssSelector) % 1000000);
    const std::string start = startEvent.empty()
                                  ? name + "();"
                                  : "document.addEventListener(" + scriptString(startEvent) + ", " +
                                        name + ", {once: true});";
    return fillTemplate(kCover, {{"NAME", name},
                                 {"SELECTOR", scriptString(cssSelector)},
                                 {"MS", std::to_string(milliseconds)},
                                 {"START", start}});
}

} // namespace localportal::pages
