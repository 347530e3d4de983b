#include "localportal/pages/CoverOverlay.h"

#include "localportal/pages/HtmlText.h"

#include <nlohmann/json.hpp>

namespace localportal::pages {

namespace {

// Placed in document coordinates so that scrolling the target into view, as
// a WebDriver click does, keeps it under the cover.
constexpr std::string_view kCover = R"~(
(function () {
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
})();
)~";

} // namespace

std::string coverScript(std::string_view cssSelector, int milliseconds) {
    if (milliseconds == 0) {
        return "";
    }
    std::string selector = nlohmann::json(std::string(cssSelector)).dump();
    for (std::size_t at = 0; (at = selector.find('<', at)) != std::string::npos;) {
        selector.replace(at, 1, "\\u003c");
    }
    return fillTemplate(kCover, {{"SELECTOR", selector}, {"MS", std::to_string(milliseconds)}});
}

} // namespace localportal::pages
