// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/KeyboardEntryDlg.h"

#include "crypto/BurnString.h"
#include "crypto/ui/PasswordWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Key sizes in pixels; KeyWidth's factors are multiplied by kKeyWidth.
constexpr int kKeyHeight = 32;
constexpr int kKeyWidth = 34;

// Width of a key in key widths (the named keys are wider); 0 for the space bar, which takes the rest.
double KeyWidth(int index)
{
    switch (index) {
    case KeyboardKey::Delete:
    case KeyboardKey::Enter:
    case KeyboardKey::Shuffle:
    case KeyboardKey::Cancel:
        return 2.2;
    case KeyboardKey::LeftShift:
        return 1.5;
    case KeyboardKey::RightShift:
        return 2.6;
    case KeyboardKey::LeftCtrl:
    case KeyboardKey::RightCtrl:
        return 1.4;
    case KeyboardKey::AltGr:
        return 1.8;
    case KeyboardKey::Space:
        return 0;
    default:
        return 1;
    }
}

// A caption as button text: "&" is no mnemonic here.
QString ButtonText(const QString& caption)
{
    // Doubling "&" makes QPushButton draw a literal ampersand instead of taking the next character
    // as a mnemonic.
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A space or empty caption would give the key no speakable name, so these two cases get words of
// their own.
QString KeyAccessibleName(const QString& caption)
{
    if (caption == QLatin1String(" "))
        return QStringLiteral("Leertaste");
    if (caption.isEmpty())
        return QStringLiteral("leer");
    return caption;
}

// The length is 0 to 49, from bounded(50), and each character is drawn uniformly from
// TitleAlphabet.
QString RandomTitle()
{
    const QString alphabet = TKeyboardEntryDlg::TitleAlphabet();
    QRandomGenerator* random = QRandomGenerator::global();
    const int length = static_cast<int>(random->bounded(50));
    QString title;
    for (int i = 0; i < length; ++i)
        title += alphabet.at(static_cast<qsizetype>(random->bounded(static_cast<int>(alphabet.size()))));
    return title;
}

} // namespace

QString TKeyboardEntryDlg::TitleAlphabet()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                          "!\"§$%&/()=?{[]}\\+*~#'-_.:,;<>|@^°äöüÄÖÜß");
}

TKeyboardEntryDlg::TKeyboardEntryDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), FLayout(InitialKeyboardLayout())
{
    setObjectName(QStringLiteral("KeyboardEntryDlg"));
    setModal(true);
    // A random title, so nothing can find the keyboard by its name; assistive technology still hears
    // what it is.
    setWindowTitle(RandomTitle());
    setAccessibleName(QStringLiteral("Virtuelle Tastatur"));

    FDisplay = new QLineEdit(this);
    FDisplay->setObjectName(QStringLiteral("edtDisplay"));
    FDisplay->setAccessibleName(QStringLiteral("Eingegebene Zeichen"));
    FDisplay->setReadOnly(true);
    FDisplay->setStyleSheet(
        QStringLiteral("QLineEdit { background: #FF0000; color: #FFFFFF; font-weight: bold; }"));
    auto* show = new QPushButton(QStringLiteral("?"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    show->setToolTip(QStringLiteral("Passwort anzeigen"));
    show->setAccessibleName(show->toolTip());
    show->setAutoDefault(false);
    show->setFixedWidth(kKeyWidth);
    connect(show, &QPushButton::clicked, this, &TKeyboardEntryDlg::ShowTypedText);

    auto* layoutLabel = new QLabel(QStringLiteral("&Layoutnummer:"), this);
    layoutLabel->setObjectName(QStringLiteral("lblLayout"));
    FLayoutEdit = new QLineEdit(QStringLiteral("0"), this);
    FLayoutEdit->setObjectName(QStringLiteral("edtLayout"));
    FLayoutEdit->setAccessibleName(QStringLiteral("Layoutnummer"));
    FLayoutEdit->setAccessibleDescription(QStringLiteral("optional"));
    // Only up to ten digits can be typed; an empty field is also accepted.
    FLayoutEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), FLayoutEdit));
    FLayoutEdit->setMaximumWidth(110);
    layoutLabel->setBuddy(FLayoutEdit);
    auto* optional = new QLabel(QStringLiteral("(optional)"), this);
    optional->setObjectName(QStringLiteral("lblOptional"));
    auto* layoutOK = new QPushButton(QStringLiteral("OK"), this);
    layoutOK->setObjectName(QStringLiteral("btnLayoutOK"));
    layoutOK->setAccessibleName(QStringLiteral("Layout anwenden"));
    layoutOK->setAutoDefault(false);
    connect(layoutOK, &QPushButton::clicked, this, &TKeyboardEntryDlg::ApplyLayoutNumber);
    connect(FLayoutEdit, &QLineEdit::returnPressed, this, &TKeyboardEntryDlg::ApplyLayoutNumber);

    FRating = new TPasswordRatingView(this);

    auto* top = new QHBoxLayout;
    top->addWidget(FDisplay, 1);
    top->addWidget(show);
    auto* layoutRow = new QHBoxLayout;
    layoutRow->addWidget(layoutLabel);
    layoutRow->addWidget(FLayoutEdit);
    layoutRow->addWidget(optional);
    layoutRow->addWidget(layoutOK);
    layoutRow->addStretch(1);

    auto* keys = new QVBoxLayout;
    keys->setSpacing(3);
    // Row r holds keys rowStarts[r] to rowStarts[r+1]-1, which gives 14, 13, 12 and 13 keys, and
    // the rest in the last row.
    const int rowStarts[] = {0, 14, 27, 39, 52, kKeyboardKeyCount};
    for (int row = 0; row < 5; ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(3);
        if (row == 2)
            line->addSpacing(kKeyWidth / 2); // the home row sits a little to the right
        for (int index = rowStarts[row]; index < rowStarts[row + 1]; ++index) {
            auto* key = new QPushButton(this);
            key->setObjectName(QStringLiteral("btnKey%1").arg(index));
            key->setAutoDefault(false);
            // TabFocus keeps a clicked key from taking the focus; keys can still be reached with
            // Tab.
            key->setFocusPolicy(Qt::TabFocus);
            key->setFixedHeight(kKeyHeight);
            const double width = KeyWidth(index);
            // The space bar, with width 0, gets at least four key widths (136 px) and stretch
            // factor 1, so it fills the rest of its row.
            if (width > 0)
                key->setFixedWidth(static_cast<int>(width * kKeyWidth));
            else
                key->setMinimumWidth(4 * kKeyWidth);
            // Each key's lambda captures its own index, so every button reports which key it is.
            connect(key, &QPushButton::clicked, this, [this, index] { PressKey(index); });
            FKeys[static_cast<size_t>(index)] = key;
            line->addWidget(key, width > 0 ? 0 : 1);
        }
        // The stretch pushes rows 0 to 3 to the left; row 4 needs none, because the space bar
        // already stretches.
        if (row != 4)
            line->addStretch(1);
        keys->addLayout(line);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(layoutRow);
    layout->addWidget(FRating);
    layout->addLayout(keys);

    // The captions are set and the buffer zeroed with an empty rating before the dialog is first
    // shown.
    RefreshCaptions();
    ClearEntry();
    FDisplay->setFocus(Qt::OtherFocusReason);
}

