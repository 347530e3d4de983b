#include "app/StatusLine.h"

#include "app/WindowLayout.h"

#include <QLabel>
#include <QVariant>

#include <algorithm>

namespace corvath {

namespace {
// The spacer's height above a one-line text, in lines.
constexpr int kSpacerLines = 5;
// Where the status line must end: above the version in the bottom corner.
constexpr int kStatusLineBottom = 343;
// A long message is set smaller rather than cut; below this it would no
// longer be read comfortably.
constexpr int kSmallestPointSize = 7;
constexpr const char* kBasePointSize = "basePointSize";
} // namespace

void makeWrappingStatusLine(QLabel* label) {
    label->setWordWrap(true);
    label->setFixedWidth(kStatusLineWidth);
    label->setProperty(kBasePointSize, label->font().pointSize());
}

void setStatusLineText(QLabel* label, const QString& text) {
    label->setText(text);
    auto* spacer =
        label->parentWidget() ? label->parentWidget()->findChild<QLabel*>("spacer") : nullptr;
    const int base = label->property(kBasePointSize).toInt();
    if (spacer == nullptr || base <= 0)
        return;
    QFont font = label->font();
    font.setPointSize(base);
    const int spacerBase = kSpacerLines * spacer->fontMetrics().lineSpacing();
    const int oneLine = QFontMetrics(font).lineSpacing();
    // Where the first line sits: the frame (spacer and label) is centred.
    const int top = (kMainWindowHeight - spacerBase - oneLine) / 2 + spacerBase;
    for (int size = base;; --size) {
        font.setPointSize(size);
        label->setFont(font);
        if (size <= kSmallestPointSize ||
            top + label->heightForWidth(kStatusLineWidth) <= kStatusLineBottom)
            break;
    }
    const int extra = std::max(0, label->heightForWidth(kStatusLineWidth) - oneLine);
    spacer->setFixedHeight(spacerBase + extra);
}

} // namespace corvath
