/*
 * Works out the main window's title, place and geometry text as plain values, without touching a
 * widget.
 */
#include "app/WindowLayout.h"

#include <cmath>
#include <map>

namespace corvath {

std::string windowTitleFor(const std::optional<std::string>& moduleType) {
    static const std::map<std::string, std::string> titles = {
        {"gstr1", "GST - 1 PDF"},   {"gstr2a", "GST - 2A PDF"}, {"gstr2b", "GST - 2B PDF"},
        {"gstr3b", "GST - 3B PDF"}, {"gstr9", "GST - 9 PDF"},   {"drc3", "DRC-3 PDF"},
    };
    // The lookup is exact, so the module type must already be in lower case; an unknown or absent
    // one gets the general title.
    if (moduleType) {
        if (auto found = titles.find(*moduleType); found != titles.end())
            return found->second;
    }
    return "GST - PDF";
}

std::string WindowGeometry::text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
           std::to_string(top);
}

WindowGeometry centredGeometry(int screenWidth, int screenHeight, int width, int height) {
    // On a 1920 by 1080 screen a 600 by 370 window gets left 960 - 300 = 660 and top 540 - 185 =
    // 355. A window wider than the screen gets a negative left.
    const double left = screenWidth / 2.0 - width / 2.0;
    const double top = screenHeight / 2.0 - height / 2.0;
    return {width, height, static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top))};
}

} // namespace corvath