TKeyboardEntryDlg::~TKeyboardEntryDlg()
{
    ZeroBuffer();
}

// The latch chooses the level; for example, with Shift latched, the key shows its ShiftCaption.
QString TKeyboardEntryDlg::ShownCaption(int index) const
{
    const TShuffleInfo& info = FLayout[static_cast<size_t>(index)];
    switch (FLatch) {
    case TLatch::Shift:
        return info.ShiftCaption;
    case TLatch::AltGr:
        return info.AltGrCaption;
    case TLatch::None:
        break;
    }
    return info.Caption;
}

void TKeyboardEntryDlg::RefreshCaptions()
{
    for (int index = 0; index < kKeyboardKeyCount; ++index) {
        const QString caption = ShownCaption(index);
        QPushButton* key = FKeys[static_cast<size_t>(index)];
        key->setText(ButtonText(caption));
        key->setAccessibleName(KeyAccessibleName(caption));
        // Both Shift keys show as checked together while Shift is latched; Alt Gr shows as checked
        // only while Alt Gr is latched.
        const bool latchKey = (index == KeyboardKey::LeftShift || index == KeyboardKey::RightShift)
                                  ? FLatch == TLatch::Shift
                                  : index == KeyboardKey::AltGr && FLatch == TLatch::AltGr;
        key->setCheckable(index == KeyboardKey::LeftShift || index == KeyboardKey::RightShift ||
                          index == KeyboardKey::AltGr);
        key->setChecked(latchKey);
    }
}

