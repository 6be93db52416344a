// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/NewPasswordDlg.h"

#include "core/ui/Controls.h"
#include "crypto/BurnString.h"
#include "crypto/ui/CapsLock.h"
#include "crypto/ui/KeyboardEntryDlg.h"
#include "crypto/ui/PasswordWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfmNewPwd::TfmNewPwd(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("fmNewPwd"));
    setModal(true);
    setWindowTitle(QStringLiteral("Passworteingabe"));
    setAccessibleName(windowTitle());

    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("pnlHeading"));
    heading->setTextFormat(Qt::RichText);
    heading->setText(
        QStringLiteral("<P align=\"center\"><br><B><FONT face=\"Tahoma\">Geben Sie ein neues Passwort "
                       "ein</FONT></B></P>"));
    heading->setAccessibleName(QStringLiteral("Geben Sie ein neues Passwort ein"));
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    // The bottom margin of 8 px keeps the heading apart from the first field.
    heading->setContentsMargins(0, 0, 0, 8);

    auto* label1 = new QLabel(QStringLiteral("Passwort"), this);
    label1->setObjectName(QStringLiteral("lblPassword1"));
    FPassword1 =
        PasswordUi::MakePasswordEdit(this, QStringLiteral("edtPassword1"), QStringLiteral("Passwort"));
    label1->setBuddy(FPassword1);
    auto* label2 = new QLabel(QStringLiteral("Passwort (Wiederholung)"), this);
    label2->setObjectName(QStringLiteral("lblPassword2"));
    FPassword2 = PasswordUi::MakePasswordEdit(this, QStringLiteral("edtPassword2"),
                                              QStringLiteral("Passwort (Wiederholung)"));
    label2->setBuddy(FPassword2);
    FShow = MakeButton(this, QStringLiteral("btnShowPassword"), QStringLiteral("*"),
                       QStringLiteral("Passwörter anzeigen"));
    FShow->setToolTip(FShow->accessibleName());
    FShow->setCheckable(true);
    // The width is taken from the button's height, which keeps it roughly square.
    FShow->setFixedWidth(FShow->sizeHint().height() + 4);

    FRating = new TPasswordRatingView(this);

    auto* tip = new QLabel(this);
    tip->setObjectName(QStringLiteral("hlblTip"));
    tip->setTextFormat(Qt::RichText);
    tip->setWordWrap(true);
    tip->setText(QStringLiteral(
        "<b>Tipp:</b> Den besten Schutz gegen <i>Keylogger</i> (Programme, die heimlich Tastatureingaben "
        "mitschneiden) bietet die <b>virtuelle Tastatur</b>: Sie klicken Ihr Passwort mit der Maus, und mit "
        "einer "
        "Layoutnummer ordnen Sie die Tasten jedes Mal anders an."));
    tip->setAccessibleName(
        QStringLiteral("Tipp: Den besten Schutz gegen Keylogger bietet die virtuelle Tastatur"));
    FCapsLock = new TCapsLockWarning(this);

    FKeyboard = MakeButton(this, QStringLiteral("btnKeyboard"), QStringLiteral("Virtuelle Tastatur"),
                           QStringLiteral("Ruft die virtuelle Tastatur auf"));
    FKeyboard->setToolTip(FKeyboard->accessibleName());
    FHelp = MakeButton(this, QStringLiteral("btnHelp"), QStringLiteral("&Hilfe"));
    FOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("Ü&bernehmen"));
    FCancel =
        MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Abbruch"));
    // OK stays disabled until EntriesChanged finds two equal, non-empty entries.
    FOK->setEnabled(false);

    connect(FShow, &QPushButton::toggled, this, [this](bool shown) {
        PasswordUi::SetPasswordShown(FPassword1, shown);
        PasswordUi::SetPasswordShown(FPassword2, shown);
    });
    // textChanged, not textEdited: a text set through the accessibility interface counts as typed.
    connect(FPassword1, &QLineEdit::textChanged, this, [this] {
        // The rating is left alone while the dialog closes, when the fields are overwritten with
        // the filler.
        if (!FClosing)
            FRating->ShowRating(FPassword1->text());
        EntriesChanged();
    });
    connect(FPassword2, &QLineEdit::textChanged, this, &TfmNewPwd::EntriesChanged);
    PasswordUi::OnReturn(FPassword1, [this] { Field1Return(); });
    PasswordUi::OnReturn(FPassword2, [this] { Field2Return(); });
    connect(FOK, &QPushButton::clicked, this, &TfmNewPwd::OkClick);
    connect(FCancel, &QPushButton::clicked, this, &TfmNewPwd::CancelClick);
    connect(FKeyboard, &QPushButton::clicked, this, &TfmNewPwd::KeyboardClick);
    connect(FHelp, &QPushButton::clicked, this, [this] {
        // showHelp may be empty; Run sets it from its caller.
        if (showHelp)
            showHelp(kHelpTopic);
    });

    auto* fields = new QGridLayout;
    fields->addWidget(label1, 0, 0);
    fields->addWidget(FPassword1, 1, 0);
    fields->addWidget(FShow, 1, 1);
    fields->addWidget(label2, 2, 0);
    fields->addWidget(FPassword2, 3, 0);
    fields->setColumnStretch(0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FKeyboard);
    buttons->addWidget(FHelp);
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addWidget(FRating);
    layout->addWidget(tip);
    layout->addWidget(FCapsLock);
    layout->addLayout(buttons);
    setMinimumWidth(440);
    FPassword1->setFocus(Qt::OtherFocusReason);
}

