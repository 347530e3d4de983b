#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvath {

// Asks for a client's portal password in the captcha panel's place: a masked
// entry, a "Remember this password" tick (off and greyed out when there is
// no credential store to keep it in) and a Submit button. Lives on the GUI
// thread; destroying it removes its widgets.
class PasswordPanel : public QObject {
    Q_OBJECT
  public:
    PasswordPanel(QWidget* area, const std::string& portalUser, bool canRemember,
                  std::function<void()> answerGiven);
    ~PasswordPanel() override;
    PasswordPanel(const PasswordPanel&) = delete;
    PasswordPanel& operator=(const PasswordPanel&) = delete;

    std::string password() const;
    bool remember() const;

    QPointer<QLabel> prompt;
    QPointer<QLineEdit> passwordInput;
    QPointer<QCheckBox> rememberBox;
    QPointer<QPushButton> submitButton;
};

} // namespace corvath
