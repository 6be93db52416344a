// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/PasswordWidgets.h"

#include "core/ui/ImageList.h"
#include "crypto/BurnString.h"
#include "crypto/PasswordEscapes.h"
#include "crypto/PasswordRating.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <vector>

namespace {
// The bar covers the score range 0..256. SetBar clamps higher scores to the full bar.
constexpr int kRatingBarMaximum = 256;
} // namespace

namespace PasswordUi {

// Not const, so tests can shorten the pauses.
int gWipePauseMs = 50;

namespace {

// With the default pause, a wipe takes at least 6 × 50 = 300 ms.
constexpr int kWipeRounds = 6;
constexpr int kRedBelow = 180;    // 70 % of 256, rounded up
constexpr int kYellowBelow = 231; // 90 % of 256, rounded up

QString Repeated(const QString& pattern, int length)
{
    // Whole copies of the pattern are appended and the result is then cut to length. For example,
    // a 10-character pattern with length 25 gives 30 characters, cut to 25.
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += pattern;
    text.truncate(length);
    return text;
}

class TReturnFilter : public QObject
{
public:
    // The filter is a child of the edit, so it is deleted together with it.
    TReturnFilter(QObject* parent, std::function<void()> onReturn)
        : QObject(parent), FOnReturn(std::move(onReturn))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both Return and the keypad's Enter are caught. Returning true consumes the key, so
            // neither the edit nor the dialog's default button ever sees it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Copied: the handler may close the dialog that owns this filter.
                const std::function<void()> onReturn = FOnReturn;
                onReturn();
                return true;
            }
        }
        // All other events go on to the edit unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnReturn;
};

} // namespace

void OnReturn(QLineEdit* edit, std::function<void()> onReturn)
{
    edit->installEventFilter(new TReturnFilter(edit, std::move(onReturn)));
}

QString PromptFiller()
{
    return Repeated(QStringLiteral("Pravon-Passwortfeld-geloescht-0123456789-"), 150);
}

QString NewPasswordFiller()
{
    return Repeated(QStringLiteral("PravonPasswortSchutzGeloescht"), 96);
}

QLineEdit* MakePasswordEdit(QWidget* parent, const QString& objectName, const QString& accessibleName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    edit->setMinimumWidth(220);
    // Every new field starts hidden.
    SetPasswordShown(edit, false);
    return edit;
}