TfmNewPwd::~TfmNewPwd()
{
    // FStored is burned first. FClosing is then set, so the handlers that run for the filler and
    // the clear skip the rating and keep OK disabled.
    BurnString(FStored);
    // No message loop may run while the dialog goes: filler, then empty.
    FClosing = true;
    for (QLineEdit* edit : {FPassword1, FPassword2}) {
        edit->setText(PasswordUi::NewPasswordFiller());
        edit->clear();
    }
}

void TfmNewPwd::TakePassword(QString* password)
{
    // The caller's old string is burned; the stored password moves into it, and FStored is left
    // empty.
    BurnString(*password);
    *password = std::move(FStored);
    FStored = QString();
}

void TfmNewPwd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events from the window system, for example on restore, change nothing; only a show by
    // the program resets the state below.
    if (event->spontaneous())
        return;
    // Starting as cancelled means that only OkClick can make the result "accepted".
    FCancelled = true;
    FPassword1->setFocus(Qt::ActiveWindowFocusReason);
    PasswordUi::BringToTop(this);
}

void TfmNewPwd::EntriesChanged()
{
    // For example, "abc" and "abc" enable OK, while "abc" and "abd", or two empty fields, leave it
    // disabled.
    FOK->setEnabled(!FClosing && !FPassword1->text().isEmpty() && FPassword1->text() == FPassword2->text());
}

void TfmNewPwd::Field1Return()
{
    if (FClosing)
        return;
    FPassword2->setFocus(Qt::OtherFocusReason);
    // Field 2 is cleared, so the repetition is typed from the start.
    FPassword2->clear();
}

void TfmNewPwd::Field2Return()
{
    if (FClosing)
        return;
    // When the entries match, Return moves the focus to OK and does not accept by itself.
    if (FOK->isEnabled()) {
        FOK->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The message depends on the case: an empty first field, or two entries that differ.
    const QString text =
        FPassword1->text().isEmpty()
            ? QStringLiteral("Sie müssen ein Passwort angeben!")
            : QStringLiteral("Die Angaben in den beiden Passwortfeldern stimmen nicht überein!");
    PasswordUi::ShowMessage(FPort, this, QStringLiteral("Halvenstor Pravon - Fehler"), text,
                            TDialogIcon::Error);
    FPassword2->setFocus(Qt::OtherFocusReason);
}

void TfmNewPwd::WipeFields()
{
    PasswordUi::WipeEdits({FPassword1, FPassword2}, PasswordUi::NewPasswordFiller());
}

void TfmNewPwd::OkClick()
{
    // FClosing keeps a second click, or a click after cancel, from running this again.
    if (FClosing || !FOK->isEnabled())
        return;
    FClosing = true;
    BurnString(FStored);
    // The password is copied before the fields are wiped. FCancelled is cleared so that Run takes
    // the password.
    FStored = FPassword1->text();
    FCancelled = false;
    accept();
    // The fields are overwritten with the filler once the dialog is accepted.
    WipeFields();
}

void TfmNewPwd::CancelClick()
{
    if (FClosing)
        return;
    FClosing = true;
    BurnString(FStored);
    FCancelled = true;
    // QDialog::reject is called directly, since this class's reject leads back here.
    QDialog::reject();
    WipeFields();
}

void TfmNewPwd::reject()
{
    // Esc and closing the window take the same path as the Abbruch button.
    CancelClick();
}

void TfmNewPwd::KeyboardClick()
{
    if (FClosing)
        return;
    TKeyboardDialog keyboard(this);
    if (keyboard.Execute()) {
        // Both fields get the same text, so through textChanged they match and OK becomes enabled.
        FPassword1->setText(keyboard.Text());
        FPassword2->setText(keyboard.Text());
    }
    // The wrapper's copy is burned right away; its destructor would do the same.
    keyboard.Burn();
}

bool TfmNewPwd::Run(QWidget* mainWindow, TUiPort* port, const QString& caption,
                    const std::function<void(int topic)>& showHelp, QString* typed)
{
    // The caller's string is burned first, so a cancelled run leaves it empty.
    BurnString(*typed);
    // The main window becomes the parent only if it is visible and not minimized; the dialog is
    // then a Tool window, otherwise a top-level Dialog.
    const bool onWindow = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    const Qt::WindowFlags flags = (onWindow ? Qt::Tool : Qt::Dialog) | Qt::WindowStaysOnTopHint;
    // Held by a guard: the window may go away while the dialog waits.
    QPointer<TfmNewPwd> dialog = new TfmNewPwd(onWindow ? mainWindow : nullptr, flags);
    if (!caption.isEmpty()) {
        dialog->setWindowTitle(caption);
        dialog->setAccessibleName(caption);
    }
    dialog->SetPort(port);
    dialog->showHelp = showHelp;
    PasswordUi::PlaceDialog(dialog, mainWindow);
    dialog->exec();
    // A dialog destroyed during exec counts as cancelled.
    if (!dialog)
        return false;
    const bool accepted = !dialog->Cancelled();
    if (accepted)
        dialog->TakePassword(typed);
    // Deleting the dialog runs its destructor, which burns FStored and wipes both fields.
    delete dialog;
    return accepted;
}