void TKeyboardEntryDlg::PressKey(int index)
{
    // An index outside 0..kKeyboardKeyCount-1 is ignored.
    if (index < 0 || index >= kKeyboardKeyCount)
        return;
    switch (index) {
    case KeyboardKey::Delete:
        ClearEntry();
        return;
    case KeyboardKey::Enter:
        accept();
        return;
    case KeyboardKey::Shuffle:
        // "Mischen" applies the number now in the layout field again, just like the layout OK
        // button.
        ApplyLayoutNumber();
        return;
    case KeyboardKey::Cancel:
        reject();
        return;
    case KeyboardKey::LeftShift:
    case KeyboardKey::RightShift:
        // Pressing Shift again releases the latch; pressing Shift while Alt Gr is latched switches
        // the latch to Shift.
        FLatch = FLatch == TLatch::Shift ? TLatch::None : TLatch::Shift;
        RefreshCaptions();
        return;
    case KeyboardKey::AltGr:
        FLatch = FLatch == TLatch::AltGr ? TLatch::None : TLatch::AltGr;
        RefreshCaptions();
        return;
    case KeyboardKey::LeftCtrl:
    case KeyboardKey::RightCtrl:
        return;
    default:
        break;
    }
    // The caption is read before the latch is released, so the latched level is the one that gets
    // typed.
    const QString caption = ShownCaption(index);
    if (FLatch != TLatch::None) {
        FLatch = TLatch::None; // a latch holds for one key
        RefreshCaptions();
    }
    // An empty or multi-character caption types nothing, but the latch above has already been
    // released.
    if (caption.size() != 1)
        return; // a key without a caption on this level types nothing
    // The entry is full at kMaxLength (100) characters; the key is refused with a beep and
    // KeyRefused.
    if (FLength >= kMaxLength) {
        QApplication::beep();
        emit KeyRefused();
        return;
    }
    // FBuffer has 101 slots, so when FLength reaches 100 the zero after the last character still
    // fits at index 100.
    FBuffer[static_cast<size_t>(FLength++)] = caption.at(0);
    FBuffer[static_cast<size_t>(FLength)] = QChar();
    // The display shows only stars, one for each character; three typed keys show "***".
    FDisplay->setText(QString(FLength, QLatin1Char('*')));
    ShowEntry();
}

void TKeyboardEntryDlg::ShowEntry()
{
    // The rating gets a temporary copy of the typed text, which is burned right after ShowRating
    // returns.
    QString typed(FBuffer.data(), FLength);
    FRating->ShowRating(typed);
    BurnString(typed);
}

void TKeyboardEntryDlg::ClearEntry()
{
    ZeroBuffer();
    FDisplay->clear();
    ShowEntry();
}

void TKeyboardEntryDlg::ApplyLayoutNumber()
{
    // After the layout is rearranged, the captions are drawn again at the level the latch selects.
    ShuffleKeyboardLayout(FLayout, ParseLayoutNumber(FLayoutEdit->text()));
    RefreshCaptions();
}

void TKeyboardEntryDlg::ShowTypedText()
{
    QString typed(FBuffer.data(), FLength);
    // The QPointer notices if the box is destroyed while exec runs, so it is never used after
    // that.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Passwort"), typed,
                                                QMessageBox::Ok, this, Qt::Dialog | Qt::WindowStaysOnTopHint);
    box->setObjectName(QStringLiteral("fmShowPassword"));
    // Plain text shows characters such as "<" or "&" as typed, not as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // The local copy is burned once the box has its text; the box shows its own string.
    BurnString(typed);
    box->exec();
    if (box) {
        // Before the box is deleted, the text it showed is replaced by the filler and then by
        // empty text.
        box->setText(PasswordUi::NewPasswordFiller());
        box->setText(QString());
        delete box;
    }
}

QString TKeyboardEntryDlg::TakeText()
{
    // The caller gets a copy, the buffer is zeroed and Length() drops to 0.
    QString text(FBuffer.data(), FLength);
    ZeroBuffer();
    return text;
}

void TKeyboardEntryDlg::ZeroBuffer()
{
    // All 101 slots are cleared, including the zero after the last character.
    FBuffer.fill(QChar());
    FLength = 0;
}

void TKeyboardEntryDlg::reject()
{
    // On cancel, the typed characters and the stars are cleared before the dialog closes.
    ZeroBuffer();
    if (FDisplay)
        FDisplay->clear();
    QDialog::reject();
}

void TKeyboardEntryDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys of the physical keyboard type nothing; Esc still closes as "Abbruch".
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // The event is accepted without QDialog's own handler, so Enter cannot close the dialog
    // through a default button either.
    event->accept();
}

TKeyboardDialog::~TKeyboardDialog()
{
    Burn();
}

bool TKeyboardDialog::Execute()
{
    // Any text kept from an earlier run is burned before the keyboard opens again.
    Burn();
    // Owned by the caller's window only while that is on screen; a guard, since that window may go away
    // while the keyboard waits.
    QWidget* owner = FParent && FParent->isVisible() ? FParent.data() : nullptr;
    QPointer<TKeyboardEntryDlg> dialog = new TKeyboardEntryDlg(owner);
    PasswordUi::PlaceDialog(dialog, owner);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // If the dialog was destroyed while it ran, nothing can be taken and the result is false.
    if (!dialog)
        return false;
    if (accepted)
        FText = dialog->TakeText();
    // Deleting the dialog runs its destructor, which zeroes the buffer; after TakeText it is
    // already empty.
    delete dialog;
    return accepted;
}

void TKeyboardDialog::Burn()
{
    BurnString(FText);
}
