#include "app/StatusLine.h"

#include <QLabel>

#include <algorithm>

namespace corvath {

namespace {
// The spacer's height above a one-line text, in lines.
constexpr int kSpacerLines = 5;
} // namespace

void makeWrappingStatusLine(QLabel* label) {
    label->setWordWrap(true);
    label->setFixedWidth(kStatusLineWidth);
}

void setStatusLineText(QLabel* label, const QString& text) {
    label->setText(text);
    auto* spacer =
        label->parentWidget() ? label->parentWidget()->findChild<QLabel*>("spacer") : nullptr;
    if (spacer == nullptr)
        return;
    const int line = spacer->fontMetrics().lineSpacing();
    const int textHeight = label->heightForWidth(kStatusLineWidth);
    const int extra = std::max(0, textHeight - label->fontMetrics().lineSpacing());
    spacer->setFixedHeight(kSpacerLines * line + extra);
}

std::string driverFetchStatus(const browser::DriverFetchProgress& progress) {
    std::string text = "Fetching ChromeDriver " + progress.version + " \u2026";
    if (progress.percent >= 0)
        text += " " + std::to_string(progress.percent) + "%";
    return text;
}

} // namespace corvath