void SetPasswordShown(QLineEdit* edit, bool shown)
{
    QFont font = edit->font();
    // Bold applies only while the field is hidden, which makes the dots heavier; plain text shows
    // in the normal weight.
    font.setBold(!shown);
    edit->setFont(font);
    // One filled dot (U+25CF) per character, as the symbol font's character 108 drew it.
    edit->setStyleSheet(shown ? QString()
                              : QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
    // An empty style sheet in the shown state drops the dot character along with the rest.
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void WipeEdits(std::initializer_list<QLineEdit*> edits, const QString& filler)
{
    // QPointer because the processEvents rounds below can delete a field; a deleted field is
    // skipped when emptying, and null entries are ignored from the start.
    std::vector<QPointer<QLineEdit>> fields;
    for (QLineEdit* edit : edits) {
        if (edit) {
            fields.emplace_back(edit);
            edit->setText(filler);
        }
    }
    for (int round = 0; round < kWipeRounds; ++round) {
        // processEvents lets the filler be painted and handles pending events, including input.
        // Each pause then runs a local loop that excludes user input until the timer quits it.
        QCoreApplication::processEvents();
        QEventLoop pause;
        QTimer::singleShot(gWipePauseMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    for (const QPointer<QLineEdit>& edit : fields) {
        if (edit)
            edit->clear();
    }
}

void ShowMessage(TUiPort* port, QWidget* parent, const QString& title, const QString& text, TDialogIcon icon)
{
    // With a port, the message always has the single OK button, and the port's answer is ignored.
    if (port) {
        TDialogRequest request;
        request.Title = title;
        request.Message = text;
        request.Buttons = DialogButton::OK;
        request.Icon = icon;
        port->ShowDialog(request);
        return;
    }
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    // Error maps to Critical and Warning to Warning; every other icon becomes Information.
    if (icon == TDialogIcon::Error)
        boxIcon = QMessageBox::Critical;
    else if (icon == TDialogIcon::Warning)
        boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("fmPasswordMessage"));
    box.exec();
}

QColor BarColor(int score)
{
    // For example, 179 gives red, 180 through 230 give yellow, and 231 and up give green.
    if (score < kRedBelow)
        return QColor(0xFF, 0x00, 0x00);
    if (score < kYellowBelow)
        return QColor(0xFF, 0xFF, 0x00);
    return QColor(0x00, 0xC0, 0x00);
}

void BringToTop(QWidget* dialog)
{
    // Windowless platforms (offscreen tests) have no stacking and only complain.
    const QString platform = QGuiApplication::platformName();
    // On the offscreen and minimal platforms the dialog is neither raised nor activated.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    dialog->raise();
    dialog->activateWindow();
}

void PlaceDialog(QWidget* dialog, const QWidget* mainWindow)
{
    // adjustSize first, so the size being centred and clamped is the final one.
    dialog->adjustSize();
    const bool onWindow = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    const QScreen* screen = onWindow ? mainWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, a 1024×768 area at the origin stands in.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect frame(QPoint(0, 0), dialog->size());
    frame.moveCenter(onWindow ? mainWindow->frameGeometry().center() : area.center());
    // The frame is clamped into the area. For an area from 0 to 1919 and a 400-wide dialog, left
    // stays within 0..1520. qMax pins a dialog wider than the area to the left edge (and taller
    // ones to the top).
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    dialog->move(frame.topLeft());
}

} // namespace PasswordUi

TPasswordRatingView::TPasswordRatingView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlRating"));
    FLength = new QLabel(this);
    FLength->setObjectName(QStringLiteral("lblLength"));
    FLength->setTextFormat(Qt::PlainText);

    FRating = new QLabel(this);
    FRating->setObjectName(QStringLiteral("lblRating"));
    FRating->setTextFormat(Qt::PlainText);
    FRating->setWordWrap(true);
    FRating->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FRating->setToolTip(QStringLiteral("Hier wird Ihr Passwort bewertet"));
    FRating->setAccessibleDescription(FRating->toolTip());
    FRating->setStyleSheet(QStringLiteral("QLabel { color: #000080; }"));
    // Reserves room for five lines of wrapped rating text.
    FRating->setMinimumHeight(FRating->fontMetrics().lineSpacing() * 5);
    FRating->setMinimumWidth(320);

    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("pbKeyBits"));
    FBar->setRange(0, kRatingBarMaximum);
    FBar->setTextVisible(false);
    FBar->setToolTip(QStringLiteral("Anzahl der Schlüsselbits, die mit dem Passwort erzeugt werden können"));
    FBar->setAccessibleName(FBar->toolTip());

    FKeyLength = new QLabel(this);
    FKeyLength->setObjectName(QStringLiteral("lblKeyLength"));
    FKeyLength->setTextFormat(Qt::PlainText);

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("imgConfirm"));
    FImage->setAccessibleName(QStringLiteral("Passwort bewertet"));
    FImage->setFixedSize(24, 24);
    FImage->setPixmap(PravonImage(TImage::Protected).pixmap(QSize(24, 24), devicePixelRatioF()));
    QSizePolicy policy = FImage->sizePolicy();
    // The image keeps its place while hidden, so the bar's width does not change when the image
    // shows for a non-empty entry.
    policy.setRetainSizeWhenHidden(true);
    FImage->setSizePolicy(policy);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FLength, 0, 0, 1, 2);
    layout->addWidget(FRating, 1, 0, 1, 2);
    layout->addWidget(FBar, 2, 0);
    // The image spans rows 2 and 3, beside both the bar and the key-length label.
    layout->addWidget(FImage, 2, 1, 2, 1, Qt::AlignCenter);
    layout->addWidget(FKeyLength, 3, 0);
    layout->setColumnStretch(0, 1);

    FLength->setText(QStringLiteral("(0 Zeichen)"));
    FLength->setAccessibleName(FLength->text());
    FRating->setText(QStringLiteral("Sie haben kein Passwort angegeben!"));
    FRating->setAccessibleName(FRating->text());
    // The initial state matches an empty entry: zero length, red bar, "0" bits.
    SetBar(0);
    FImage->hide();
}

void TPasswordRatingView::ShowRating(const QString& typed)
{
    // Length and rating come from the decoded bytes, so the count shown can differ from the number
    // of characters typed.
    QByteArray decoded = DecodePasswordEscapes(typed);
    const TPasswordRating rating = RatePassword(decoded);
    const int length = static_cast<int>(decoded.size());
    // Only the score, the text and the length are kept; the decoded bytes are burned before any
    // label changes.
    BurnString(decoded);
    FLength->setText(QStringLiteral("(%1 Zeichen)").arg(length));
    FLength->setAccessibleName(FLength->text());
    FRating->setText(rating.Text);
    FRating->setAccessibleName(rating.Text);
    SetBar(rating.Score);
    FImage->setVisible(length > 0);
}

void TPasswordRatingView::SetBar(int score)
{
    FScore = score;
    FBarColor = PasswordUi::BarColor(score);
    // Only the bar is clamped. FScore and the key-length label keep the raw score, so 300 shows a
    // full bar and "300".
    FBar->setValue(qBound(0, score, FBar->maximum()));
    // The style sheet is rebuilt on every call, with the level colour inserted as its "#rrggbb"
    // name.
    FBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: #FFFFFF; height: 14px; }"
                       "QProgressBar::chunk { background-color: %1; }")
            .arg(FBarColor.name()));
    FKeyLength->setText(QStringLiteral("Schlüssellänge %1 [Bit]").arg(score));
    FKeyLength->setAccessibleName(FKeyLength->text());
}
