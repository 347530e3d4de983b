/*
 * Builds labels and buttons with the window's look. The parent passed in owns the new widget, so
 * callers do not delete it.
 */
#include "app/WindowWidgets.h"

#include "app/HelveticaFont.h"
#include "app/WindowLayout.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace corvath {

void paintBackground(QWidget* widget) {
    // Changing a copy of the widget's own palette keeps its other colours as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(kBackgroundColour));
    widget->setPalette(palette);
    // Without this a plain child widget would not fill its area with the palette's Window colour.
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text, int pointSize) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    if (pointSize > 0)
        label->setFont(helveticaFont(pointSize));
    paintBackground(label);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& text,
                        int pointSize) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFont(helveticaFont(pointSize));
    // Comes after the font is set, because the size is taken from the text as drawn in that font.
    button->adjustSize();
    return button;
}

} // namespace corvath
