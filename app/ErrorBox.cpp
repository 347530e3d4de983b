/*
 * Shows Qt's critical message box under a fixed title, so it must be called on the GUI thread.
 */
#include "app/ErrorBox.h"

#include <QMessageBox>

namespace corvath {

void errorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, "Error", text);
}

} // namespace corvath
