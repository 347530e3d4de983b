#pragma once

#include <QString>

#include <string>

class QLabel;

namespace corvath {

// The status line's room: the window's width less a margin on each side.
inline constexpr int kStatusLineWidth = 560;

// Makes the label wrap its text within the status line's room.
void makeWrappingStatusLine(QLabel* label);

// Shows the whole text, wrapped. The frame the label sits in is centred in
// the window, so a taller label would grow upward over the progress bar as
// much as downward: the spacer above it grows by the same height, which keeps
// the label's first line where a one-line text sits and lets it grow down.
void setStatusLineText(QLabel* label, const QString& text);

} // namespace corvath
