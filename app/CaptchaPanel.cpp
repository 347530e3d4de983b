/*
 * Lays a captcha picture, a title, an entry and a button on the widget it is given, and passes the
 * operator's actions to the handlers. Return in the entry and a press of the button both lead to
 * answerGiven, while key releases arrive through an event filter. The four widgets are children of
 * that widget and not of the panel, so the panel deletes them itself.
 */
#include "app/CaptchaPanel.h"

#include "app/HelveticaFont.h"
#include "app/WindowWidgets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace corvath {

namespace {

// Where each widget's top-left corner sits, as fractions of the window.
constexpr double kImageAcross = 0.37, kImageDown = 0.12;
constexpr double kTitleAcross = 0.18, kTitleDown = 0.3;
constexpr double kInputAcross = 0.43, kInputDown = 0.3;
constexpr double kButtonAcross = 0.68, kButtonDown = 0.295;
// Room left between the entry and the button.
constexpr int kInputGap = 4;

void place(QWidget* widget, const QWidget* window, double across, double down) {
    // Uses the size the window has now; a later resize does not move the widget.
    widget->move(qRound(across * window->width()), qRound(down * window->height()));
}

} // namespace

// Takes the bytes of the picture, not an address. Empty or damaged data throws, so a returned
// image is never null.
QImage ImgFromUrl(const std::vector<unsigned char>& png) {
    QImage image;
    if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG") || image.isNull())
        throw CaptchaPictureError("the captcha screenshot is not a PNG picture");
    return image;
}

CaptchaPanel::CaptchaPanel(QWidget* window, const QPixmap& picture, Handlers handlers)
    : QObject(window), window_(window), handlers_(std::move(handlers)) {
    setObjectName("captchaPanel");
    captcha_photo = picture;

    captchaImage = makeLabel(window, "captchaImage", QString(), 0);
    captchaImage->setAlignment(Qt::AlignCenter);
    captchaImage->setPixmap(captcha_photo);
    captchaImage->adjustSize();
    place(captchaImage, window, kImageAcross, kImageDown);
    captchaImage->show();

    centerTitle = makeLabel(window, "centerTitle", "Enter Captcha Below:", 11);
    centerTitle->adjustSize();
    place(centerTitle, window, kTitleAcross, kTitleDown);
    centerTitle->show();

    captchaInput = new QLineEdit(window);
    captchaInput->setObjectName("captchaInput");
    captchaInput->setFont(helveticaFont(10));
    const int inputLeft = qRound(kInputAcross * window->width());
    const int buttonLeft = qRound(kButtonAcross * window->width());
    // The entry fills the space up to the button: in a window 500 wide it runs from 215 towards
    // 340 and gets 340 - 215 - 4 = 121 pixels.
    captchaInput->resize(buttonLeft - inputLeft - kInputGap, captchaInput->sizeHint().height());
    place(captchaInput, window, kInputAcross, kInputDown);
    captchaInput->show();

    // answerGiven is called unchecked and must be set; keyReleased may be empty, as eventFilter
    // tests it.
    connect(captchaInput, &QLineEdit::returnPressed, this, [this] { handlers_.answerGiven(); });
    captchaInput->installEventFilter(this);
    captchaInput->setFocus();

    submitButton = makeButton(window, "submitButton", "Submit", 10);
    connect(submitButton, &QPushButton::clicked, this, [this] { handlers_.answerGiven(); });
    place(submitButton, window, kButtonAcross, kButtonDown);
    submitButton->show();
}

CaptchaPanel::~CaptchaPanel() {
    // A focused entry sends its focus-out while it is being destroyed, when
    // it is no longer a QLineEdit: the filter must not see that.
    if (captchaInput)
        captchaInput->removeEventFilter(this);
    // Any of these may be gone already, and deleting a null pointer does nothing.
    delete centerTitle.data();
    delete captchaImage.data();
    delete captchaInput.data();
    delete submitButton.data();
}

void CaptchaPanel::showPicture(const QPixmap& picture) {
    if (!captchaImage)
        return;
    // The label keeps its corner and takes the new picture's size; the entry and its text are not
    // touched.
    captchaImage->setPixmap(picture);
    captchaImage->adjustSize();
    // The old picture may go only once the label no longer shows it.
    captcha_photo = picture;
}

void CaptchaPanel::keepAnswerShort() {
    if (!captchaInput)
        return;
    // Characters, not UTF-16 units: a character beyond the first plane
    // counts once.
    const QList<uint> characters = captchaInput->text().toUcs4();
    // Returning early matters: setText moves the cursor to the end, which would disturb editing in
    // the middle of a short answer.
    if (characters.size() <= kCaptchaAnswerLength)
        return;
    std::u32string kept;
    for (int i = 0; i < kCaptchaAnswerLength; ++i)
        kept.push_back(static_cast<char32_t>(characters[i]));
    captchaInput->setText(QString::fromStdU32String(kept));
}

bool CaptchaPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched == captchaInput && handlers_.keyReleased)
        handlers_.keyReleased(static_cast<QKeyEvent*>(event));
    // The base class returns false, so the entry still receives the event.
    return QObject::eventFilter(watched, event);
}

} // namespace corvath
