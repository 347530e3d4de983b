#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace corvath {

// The window's light blue behind the widget, drawn by the widget itself so
// that a label over the frame shows no grey box.
void paintBackground(QWidget* widget);

// A label named `objectName` on the window's background, in Helvetica at
// `pointSize` (the toolkit's own font when 0).
QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text, int pointSize);

// A button named `objectName` in Helvetica at `pointSize`, as wide as its text.
QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& text,
                        int pointSize);

} // namespace corvath
