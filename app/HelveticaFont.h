#pragma once

#include <QFont>
#include <QString>

namespace corvath {

// The window's texts are laid out for Helvetica's metrics. Linux has no font of
// that name and its fallback is wider, which pushes texts out of their places;
// this makes "Helvetica" resolve to an installed font of the same metrics
// (Nimbus Sans), else to one of Arial's (the same widths). Returns the family
// chosen, empty when none of them is installed. Call on the GUI thread once the
// application object exists.
QString resolveHelvetica();

// "Helvetica" at the size, with its letters on whole pixels as the classic
// toolkits draw them: fractional advances would make the version text half a
// pixel too wide for its place at the window's right edge.
QFont helveticaFont(int pointSize);

} // namespace corvath
