#pragma once

#include <optional>
#include <string>

namespace corvath {

inline constexpr int kMainWindowWidth = 600;
inline constexpr int kMainWindowHeight = 370;
inline constexpr const char* kBackgroundColour = "#ADD8E6";

// The main window's title by the job's module type.
std::string windowTitleFor(const std::optional<std::string>& moduleType);

struct WindowGeometry {
    int width;
    int height;
    int left;
    int top;
    // "600x370+660+355"
    std::string text() const;
};

// A window of the given size (the main window's unless told) centred on a
// screen of the given size; half-pixels are cut toward zero.
WindowGeometry centredGeometry(int screenWidth, int screenHeight, int width = kMainWindowWidth,
                               int height = kMainWindowHeight);

} // namespace corvath
