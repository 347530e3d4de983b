#pragma once

#include <QString>

class QWidget;

namespace corvath {

// The modal box titled "Error", over `parent` or, before any window exists,
// on its own; returns once the operator has dismissed it.
void errorBox(QWidget* parent, const QString& text);

} // namespace corvath
