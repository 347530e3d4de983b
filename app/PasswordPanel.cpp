/*
 * Builds the prompt, entry, tick box and button as children of the given area. Enter and the
 * button both call one callback that carries no values; the answer is read through password() and
 * remember() while the widgets exist.
 */
#include "app/PasswordPanel.h"

#include "app/HelveticaFont.h"
#include "app/WindowWidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvath {

PasswordPanel::PasswordPanel(QWidget* area, const std::string& portalUser, bool canRemember,
                             std::function<void()> answerGiven)
    : QObject(area) {
    setObjectName("passwordPanel");
    // Read once, so the places don't follow a later resize. A width of 500 puts the entry at x 130
    // to 370 and the button at 380.
    const int width = area->width();
    prompt =
        new QLabel(QString::fromStdString("Password for portal user " + portalUser + ":"), area);
    prompt->setObjectName("passwordPrompt");
    prompt->setFont(helveticaFont(11));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setGeometry(20, 44, width - 40, 24);
    prompt->show();

    passwordInput = new QLineEdit(area);
    passwordInput->setObjectName("passwordInput");
    passwordInput->setEchoMode(QLineEdit::Password);
    passwordInput->setFont(helveticaFont(10));
    passwordInput->setGeometry(width / 2 - 120, 76, 240, passwordInput->sizeHint().height());
    passwordInput->show();
    passwordInput->setFocus();

    rememberBox = new QCheckBox("Remember this password", area);
    rememberBox->setObjectName("rememberBox");
    rememberBox->setFont(helveticaFont(10));
    rememberBox->setEnabled(canRemember);
    if (!canRemember)
        rememberBox->setToolTip("No credential store can be reached: the password is kept for "
                                "this sitting only.");
    rememberBox->adjustSize();
    rememberBox->move(width / 2 - 120, 108);
    rememberBox->show();

    submitButton = makeButton(area, "passwordSubmit", "Submit", 10);
    submitButton->move(width / 2 + 130, 74);
    submitButton->show();

    // With this as the context object, both connections end with the panel.
    connect(passwordInput, &QLineEdit::returnPressed, this, [answerGiven] { answerGiven(); });
    connect(submitButton, &QPushButton::clicked, this, [answerGiven] { answerGiven(); });
}

// The widgets belong to the area, not to this object, so they are deleted by hand. Any that went
// earlier have left a null QPointer, and deleting null does nothing.
PasswordPanel::~PasswordPanel() {
    if (passwordInput)
        passwordInput->clear();
    delete prompt.data();
    delete passwordInput.data();
    delete rememberBox.data();
    delete submitButton.data();
}

std::string PasswordPanel::password() const {
    return passwordInput ? passwordInput->text().toStdString() : std::string();
}

bool PasswordPanel::remember() const {
    return rememberBox && rememberBox->isEnabled() && rememberBox->isChecked();
}

} // namespace corvath
