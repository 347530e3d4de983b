#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <stdexcept>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvath {

// The portal sent something that is not a PNG picture in place of the captcha.
class CaptchaPictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The picture of an element screenshot (PNG bytes). A QImage, so that a worker
// may decode it; the GUI thread makes the pixmap. Throws CaptchaPictureError.
QImage ImgFromUrl(const std::vector<unsigned char>& png);

// The answer entry keeps no more than this many characters once a key is
// released.
inline constexpr int kCaptchaAnswerLength = 6;

// The captcha panel: the portal's picture, the prompt, the answer entry and
// its button, laid over the main window at fixed fractions of its size. Lives
// on the GUI thread; destroying it removes the four widgets.
class CaptchaPanel : public QObject {
    Q_OBJECT
  public:
    struct Handlers {
        // Every key release in the entry.
        std::function<void(QKeyEvent*)> keyReleased;
        // Return in the entry or a press of the button.
        std::function<void()> answerGiven;
    };

    CaptchaPanel(QWidget* window, const QPixmap& picture, Handlers handlers);
    ~CaptchaPanel() override;
    CaptchaPanel(const CaptchaPanel&) = delete;
    CaptchaPanel& operator=(const CaptchaPanel&) = delete;

    void showPicture(const QPixmap& picture);
    // Cuts the entry's text to its first kCaptchaAnswerLength characters.
    void keepAnswerShort();

    // The picture shown; kept for as long as it is shown.
    QPixmap captcha_photo;
    QPointer<QLabel> captchaImage;
    QPointer<QLabel> centerTitle;
    QPointer<QLineEdit> captchaInput;
    QPointer<QPushButton> submitButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    Handlers handlers_;
};

} // namespace corvath
