#include "app/HelveticaFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace corvath {

QString resolveHelvetica() {
    // A real Helvetica needs no stand-in.
    const QStringList installed = QFontDatabase::families();
    if (installed.contains("Helvetica", Qt::CaseInsensitive))
        return "Helvetica";
    const QStringList sameMetrics = {"Nimbus Sans",     "Nimbus Sans L", "TeX Gyre Heros",
                                     "Liberation Sans", "Arimo",         "Arial"};
    for (const QString& family : sameMetrics) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            // Clears earlier substitutes, which would otherwise stay in the list beside this one.
            QFont::removeSubstitutions("Helvetica");
            QFont::insertSubstitution("Helvetica", family);
            return family;
        }
    }
    return QString();
}

QFont helveticaFont(int pointSize) {
    QFont font("Helvetica", pointSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace corvath
